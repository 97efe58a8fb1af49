// MagicPacketSink: a UDP port on the loopback address that records every
// datagram sent to it, and the hardware addresses of those that are
// Wake-on-LAN magic packets (6 bytes 0xFF, then one address 16 times).
#pragma once

#include "UdpSocket.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class MagicPacketSink {
public:
    MagicPacketSink();

    bool listen(quint16 port = 0);
    quint16 port() const { return socket_.localPort(); }

    const QList<QByteArray>& datagrams() const { return datagrams_; }
    // The address woken by each magic packet, lower case; "invalid" for a datagram that is none.
    QStringList wakeups() const;
    void clear() { datagrams_.clear(); }

private:
    UdpSocket socket_;
    QList<QByteArray> datagrams_;
};
