/*
 * Reads covers from bytes and application images from resources with QImageReader, answering a
 * null image on failure. The size the reader reports is checked before any pixels are decoded.
 */
#include "ZVCoverImages.h"

#include "Log.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {
QImage readWith(QImageReader& reader, int fitEdge)
{
    const QSize size = reader.size();
    if (size.isValid()) {
        // Widened to 64 bits before multiplying, as the product of two large edges can overflow an
        // int.
        if (qint64(size.width()) * size.height() > ZVCoverImages::kMaxPixels) {
            Log::line(QStringLiteral("Cover of %1x%2 pixels refused").arg(size.width()).arg(size.height()));
            return QImage();
        }
        // The longer edge is brought to fitEdge: 2048x1000 is read as 1024x500.
        if (size.width() > fitEdge || size.height() > fitEdge)
            reader.setScaledSize(size.scaled(fitEdge, fitEdge, Qt::KeepAspectRatio));
    }
    return reader.read();
}
}

namespace ZVCoverImages {

QImage decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readWith(reader, kMaxEdge);
}

QImage named(const QString& name, int size)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place is part of the name, not the start of a suffix.
    const QString base = dot > 0 ? name.left(dot) : name;
    for (const QString& path : {QStringLiteral(":/images/") + name, QStringLiteral(":/images/%1.svg").arg(base),
                                QStringLiteral(":/images/%1.png").arg(base)}) {
        if (!QFile::exists(path))
            continue;
        QImageReader reader(path);
        // Both edges are set, so an image that is not square is stretched.
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    Log::line(QStringLiteral("Image %1 not found").arg(name));
    return QImage();
}
}
