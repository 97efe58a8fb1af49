#include "ZVCoverService.h"

#include "Log.h"
#include "ZVBrowseArtworkLoader.h"
#include "ZVCoverAddresses.h"
#include "ZVCoverImages.h"
#include "ZVDiskCoverCache.h"
#include "ZVServer.h"

#include <algorithm>

namespace {
const QString kId = QStringLiteral("id");
const QString kArtworkTrackId = QStringLiteral("artwork_track_id");

std::unique_ptr<ZVCoverService>& instance()
{
    static std::unique_ptr<ZVCoverService> service;
    return service;
}

// Texts compared with digit runs by value, nothing folded.
int compareNumerically(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i;
            qsizetype sj = j;
            while (si < ei - 1 && a[si] == u'0')
                ++si;
            while (sj < ej - 1 && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj) {
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

int numericCompare(const Value& a, const Value& b)
{
    const bool numbers = (a.isInt() || a.isDouble()) && (b.isInt() || b.isDouble());
    if (numbers) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compareNumerically(a.toString(), b.toString());
}
}

ZVCoverService& ZVCoverService::shared()
{
    if (!instance())
        instance().reset(new ZVCoverService());
    return *instance();
}

void ZVCoverService::resetForTests()
{
    instance().reset();
    ZVBrowseArtworkLoader::resetForTests();
}

ZVCoverService::ZVCoverService() = default;

ZVCoverService::~ZVCoverService() { clearImageLoaders(); }

void ZVCoverService::setAlbums(Albums albums) { albums_ = std::move(albums); }

// --- Lookup ---------------------------------------------------------------------------------

void ZVCoverService::loadPlaceholders()
{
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
    if (withStaticImage)
        placeholder = !isUrl ? cover_ : (doScale ? radio_ : missing_);
    const int queued = queue_.indexOf(k);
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
    if (sortedCopy_)
        return albumForID(albumId);
    const List items = albums_.masterItems ? albums_.masterItems() : List::null();
    for (const Value& item : items) {
        const Dict album = item.toDict();
        if (!album.isNull() && album.value(kId) == albumId)
            return album;
    }
    return Dict::null();
}

void ZVCoverService::queueFront(const ZVArtworkStack& request)
{
    queue_.pushFront(request);
    pushImageLoad();
}

void ZVCoverService::loadImageForAlbumID(const Value& albumId)
{
    const Dict album = findAlbum(albumId);
    if (album.isNull())
        return;
    const Value artId = album.value(kArtworkTrackId);
    if (artId.isNull())
        return;
    queueFront({artId, ZVCoverKey(albumId), 0, false});
}

void ZVCoverService::loadImageForURL(const QString& address, bool doScale)
{
    queueFront({Value(), ZVCoverKey::address(address), -1, !doScale});
}

void ZVCoverService::pushImageLoad()
{
    ZVServer* server = ZVServer::currentServer();
    if (loaders_.empty() && server && !server->hasMyMusic())
        createImageLoaders();
    for (const std::unique_ptr<ZVBrowseArtworkLoader>& loader : loaders_) {
        if (loader->busy())
            continue;
        std::optional<ZVArtworkStack> request = queue_.takeFront();
        if (!request)
            return;
        loader->setElement(*request);
        loader->call();
    }
}

void ZVCoverService::createImageLoaders()
{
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
    for (std::unique_ptr<ZVBrowseArtworkLoader>& loader : gone) {
        loader->cancel();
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
        cache_.insert(request.albumId, image);
        announce(ListEvent::ImageLoaded,
                 [&](ListAnnounce& target) { target.announceImageLoaded(image, request.row, request.albumId.text()); });
    }
    pushImageLoad();
}

void ZVCoverService::imageError(const QString& error, ZVBrowseArtworkLoader* loader)
{
    if (!loader || error == QLatin1String("[CONN] Cannot connect to server.") || loader->busy())
        return;
    const ZVArtworkStack request = loader->element();
    if (failedOnce_.contains(request.albumId)) {
        failedOnce_.remove(request.albumId);
        pushImageLoad();
        return;
    }
    if (request.albumId.isNull()) {
        pushImageLoad();
        return;
    }
    failedOnce_.insert(request.albumId);
    loader->call();
}

void ZVCoverService::announce(uint32_t event, const std::function<void(ListAnnounce&)>& call)
{
    ZVNotifierRegistry<ListAnnounce>* registry = albums_.registry ? albums_.registry() : nullptr;
    if (registry)
        registry->announce(event, [&](ListAnnounce& target, uint32_t) { call(target); });
}

// --- Prefetch and reset --------------------------------------------------------------------------

void ZVCoverService::prefetch(const List& masterItems)
{
    std::vector<Dict> copy;
    copy.reserve(size_t(std::max(0, masterItems.size())));
    for (const Value& item : masterItems) {
        const Dict album = item.toDict();
        if (!album.isNull())
            copy.push_back(album);
    }
    std::stable_sort(copy.begin(), copy.end(),
                     [](const Dict& a, const Dict& b) { return numericCompare(a.value(kId), b.value(kId)) < 0; });
    sortedCopy_ = std::move(copy);

    int queued = 0;
    for (int row = 0; row < masterItems.size() && queued < kPrefetch; ++row) {
        const Dict album = masterItems.at(row).toDict();
        const Value artId = album.isNull() ? Value() : album.value(kArtworkTrackId);
        if (artId.isNull())
            continue;
        queue_.pushBack({artId, ZVCoverKey(album.value(kId)), row, false});
        ++queued;
    }
    createImageLoaders();
    pushImageLoad();
}

void ZVCoverService::wipe()
{
    clearImageLoaders();
    cache_.clear();
    sortedCopy_.reset();
    queue_.clear();
    ZVDiskCoverCache::wipe();
}

Dict ZVCoverService::albumForID(const Value& id) const
{
    if (!sortedCopy_ || sortedCopy_->empty() || id.isNull())
        return Dict::null();
    const std::vector<Dict>& copy = *sortedCopy_;
    if (numericCompare(id, copy.front().value(kId)) < 0 || numericCompare(id, copy.back().value(kId)) > 0)
        return Dict::null();
    qsizetype lo = 0;
    qsizetype hi = qsizetype(copy.size()) - 1;
    while (lo <= hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        const int order = numericCompare(id, copy[size_t(mid)].value(kId));
        if (order < 0)
            hi = mid - 1;
        else if (order > 0)
            lo = mid + 1;
        else
            return copy[size_t(mid)];
    }
    return Dict::null();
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
    const QImage image = getArtworkWithID(Value(albumId));
    if (trackId.isEmpty())
        return;
    setTrack(Value(trackId), Value(albumId));
    announce(ListEvent::TrackImageLoaded,
             [&](ListAnnounce& target) { target.announceTrackImageLoaded(image, trackId, albumId); });
}
