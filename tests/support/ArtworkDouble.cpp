/*
 * Answers image requests below "/music/" from memory. The constructor hooks handle() into the HTTP
 * double; for each request it looks for an added image, then asks the generators, and falls back
 * to the placeholder. Test images are painted and encoded on the fly, so no image files are
 * needed.
 */
#include "ArtworkDouble.h"

#include <QBuffer>
#include <QImage>

namespace {
QByteArray encoded(const QSize& size, const QColor& color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
}

ArtworkDouble::ArtworkDouble(HttpDouble& http) : placeholder_(png(QSize(75, 75), QColor(128, 128, 128)))
{
    // The route captures this object, so it must outlive the requests that the HTTP double serves.
    http.routePrefix("/music/", [this](HttpDoubleConnection& c, const RecordedRequest& r) { handle(c, r); });
}

void ArtworkDouble::addImage(const QString& artworkId, const QByteArray& bytes, const QByteArray& contentType)
{
    images_.insert(artworkId, {bytes, contentType});
}

QByteArray ArtworkDouble::png(const QSize& size, const QColor& color) { return encoded(size, color, "PNG"); }

QByteArray ArtworkDouble::jpeg(const QSize& size, const QColor& color) { return encoded(size, color, "JPEG"); }

void ArtworkDouble::serve(HttpDouble& http, const QByteArray& prefix, const QByteArray& bytes, const QByteArray& contentType)
{
    // The bytes are captured by value because no object keeps them for this static route.
    http.routePrefix(prefix, [bytes, contentType](HttpDoubleConnection& c, const RecordedRequest&) {
        c.reply(200, bytes, {{"Cache-Control", "max-age=31536000"}}, contentType);
    });
}

void ArtworkDouble::handle(HttpDoubleConnection& connection, const RecordedRequest& request)
{
    // "/music/<id>/<name>"
    const QList<QByteArray> parts = request.path.split('/');
    const QString id = parts.size() >= 4 ? QString::fromUtf8(parts[2]) : QString();
    const auto it = images_.constFind(id);
    if (it == images_.constEnd()) {
        const QString name = parts.size() >= 4 ? QString::fromUtf8(parts[3]) : QString();
        // Generators are asked in the order they were added; the first image wins.
        for (const Generator& generate : generators_) {
            if (const auto image = generate(id, name)) {
                connection.reply(200, image->first, {{"Cache-Control", "max-age=31536000"}}, image->second);
                return;
            }
        }
        connection.reply(200, placeholder_, {{"Cache-Control", "no-cache"}}, "image/png");
        return;
    }
    connection.reply(200, it->first, {{"Cache-Control", "max-age=31536000"}}, it->second);
}
