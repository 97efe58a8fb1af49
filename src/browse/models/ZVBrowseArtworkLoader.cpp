/*
 * Serves a cover by passing its load back and forth between the main thread and the cover-loader
 * thread. setElement names the cover and call starts it: a local lookup ends in deliverLater or in
 * fetch, and a fetched body comes back through connectionDidFinishLoading to be decoded. Both ways
 * meet in deliver, while failures end in requestFailed or noImage. Each call draws a new serial,
 * and a step that returns with an older one is dropped, so a new call or a cancel cuts off the
 * results of earlier work.
 */
#include "ZVBrowseArtworkLoader.h"

#include "AppDelegate.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVCoverAddresses.h"
#include "ZVCoverImages.h"
#include "ZVCoverLoaderThread.h"
#include "ZVDiskCoverCache.h"
#include "ZVServer.h"

static_assert(ZVDiskCoverCache::kMaxFileBytes <= ZVJSONRPCRequest::kMaxReplyBytes, "a cover the disk cache keeps can be fetched");

namespace {
const QString kLocalDelivery = QStringLiteral("localDelivery");

std::optional<QString>& proxyPrefixSlot()
{
    static std::optional<QString> prefix;
    return prefix;
}

ZVServer* onlineService()
{
    for (ZVServer* server : ZVServer::allServers()) {
        if (server && server->isSqueezeNetwork())
            return server;
    }
    return nullptr;
}
}

ZVBrowseArtworkLoader::ZVBrowseArtworkLoader(ZVServer* server) : ZVImageLoader(server, QString())
{
    // The success callback stays empty because connectionDidFinishLoading takes the body itself;
    // only failures come through here.
    ZVImageLoader::setTarget(nullptr, {}, [this](const QString& error, QObject*) { requestFailed(error); });
}

// A delayed delivery holds a plain this, so it must not outlive the loader.
ZVBrowseArtworkLoader::~ZVBrowseArtworkLoader() { Scheduler::instance().cancelAll(this); }

void ZVBrowseArtworkLoader::setCoverTarget(QObject* target, CoverAction action, CoverFailure failure)
{
    coverTarget_ = target;
    // coverTarget_ turns null when the target is destroyed. This flag lets mayReport tell that
    // case, where nothing is reported, from a loader that was given no target, which still
    // reports.
    hasCoverTarget_ = target != nullptr;
    action_ = std::move(action);
    failure_ = std::move(failure);
}

void ZVBrowseArtworkLoader::setElement(const ZVArtworkStack& request)
{
    element_ = request;
    setPath(request.isAlbumCover() ? ZVCoverAddresses::albumCoverPath(request.artId.toString(), ZVCoverAddresses::coverSize())
                                   : request.albumId.text());
}

std::optional<QString> ZVBrowseArtworkLoader::proxyPrefix()
{
    // Tried again at each call until an online service is listed. Once made, the prefix is shared
    // by all loaders and keeps the host and cover size of that moment.
    if (!proxyPrefixSlot() && onlineService())
        proxyPrefixSlot() = ZVCoverAddresses::proxyPrefix(ZVCoverAddresses::onlineServiceWebHost(), ZVCoverAddresses::coverSize());
    return proxyPrefixSlot();
}

void ZVBrowseArtworkLoader::resetForTests() { proxyPrefixSlot().reset(); }

QString ZVBrowseArtworkLoader::diskCacheId() const { return element_.isAlbumCover() ? element_.artId.toString() : QString(); }

QString ZVBrowseArtworkLoader::replacementFor(const QString& address) const
{
    // The first entry whose ending matches wins, so the order of the entries decides between
    // overlapping endings.
    for (const auto& [ending, image] : AppDelegate::replacementImages().entries()) {
        if (address.endsWith(ending))
            return image.toString();
    }
    return QString();
}

void ZVBrowseArtworkLoader::call()
{
    // A delivery still waiting from the load before is dropped before the new serial is drawn.
    Scheduler::instance().cancel(this, kLocalDelivery);
    const quint64 serial = ++serial_;
    cancelled_ = false;
    busy_ = true;
    // Taken at the start of the load and handed to the cache's write later, so the write names the
    // generation the load began in, not the one it finishes in.
    cacheGeneration_ = ZVDiskCoverCache::generation();
    // The cover-loader thread gets texts of its own, never the request's
    // values, whose lists and dictionaries the main thread shares.
    const QString artId = diskCacheId();
    // At most one of artId and replacement is filled: album covers look in the disk cache, address
    // covers among the replacement images. With neither, the image stays null and the load goes to
    // HTTP.
    const QString replacement = element_.isAlbumCover() ? QString() : replacementFor(element_.albumId.text());
    const int size = ZVCoverAddresses::coverSize();
    QPointer<ZVBrowseArtworkLoader> self(this);
    ZVCoverLoaderThread::run([self, serial, artId, replacement, size] {
        QImage image;
        if (!replacement.isEmpty()) {
            image = ZVCoverImages::named(replacement, size);
        } else if (!artId.isEmpty()) {
            if (const std::optional<QByteArray> bytes = ZVDiskCoverCache::read(artId)) {
                image = ZVCoverImages::decode(*bytes);
                if (image.isNull()) {
                    // Served from here forever otherwise: gone, and fetched again.
                    ZVDiskCoverCache::remove(artId);
                    Log::line(QStringLiteral("Cached cover of %1 did not decode; fetched again").arg(artId));
                }
            }
        }
        ZVCoverLoaderThread::toMain([self, serial, image] {
            // The loader may have been destroyed while the job ran; self is looked at here, back
            // on the main thread.
            if (!self)
                return;
            self->onMain(serial, [image](ZVBrowseArtworkLoader* loader) {
                if (image.isNull())
                    loader->fetch(loader->serial_);
                else
                    loader->deliverLater(loader->serial_, image);
            });
        });
    });
}

