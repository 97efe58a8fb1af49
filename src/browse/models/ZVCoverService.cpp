/*
 * Answers cover lookups from memory and turns misses into queued requests, which idle loaders take
 * one at a time. A finished load comes back through addImage, which caches and announces the cover
 * and then serves the queue again; a failed one comes back through imageError, which may try it
 * once more. The albums side drives the rest through its callbacks: a ready master starts the
 * prefetch, a whole reset wipes the caches, and a released master ends the loaders. A track's
 * cover is found by first learning its album id, after which it takes the album path.
 */
#include "ZVCoverService.h"

#include "Log.h"
#include "ZVBrowseArtworkLoader.h"
#include "ZVCoverAddresses.h"
#include "ZVCoverImages.h"
#include "ZVDiskCoverCache.h"
#include "ZVServer.h"


namespace {
const QString kId = QStringLiteral("id");
const QString kArtworkTrackId = QStringLiteral("artwork_track_id");

std::unique_ptr<ZVCoverService>& instance()
{
    // The static holds a pointer and not the service itself, so resetForTests can destroy the
    // service and shared() can make a new one.
    static std::unique_ptr<ZVCoverService> service;
    return service;
}

}

ZVCoverService& ZVCoverService::shared()
{
    if (!instance())
        instance().reset(new ZVCoverService());
    ZVAlbumsClass& albums = ZVAlbums::classSide();
    // Checked on each call, because a destroyed service leaves the albums class without one.
    if (albums.covers() != instance().get())
        albums.setCovers(instance().get());
    return *instance();
}

void ZVCoverService::resetForTests()
{
    instance().reset();
    ZVBrowseArtworkLoader::resetForTests();
}

ZVCoverService::ZVCoverService() = default;

ZVCoverService::~ZVCoverService()
{
    // The loaders' callbacks capture this service, so they are cancelled before its members go.
    // The albums class is cleared only while it still points here, which leaves another registered
    // service in place.
    clearImageLoaders();
    if (ZVAlbums::classSide().covers() == this)
        ZVAlbums::classSide().setCovers(nullptr);
}

void ZVCoverService::albumsMasterReady(ZVAlbums& master) { prefetch(master.theList()); }

void ZVCoverService::albumsCleared(bool wholeReset)
{
    if (wholeReset)
        wipe();
    // After a wipe there are no loaders, so new ones are made for the current server; without a
    // whole reset, loaders that exist are kept.
    createImageLoaders();
}

void ZVCoverService::albumsMasterReleased() { clearImageLoaders(); }

// --- Lookup ---------------------------------------------------------------------------------

void ZVCoverService::loadPlaceholders()
{
    // cover_ stands for all three images: once it is loaded the others are not tried again, and
    // while it is null each call loads the three anew.
    if (!cover_.isNull())
        return;
    const int size = ZVCoverAddresses::coverSize();
    cover_ = ZVCoverImages::named(QStringLiteral("cover75.png"), size);
    radio_ = ZVCoverImages::named(QStringLiteral("radio75.png"), size);
    missing_ = ZVCoverImages::named(QStringLiteral("kalvex_missing.png"), size);
}

QImage ZVCoverService::coverImage()
{
    loadPlaceholders();
    return cover_;
}

QImage ZVCoverService::radioImage()
{
    loadPlaceholders();
    return radio_;
}

QImage ZVCoverService::bigImage()
{
    loadPlaceholders();
    return missing_;
}

QImage ZVCoverService::getArtworkWithIDorURL(const Value& key, bool isUrl, bool withStaticImage, bool doScale)
{
    loadPlaceholders();
    const ZVCoverKey k(key);
    if (k.isNull())
        return withStaticImage ? cover_ : QImage();
    if (cache_.contains(k))
        return cache_.image(k);
    QImage placeholder;
    // An album gets the cover image. An address gets the radio image when it is to be scaled, and
    // the image bigImage() returns when it is not.
    if (withStaticImage)
        placeholder = !isUrl ? cover_ : (doScale ? radio_ : missing_);
    const int queued = queue_.indexOf(k);
    // A waiting key gets no second entry. At index 4 it keeps its place; at index 7 it becomes
    // index 0 and is the next one a loader takes.
    if (queued >= 0) {
        if (queued >= kMoveToFrontFrom)
            queue_.moveToFront(queued);
        return placeholder;
    }
    if (isUrl)
        loadImageForURL(k.text(), doScale);
    else
        loadImageForAlbumID(key);
    return placeholder;
}

// --- The queue --------------------------------------------------------------------------------

