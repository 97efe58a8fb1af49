// ArtworkDouble: the images of the loopback server double under "/music/":
// "/music/<id>/cover..." answers the image added for that id, with the
// captured server's header fields; any other id gets the server's 75x75
// placeholder PNG with status 200, as the captured server does.
#pragma once

#include "HttpDouble.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class ArtworkDouble {
public:
    explicit ArtworkDouble(HttpDouble& http);

    void addImage(const QString& artworkId, const QByteArray& bytes, const QByteArray& contentType = "image/png");
    // A real PNG (or JPEG) of that size, filled with one colour.
    static QByteArray png(const QSize& size, const QColor& color);
    static QByteArray jpeg(const QSize& size, const QColor& color);
    QByteArray placeholder() const { return placeholder_; }

    // Serves images for ids that have none added: the bytes and content type for
    // "/music/<id>/<name>", or none to pass the request on.
    using Generator = std::function<std::optional<QPair<QByteArray, QByteArray>>(const QString& id, const QString& name)>;
    void addGenerator(Generator generator) { generators_.append(std::move(generator)); }

    // Serves the bytes, whatever they are, at any path beginning with the prefix (a remote cover, say).
    static void serve(HttpDouble& http, const QByteArray& prefix, const QByteArray& bytes, const QByteArray& contentType);

private:
    void handle(HttpDoubleConnection& connection, const RecordedRequest& request);

    QHash<QString, QPair<QByteArray, QByteArray>> images_;
    QList<Generator> generators_;
    QByteArray placeholder_;
};
