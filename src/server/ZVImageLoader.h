// ZVImageLoader: an image fetched by GET, from a path on the server (one
// beginning with "/" lands on the server's host and port) or from an absolute
// http or https address, used unchanged.
#pragma once

#include "ZVJSONRPCRequest.h"

#include <QImage>
#include <QString>

#include <functional>

class ZVImageLoader : public ZVJSONRPCRequest {
    Q_OBJECT
public:
    // The image, or a null image when the bytes are none and no error action is set.
    using ImageAction = std::function<void(const QImage& image)>;

    // A persistent loader.
    ZVImageLoader(ZVServer* server, const QString& path);
    // A one-shot loader, owned by the request heap.
    static ZVImageLoader* ImageLoaderWithServer(ZVServer* server, const QString& path);

    // Error: the bracketed text and this loader; "[ERR]" and none when the bytes are no image.
    void setTarget(QObject* target, ImageAction action, ErrorAction error);

    QString path() const { return imagePath_; }
    void setPath(const QString& path) { imagePath_ = path; }
    // Where the path leads: on the server, or the absolute address itself.
    QUrl imageURL() const;

protected:
    HttpCall constructRequest() const override;
    QByteArray constructBody() const override { return QByteArray(); }
    void connectionDidFinishLoading(const QByteArray& body) override;

private:
    QString imagePath_;
    ImageAction imageAction_;
};