Dict ZVCoverService::findAlbum(const Value& albumId) const
{
    // A finder that is set replaces the master entirely, even when it finds nothing.
    if (finder_)
        return finder_(albumId);
    // By binary search once the master has its id-sorted copy, else one by one.
    ZVAlbums* master = ZVAlbums::masterList();
    return master ? master->entryForID(albumId) : Dict::null();
}

void ZVCoverService::queueFront(const ZVArtworkStack& request)
{
    queue_.pushFront(request);
    pushImageLoad();
}

void ZVCoverService::loadImageForAlbumID(const Value& albumId)
{
    // An album that is not found, or that has no artwork track id, queues nothing, so the caller
    // is left with the placeholder.
    const Dict album = findAlbum(albumId);
    if (album.isNull())
        return;
    const Value artId = album.value(kArtworkTrackId);
    if (artId.isNull())
        return;
    // A lookup knows no list row, so it passes a fixed 0 where prefetch passes the item's real
    // row; addImage hands that row on to the listeners.
    queueFront({artId, ZVCoverKey(albumId), 0, false});
}

void ZVCoverService::loadImageForURL(const QString& address, bool doScale)
{
    // An address has no artwork id, so the first value is null and the row is -1. The key made
    // from the address is what the cache and the queue find it by.
    queueFront({Value(), ZVCoverKey::address(address), -1, !doScale});
}

void ZVCoverService::pushImageLoad()
{
    ZVServer* server = ZVServer::currentServer();
    // Loaders are made here only for a server without its own music. Otherwise requests wait in
    // the queue until prefetch or albumsCleared has made them.
    if (loaders_.empty() && server && !server->hasMyMusic())
        createImageLoaders();
    for (const std::unique_ptr<ZVBrowseArtworkLoader>& loader : loaders_) {
        if (loader->busy())
            continue;
        // Taken only once an idle loader is found, so no request leaves the queue without one to
        // serve it. With two idle loaders and five requests, three stay queued.
        std::optional<ZVArtworkStack> request = queue_.takeFront();
        if (!request)
            return;
        loader->setElement(*request);
        loader->call();
    }
}

void ZVCoverService::createImageLoaders()
{
    // Existing loaders keep the server they were made with, so a change of server needs
    // clearImageLoaders first.
    if (!loaders_.empty())
        return;
    ZVServer* server = ZVServer::currentServer();
    for (int i = 0; i < kLoaders; ++i) {
        auto loader = std::make_unique<ZVBrowseArtworkLoader>(server);
        loader->setCoverTarget(
            this, [this](const QImage& image, const ZVArtworkStack& request) { addImage(image, request); },
            [this](const QString& error, ZVBrowseArtworkLoader* from) { imageError(error, from); });
        loaders_.push_back(std::move(loader));
    }
}

void ZVCoverService::clearImageLoaders()
{
    // Freed at the next pass: this may run inside a loader's own hand-over.
    std::vector<std::unique_ptr<ZVBrowseArtworkLoader>> gone = std::exchange(loaders_, {});
    // loaders_ is already empty here, so if cancel() leads back into this service, no request can
    // be handed to a loader that is on its way out.
    for (std::unique_ptr<ZVBrowseArtworkLoader>& loader : gone) {
        loader->cancel();
        // release() gives up ownership, or the unique_ptr would delete at once what deleteLater
        // deletes later.
        loader.release()->deleteLater();
    }
}

QList<ZVBrowseArtworkLoader*> ZVCoverService::loaders() const
{
    QList<ZVBrowseArtworkLoader*> all;
    for (const std::unique_ptr<ZVBrowseArtworkLoader>& loader : loaders_)
        all.append(loader.get());
    return all;
}

void ZVCoverService::addImage(const QImage& image, const ZVArtworkStack& request)
{
    if (!request.albumId.isNull()) {
        // Cached before it is announced, so a listener that asks for the cover again from its
        // callback gets it from memory.
        cache_.insert(request.albumId, image);
        announce(ListEvent::ImageLoaded,
                 [&](ListAnnounce& target) { target.announceImageLoaded(image, request.row, request.albumId.text()); });
    }
    // Runs for a request without a key too, so the queue goes on even when there was nothing to
    // cache.
    pushImageLoad();
}

