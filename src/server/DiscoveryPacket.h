// DiscoveryPacket: the server discovery request and its reply. The reply is
// read by position (the name entry first, the JSON port right after it) and
// every length it declares is checked against the datagram's end.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace DiscoveryPacket {

// The 18 bytes: "e", then the entries lPAD, NAME and JSON with length 0, then two zero bytes.
QByteArray request();

struct Reply {
    QString name;  // null when not valid UTF-8
    quint16 port = 0;
};
// The name and JSON port of a reply; none for a datagram that is no reply
// (no reason given) or is malformed (the reason given).
std::optional<Reply> parseReply(const QByteArray& datagram, QString* reason = nullptr);

}  // namespace DiscoveryPacket
