// ZVAlbums: the list model of the library's albums. Its class side keeps the
// albums master (shared by the screens, cached in "ZVCacheAlbums"), the
// registry of list events, and an id-sorted copy of the master's items for
// fast lookup by id. The cover service attaches to the class side.
#pragma once

#include "ZVBaseList.h"

#include <QImage>

class ZVAlbums;

// What the cover service hears from the albums lists.
class ZVAlbumsCovers {
public:
    virtual ~ZVAlbumsCovers() = default;
    // The master confirmed or completed its items; the id-sorted copy is fresh (the prefetch).
    virtual void albumsMasterReady(ZVAlbums& /*master*/) {}
    // An albums list emptied itself. wholeReset: the master did (or the cache's
    // owner changed), and every cover cache goes, the disk folder included.
    virtual void albumsCleared(bool /*wholeReset*/) {}
    // The master was released (the cover loaders go).
    virtual void albumsMasterReleased() {}
};

class ZVAlbumsClass final : public ZVListClass {
    Q_OBJECT
public:
    ZVAlbumsClass();

    // The prefetch: runs when the master reaches state 2 or 3.
    void announceListComplete(ZVBaseList* master) override;
    void releaseMaster() override;
    void resetForTests() override;

    // The master's items ascending by "id" (numericCompare); none until the master confirms its items.
    const std::optional<List>& idSortedCopy() const { return idSorted_; }
    void dropIdSortedCopy() { idSorted_.reset(); }

    // Not owned; none detaches.
    void setCovers(ZVAlbumsCovers* covers) { covers_ = covers; }
    ZVAlbumsCovers* covers() const { return covers_; }

private:
    std::optional<List> idSorted_;
    ZVAlbumsCovers* covers_ = nullptr;
};

class ZVAlbums : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCacheBit = 2;

    static ZVAlbumsClass& classSide();
    // The master, made on first call.
    static ZVAlbums* albumsMaster();
    static ZVAlbums* masterList();
    static void releaseMaster() { classSide().releaseMaster(); }
    static bool storeList() { return classSide().storeList(); }

    // Ids compared as the id-sorted copy orders them: texts with digit runs by
    // value (no case or accent folding), numbers by value. -1, 0 or 1.
    static int numericCompare(const Value& a, const Value& b);

    // --- Covers (the cover service, ZVCoverService) ----------------------------------
    // The cached cover, or at once a placeholder with the cover queued.
    static QImage getArtworkWithIDorURL(const Value& key, bool isUrl, bool withStaticImage, bool doScale);
    static QImage getArtworkWithIDorURL(const Value& key, bool isUrl);
    static QImage getArtworkWithID(const Value& albumId);
    // A track's cover, found through its album (event 8 once the album is known).
    static QImage getArtworkWithTrackID(const Value& trackId);
    static QString getAlbum4Track(const Value& trackId);
    static void setTrack(const Value& trackId, const Value& albumId);
    static void loadImageForURL(const QString& address, bool doScale = true);
    // "cover75.png", "radio75.png", "kalvex_missing.png".
    static QImage coverImage();
    static QImage radioImage();
    static QImage bigImage();
    // The covers in memory go; they load again on demand.
    static void clearImageStack();
    // The cover of the item at the row; of the row of a table path (offset: one special section first).
    QImage getArtworkWithRow(int row) const;
    QImage getArtworkWithIndexPath(const ZVListPath& path, bool offset = false) const;

    uint32_t cacheInfo() const override;
    ZVListClass& listClass() const override { return classSide(); }
    // For the master with its id-sorted copy, a binary search; otherwise the linear one.
    Dict entryForID(const Value& id) const override;
    void clearList(bool recordOwner) override;
    using ZVBaseList::clearList;

protected:
    ZVAlbums() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("albums_loop"); }
};