void ZVCoverService::imageError(const QString& error, ZVBrowseArtworkLoader* loader)
{
    // On this connection error there is neither a retry nor a next request: what waits stays
    // queued until something calls pushImageLoad again.
    if (!loader || error == QLatin1String("[CONN] Cannot connect to server.") || loader->busy())
        return;
    const ZVArtworkStack request = loader->element();
    // The second failure of a key forgets it and gives the request up; the first, further down,
    // remembers the key and calls the same loader again with the element it still holds.
    if (failedOnce_.contains(request.albumId)) {
        failedOnce_.remove(request.albumId);
        pushImageLoad();
        return;
    }
    // Requests without a key would all share one entry in failedOnce_, so they get no second try.
    if (request.albumId.isNull()) {
        pushImageLoad();
        return;
    }
    failedOnce_.insert(request.albumId);
    loader->call();
}

void ZVCoverService::announce(uint32_t event, const std::function<void(ListAnnounce&)>& call)
{
    ZVAlbums::classSide().masterNotifiers().announce(event, [&](ListAnnounce& target, uint32_t) { call(target); });
}

// --- Prefetch and reset --------------------------------------------------------------------------

void ZVCoverService::prefetch(const List& masterItems)
{
    int queued = 0;
    // The limit counts queued covers, not rows: when rows 0 and 1 have no artwork id, rows 2 to 6
    // are queued.
    for (int row = 0; row < masterItems.size() && queued < kPrefetch; ++row) {
        const Dict album = masterItems.at(row).toDict();
        const Value artId = album.isNull() ? Value() : album.value(kArtworkTrackId);
        if (artId.isNull())
            continue;
        // Added at the back, so covers that a lookup asked for go first and these keep the order
        // of the list.
        queue_.pushBack({artId, ZVCoverKey(album.value(kId)), row, false});
        ++queued;
    }
    // Needed before the push, which by itself makes loaders only for a server without its own
    // music.
    createImageLoaders();
    pushImageLoad();
}

void ZVCoverService::wipe()
{
    // The loaders go first, so that the memory cache and the queue are emptied with no load still
    // meant to fill them.
    clearImageLoaders();
    cache_.clear();
    queue_.clear();
    ZVDiskCoverCache::wipe();
}

// --- Track covers ------------------------------------------------------------------------------

QImage ZVCoverService::getArtworkWithTrackID(const Value& trackId)
{
    loadPlaceholders();
    const QString track = trackId.toString();
    const QString album = albumOfTrack_.value(track);
    if (!album.isEmpty())
        return getArtworkWithID(Value(album));
    ZVServer* server = ZVServer::currentServer();
    if (server && !track.isEmpty()) {
        const List command{QStringLiteral("songinfo"), 0, 100, QStringLiteral("track_id:") + track, QStringLiteral("tags:e")};
        // The caller gets the placeholder now; popTrackInfo handles the reply. A failed request
        // leaves no trace, so the next lookup of the track asks again.
        server->requestCMD(
            Value(command), nullptr, this, [this](const Value& result, ZVPlayer*) { popTrackInfo(result); },
            [](const QString&, QObject*) {});
    }
    return cover_;
}

void ZVCoverService::setTrack(const Value& trackId, const Value& albumId)
{
    if (trackId.isNull() || albumId.isNull())
        return;
    albumOfTrack_.insert(trackId.toString(), albumId.toString());
}

QString ZVCoverService::getAlbum4Track(const Value& trackId) const { return albumOfTrack_.value(trackId.toString()); }

void ZVCoverService::popTrackInfo(const Value& result)
{
    const List loop = result.toDict().value(QStringLiteral("songinfo_loop")).toList();
    if (loop.isNull())
        return;
    QString albumId;
    QString trackId;
    // The fields may be spread over several dictionaries, so the first album_id and the first id
    // are taken wherever they stand: {id: 7}, {album_id: 42} gives track 7 in album 42.
    for (const Value& entry : loop) {
        const Dict info = entry.toDict();
        if (info.isNull())
            continue;
        if (albumId.isEmpty() && info.contains(QStringLiteral("album_id")))
            albumId = info.value(QStringLiteral("album_id")).toString();
        if (trackId.isEmpty() && info.contains(kId))
            trackId = info.value(kId).toString();
    }
    if (albumId.isEmpty())
        return;
    // This may still be the placeholder, with the cover now queued; the real one is then announced
    // as the album's image. The lookup comes before the track check, so the cover is queued even
    // when the reply names no track.
    const QImage image = getArtworkWithID(Value(albumId));
    if (trackId.isEmpty())
        return;
    setTrack(Value(trackId), Value(albumId));
    announce(ListEvent::TrackImageLoaded,
             [&](ListAnnounce& target) { target.announceTrackImageLoaded(image, trackId, albumId); });
}
