// ZVBrowseArtworkLoader: one of the cover queue's loaders. It serves one
// request at a time: from the application's replacement images or the disk
// cover cache when it can (0.075 s after the load starts), else over HTTP,
// writing fetched album covers to the disk cache. Reading and decoding run on
// the cover-loader thread; results and failures reach the target on the main
// thread. A loader is persistent and keeps the server it was made with.
#pragma once

#include "ZVArtworkStack.h"
#include "ZVImageLoader.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class ZVBrowseArtworkLoader : public ZVImageLoader {
    Q_OBJECT
public:
    static constexpr double kLocalDelay = 0.075;

    // addImage:withElement: and imageError:withLoader: of the cover queue.
    using CoverAction = std::function<void(const QImage& image, const ZVArtworkStack& request)>;
    using CoverFailure = std::function<void(const QString& error, ZVBrowseArtworkLoader* loader)>;

    explicit ZVBrowseArtworkLoader(ZVServer* server);
    ~ZVBrowseArtworkLoader() override;

    void setCoverTarget(QObject* target, CoverAction action, CoverFailure failure);

    // Keeps the request and sets the path: the server's resized cover of an
    // album, or the address itself.
    void setElement(const ZVArtworkStack& request);
    const ZVArtworkStack& element() const { return element_; }

    // Starts serving the element; busy until its result or failure is handed over.
    void call();
    // Changed on the main thread only, so the queue always reads it there.
    bool busy() const { return busy_; }
    bool isCancelled() const { return cancelled_; }
    // Nothing is handed over any more for the running load.
    void cancel() override;

    // The online service's image proxy, made once the service is among the servers.
    static std::optional<QString> proxyPrefix();
    static void resetForTests();

protected:
    HttpCall constructRequest() const override;
    void connectionDidFinishLoading(const QByteArray& body) override;

private:
    // The artwork id an album cover is kept under on disk; empty for an address cover.
    QString diskCacheId() const;
    // The name of the application image that stands in for an address, if any.
    QString replacementFor(const QString& address) const;
    void fetch(quint64 serial);
    void deliverLater(quint64 serial, const QImage& image);
    // _performActionSelector: released, then the result unless cancelled.
    void deliver(quint64 serial, const QImage& image);
    // A failure of the transfer: reported while still busy, then released.
    void requestFailed(const QString& error);
    // The body is no image: released, then "[ERR]".
    void noImage(quint64 serial);
    bool mayReport() const;
    // Runs on the main thread for the same load only.
    void onMain(quint64 serial, std::function<void(ZVBrowseArtworkLoader*)> fn);

    ZVArtworkStack element_;
    bool busy_ = false;
    bool cancelled_ = false;
    quint64 serial_ = 0;
    quint64 cacheGeneration_ = 0;  // of the disk cache when the load began
    QPointer<QObject> coverTarget_;
    bool hasCoverTarget_ = false;
    CoverAction action_;
    CoverFailure failure_;
};
