/*
 * Reads capture files from disk and cuts them at the empty line that ends the HTTP header, so a
 * test can use a body, the chunks of a stream or the data of one pushed message. A file that can't
 * be opened gives empty or null results, not an error.
 */
#include "Captures.h"

#include "Json.h"

#include <QFile>

namespace Captures {

QString path(const QString& relative) { return QStringLiteral(KALVEX_CAPTURES) + u'/' + relative; }

QByteArray bytes(const QString& relative)
{
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray responseBody(const QString& relative)
{
    const QByteArray all = bytes(relative);
    const qsizetype end = all.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : all.mid(end + 4);
}

QList<QByteArray> streamChunks(const QString& relative)
{
    // A plain decoder of its own: the fixtures must not depend on the code under test.
    QList<QByteArray> out;
    const QByteArray all = bytes(relative);
    qsizetype pos = all.indexOf("\r\n\r\n");
    if (pos < 0)
        return out;
    pos += 4;
    while (pos < all.size()) {
        const qsizetype eol = all.indexOf("\r\n", pos);
        if (eol < 0)
            break;
        bool ok = false;
        const qsizetype size = all.mid(pos, eol - pos).trimmed().toLongLong(&ok, 16);
        // The size line is hexadecimal: "1a" takes the next 26 bytes. The zero chunk, an
        // unreadable size or a chunk cut off by the capture's end stops the loop, and the chunks
        // before it are kept.
        if (!ok || size == 0 || eol + 2 + size > all.size())
            break;
        out.append(all.mid(eol + 2, size));
        pos = eol + 2 + size + 2;
    }
    return out;
}

Dict pushedData(const QString& relative, const QString& channelSuffix, int occurrence)
{
    for (const QByteArray& chunk : streamChunks(relative)) {
        const List messages = Json::read(chunk).toList();
        for (const Value& m : messages) {
            const Dict d = m.toDict();
            if (d.isNull() || !d.value(QStringLiteral("channel")).toString().endsWith(channelSuffix))
                continue;
            // Counts matches across all chunks: 0 takes the first, 2 the third.
            if (occurrence-- == 0)
                return d.value(QStringLiteral("data")).toDict();
        }
    }
    return Dict::null();
}

}
