// ZVCoverService: the one process-wide cover service behind ZVAlbums' class
// operations. A lookup answers at once, from memory or with a placeholder,
// and queues the missing cover; three loaders serve the queue; each arriving
// cover is announced to the albums registry (event 4), covers of tracks are
// found through their albums (event 8). Main thread only.
#pragma once

#include "ZVAlbums.h"
#include "ZVAnnounce.h"
#include "ZVArtworkStack.h"
#include "ZVCoverMemoryCache.h"
#include "ZVCoverQueue.h"
#include "ZVNotifierRegistry.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class ZVBrowseArtworkLoader;

class ZVCoverService : public QObject, public ZVAlbumsCovers {
    Q_OBJECT
public:
    static constexpr int kLoaders = 3;
    static constexpr int kQueueCapacity = 500;
    static constexpr int kMoveToFrontFrom = 5;  // a queued request this deep is moved to the front by a lookup
    static constexpr int kPrefetch = 5;

    static ZVCoverService& shared();
    // Tests: drops the service with everything it holds.
    static void resetForTests();
    ~ZVCoverService() override;

    // How an album is found by id: in the albums master (ZVAlbums) unless a test says otherwise.
    using AlbumFinder = std::function<Dict(const Value& albumId)>;
    void setAlbumFinder(AlbumFinder finder) { finder_ = std::move(finder); }

    // ZVAlbumsCovers: the albums master is ready (the prefetch), an albums list
    // emptied itself (with the whole reset: every cover cache goes), the master was released.
    void albumsMasterReady(ZVAlbums& master) override;
    void albumsCleared(bool wholeReset) override;
    void albumsMasterReleased() override;

    // --- Lookup ------------------------------------------------------------------

    // The cached image, or the placeholder (none without one) with the cover
    // queued: a queued request 5 or more places deep moves to the front.
    QImage getArtworkWithIDorURL(const Value& key, bool isUrl, bool withStaticImage, bool doScale);
    QImage getArtworkWithIDorURL(const Value& key, bool isUrl) { return getArtworkWithIDorURL(key, isUrl, true, true); }
    QImage getArtworkWithID(const Value& albumId) { return getArtworkWithIDorURL(albumId, false, true, true); }
    // "cover75.png", "radio75.png", "kalvex_missing.png".
    QImage coverImage();
    QImage radioImage();
    QImage bigImage();

    // --- The queue ----------------------------------------------------------------

    void loadImageForAlbumID(const Value& albumId);
    void loadImageForURL(const QString& address, bool doScale = true);
    // Hands queued requests to idle loaders.
    void pushImageLoad();
    void createImageLoaders();
    void clearImageLoaders();
    // The loaders' result and failure.
    void addImage(const QImage& image, const ZVArtworkStack& request);
    void imageError(const QString& error, ZVBrowseArtworkLoader* loader);

    // The first covers of the albums master's items are queued and loaders made.
    void prefetch(const List& masterItems);
    // The covers in memory go (the order of arrivals stays).
    void clearImageStack() { cache_.clearImages(); }
    // The cover part of emptying the albums: loaders, memory, queue and the
    // disk cache all go.
    void wipe();

    // --- Track covers ----------------------------------------------------------------

    QImage getArtworkWithTrackID(const Value& trackId);
    void setTrack(const Value& trackId, const Value& albumId);
    QString getAlbum4Track(const Value& trackId) const;
    void popTrackInfo(const Value& result);

    // --- For tests and measurements ----------------------------------------------------

    const ZVCoverMemoryCache& memoryCache() const { return cache_; }
    const ZVCoverQueue& queue() const { return queue_; }
    QList<ZVBrowseArtworkLoader*> loaders() const;
    bool hasFailedOnce(const ZVCoverKey& key) const { return failedOnce_.contains(key); }

private:
    ZVCoverService();
    Dict findAlbum(const Value& albumId) const;
    void queueFront(const ZVArtworkStack& request);
    void announce(uint32_t event, const std::function<void(ListAnnounce&)>& call);
    void loadPlaceholders();

    AlbumFinder finder_;
    ZVCoverMemoryCache cache_;
    ZVCoverQueue queue_;
    std::vector<std::unique_ptr<ZVBrowseArtworkLoader>> loaders_;
    QSet<ZVCoverKey> failedOnce_;
    QHash<QString, QString> albumOfTrack_;
    QImage cover_;
    QImage radio_;
    QImage missing_;
};
