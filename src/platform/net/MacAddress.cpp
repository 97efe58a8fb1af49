/*
 * Converts Ethernet addresses between text and 6 raw bytes; input of the wrong shape gives an
 * empty result in both directions.
 */
#include "MacAddress.h"

#include <QStringList>

namespace MacAddress {

QByteArray parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QByteArray();
    // One ":" anywhere makes it the separator, so a mix such as "02-00:00:00:00:01" splits into
    // five groups and is refused.
    const QChar sep = t.contains(u':') ? u':' : u'-';
    const QStringList groups = t.split(sep);
    if (groups.size() != 6)
        return QByteArray();
    QByteArray out;
    out.reserve(6);
    for (const QString& g : groups) {
        if (g.isEmpty() || g.size() > 2)
            return QByteArray();
        bool ok = false;
        const uint v = g.toUInt(&ok, 16);
        if (!ok || v > 0xff)
            return QByteArray();
        out.append(char(v));
    }
    return out;
}

static QString format(const QByteArray& bytes, bool upper)
{
    if (bytes.size() != 6)
        return QString();
    QString out;
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += u':';
        // Without uchar a byte such as 0xff could widen to 0xffffffff and print as eight digits.
        out += QStringLiteral("%1").arg(uint(uchar(bytes[i])), 2, 16, QLatin1Char('0'));
    }
    return upper ? out.toUpper() : out;
}

QString toText(const QByteArray& bytes) { return format(bytes, false); }
QString toUpperText(const QByteArray& bytes) { return format(bytes, true); }

}
