/*
 * Fetches one image over the base class's transfer: call() asks constructRequest() for a GET
 * without a body, and the finished bytes reach connectionDidFinishLoading(), which decodes them
 * and runs the image or the error action. The address is worked out anew at each call(), so a
 * setPath() made before it decides what is fetched.
 */
#include "ZVImageLoader.h"

#include "ZVServer.h"

ZVImageLoader::ZVImageLoader(ZVServer* server, const QString& path) : ZVJSONRPCRequest(server, nullptr), imagePath_(path) {}

ZVImageLoader* ZVImageLoader::ImageLoaderWithServer(ZVServer* server, const QString& path)
{
    return addToHeap(std::make_unique<ZVImageLoader>(server, path));
}

void ZVImageLoader::setTarget(QObject* target, ImageAction action, ErrorAction error)
{
    setTargetObject(target);
    imageAction_ = std::move(action);
    setErrorAction(std::move(error));
}

QUrl ZVImageLoader::imageURL() const
{
    ZVServer* s = server();
    if (imagePath_.startsWith(u'/')) {
        if (!s)
            return QUrl();
        // Taken as a path even when it looks like "//host/...": it stays on the server.
        QUrl url = s->baseURL();
        const qsizetype query = imagePath_.indexOf(u'?');
        // setPath() would encode a "?" as part of the path, so "/a.png?w=5" is split into path
        // "/a.png" and query "w=5".
        url.setPath(query < 0 ? imagePath_ : imagePath_.left(query));
        if (query >= 0)
            url.setQuery(imagePath_.mid(query + 1));
        return url;
    }
    const QUrl given(imagePath_);
    if (!given.scheme().isEmpty())
        return given;
    return s ? s->url().resolved(given) : QUrl();
}

ZVJSONRPCRequest::HttpCall ZVImageLoader::constructRequest() const
{
    HttpCall call;
    call.method = "GET";
    call.url = imageURL();
    call.headers = {{"User-Agent", userAgent()}};
    return call;
}

void ZVImageLoader::connectionDidFinishLoading(const QByteArray& body)
{
    QImage image;
    if (!body.isEmpty())
        image.loadFromData(body);
    // Before the actions: collect() drops the current transfer, which could by then be one an
    // action had just started.
    collect();
    if (image.isNull() && hasErrorAction()) {
        reportError(ZVRequestOutcome::replyError(QStringLiteral("no image")), false);
        return;
    }
    setOutcome(image.isNull() ? ZVRequestOutcome::replyError(QStringLiteral("no image")) : ZVRequestOutcome::success());
    if (imageAction_ && mayAct())
        imageAction_(image);
}
