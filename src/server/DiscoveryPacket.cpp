/*
 * Builds the request and reads the reply by position alone: parseReply steps through the datagram,
 * checks each length before it uses it, and lets isDecimalPort judge the port text. The tags in a
 * reply are passed over, not compared.
 */
#include "DiscoveryPacket.h"

#include "DataSlimProto.h"

namespace DiscoveryPacket {
namespace {

bool isDecimalPort(const QString& text, quint16& port)
{
    // Five digits at most keep toUInt far from overflow; 99999 still gets through here and is
    // refused by the range test.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const uint value = text.toUInt();
    if (value < 1 || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

}  // namespace

QByteArray request()
{
    QByteArray r("e");
    for (const char* tag : {"lPAD", "NAME", "JSON"}) {
        SlimProto::appendString(r, QString::fromLatin1(tag));
        r.append('\0');
    }
    r.append(2, '\0');
    return r;
}

std::optional<Reply> parseReply(const QByteArray& d, QString* reason)
{
    auto fail = [reason](const QString& why) -> std::optional<Reply> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (d.isEmpty() || d[0] != 'E')
        return fail(QString());
    // E, tag, n, name, tag, m, port: every length byte and text lies within the datagram.
    if (d.size() < 6)
        return fail(QStringLiteral("no name entry"));
    // With a name of 3 bytes, m sits at byte 13 and the port text "9000" at 14 to 17, 18 bytes in
    // all; 11 + n is the size needed before m can be read.
    const qsizetype n = qsizetype(SlimProto::unpackNumber(d, 5, 1));
    if (11 + n > d.size())
        return fail(QStringLiteral("name length %1 past the end").arg(n));
    const qsizetype m = qsizetype(SlimProto::unpackNumber(d, 10 + n, 1));
    if (11 + n + m > d.size())
        return fail(QStringLiteral("port length %1 past the end").arg(m));
    Reply r;
    r.name = SlimProto::unpackString(d, 6, n).value_or(QString());
    const QString portText = SlimProto::unpackString(d, 11 + n, m).value_or(QString());
    if (!isDecimalPort(portText, r.port))
        return fail(QStringLiteral("port is not a number from 1 to 65535"));
    return r;
}

}  // namespace DiscoveryPacket
