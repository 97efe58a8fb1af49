/*
 * Payloads are stored as they arrive and decoded later by wakeups().
 */
#include "MagicPacketSink.h"

#include <QHostAddress>

MagicPacketSink::MagicPacketSink()
{
    socket_.setHandler([this](const UdpSocket::Datagram& d) { datagrams_.append(d.data); });
}

bool MagicPacketSink::listen(quint16 port) { return socket_.open(port, QHostAddress(QHostAddress::LocalHost).toIPv4Address()); }

QStringList MagicPacketSink::wakeups() const
{
    QStringList out;
    for (const QByteArray& d : datagrams_) {
        const QByteArray mac = d.mid(6, 6);
        // A full packet is 6 + 16 * 6 = 102 bytes; the size test also rejects six bare 0xFF bytes,
        // whose empty address would match itself.
        const bool magic = d.size() == 102 && d.left(6) == QByteArray(6, char(0xff)) && d.mid(6) == mac.repeated(16);
        out.append(magic ? QString::fromLatin1(mac.toHex(':')) : QStringLiteral("invalid"));
    }
    return out;
}
