// WakeOnLan: the magic packet that wakes a sleeping server (6 bytes 0xFF and
// the hardware address 16 times) and the one process-wide socket that sends
// it: to the directed broadcast address of every own IPv4 network and to the
// server's own address, nowhere else.
#pragma once

#include <QByteArray>

namespace WakeOnLan {

constexpr int kPacketSize = 102;

// Empty unless the address has 6 bytes.
QByteArray magicPacket(const QByteArray& mac);

// Sends the packet for the address to the port; serverAddress 0 (not known)
// is left out. A failed send closes the socket (made again next time) and
// ends the wake-up; answers whether every send went out.
bool send(const QByteArray& mac, quint16 port, quint32 serverAddress);

}  // namespace WakeOnLan