void ZVBrowseArtworkLoader::onMain(quint64 serial, std::function<void(ZVBrowseArtworkLoader*)> fn)
{
    if (serial != serial_ || cancelled_)
        return;
    fn(this);
}

void ZVBrowseArtworkLoader::fetch(quint64 serial)
{
    if (serial != serial_)
        return;
    // The qualified name is needed: a plain call() would start this class's local lookup again
    // instead of the transfer.
    ZVImageLoader::call();
}

ZVJSONRPCRequest::HttpCall ZVBrowseArtworkLoader::constructRequest() const
{
    HttpCall call = ZVImageLoader::constructRequest();
    // An album cover uses the base request as it is; for an address cover only the URL is replaced
    // below.
    if (element_.isAlbumCover())
        return call;
    ZVServer* own = server();
    ZVCoverAddresses::AddressContext context;
    context.serverBase = own ? own->baseURL() : QUrl();
    context.serverIsOnlineService = own && own->isSqueezeNetwork();
    context.proxyPrefix = proxyPrefix();
    context.isOnSubnet = ZVCoverAddresses::isOnSubnet;
    context.size = ZVCoverAddresses::coverSize();
    call.url = QUrl(ZVCoverAddresses::addressCoverURL(element_.albumId.text(), element_.dontScale, context));
    return call;
}

void ZVBrowseArtworkLoader::connectionDidFinishLoading(const QByteArray& body)
{
    collect();
    // Copied before the job is handed over, since setElement or another call may change the
    // members while it runs.
    const quint64 serial = serial_;
    const quint64 generation = cacheGeneration_;
    const QString artId = diskCacheId();
    QPointer<ZVBrowseArtworkLoader> self(this);
    ZVCoverLoaderThread::run([self, serial, generation, artId, body] {
        const QImage image = ZVCoverImages::decode(body);
        // The body is stored as received, not the decoded image, and only once it has proved to
        // decode. No serial is compared here, so a cover whose load was cancelled meanwhile is
        // still written.
        if (!image.isNull() && !artId.isEmpty())
            ZVDiskCoverCache::write(artId, body, generation);
        ZVCoverLoaderThread::toMain([self, serial, image] {
            if (!self)
                return;
            if (image.isNull())
                self->noImage(serial);
            else
                self->deliver(serial, image);
        });
    });
}

void ZVBrowseArtworkLoader::deliverLater(quint64 serial, const QImage& image)
{
    Scheduler::instance().after(this, kLocalDelivery, kLocalDelay, [this, serial, image] { deliver(serial, image); });
}

bool ZVBrowseArtworkLoader::mayReport() const { return !cancelled_ && (!hasCoverTarget_ || coverTarget_); }

void ZVBrowseArtworkLoader::deliver(quint64 serial, const QImage& image)
{
    if (serial != serial_)
        return;
    // Released before the action runs, so the action can start the next load on this loader
    // without its busy mark being cleared afterwards.
    busy_ = false;
    if (mayReport() && action_)
        action_(image, element_);
}

void ZVBrowseArtworkLoader::requestFailed(const QString& error)
{
    // The transfer's failure carries no serial, so the two flags decide whether a load is still
    // waiting for it.
    if (!busy_ || cancelled_)
        return;
    QPointer<ZVBrowseArtworkLoader> self(this);
    const quint64 serial = serial_;
    if (mayReport() && failure_)
        failure_(error, this);
    // The handler may have destroyed the loader or begun another load. If serial 7 failed and the
    // handler called call(), serial_ is now 8 and busy_ must stay true for the new load.
    if (self && serial == serial_)
        busy_ = false;
}

void ZVBrowseArtworkLoader::noImage(quint64 serial)
{
    if (serial != serial_ || cancelled_)
        return;
    busy_ = false;
    if (mayReport() && failure_)
        failure_(QStringLiteral("[ERR]"), this);
}

void ZVBrowseArtworkLoader::cancel()
{
    Scheduler::instance().cancel(this, kLocalDelivery);
    // The new serial stops steps already on their way back from the cover-loader thread; the flags
    // stop requestFailed, and are set before the base class cancels the transfer.
    ++serial_;
    cancelled_ = true;
    busy_ = false;
    ZVImageLoader::cancel();
}
