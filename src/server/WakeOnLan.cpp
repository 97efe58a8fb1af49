/*
 * Builds a wake-up packet and sends it from one UDP socket that is opened on demand, first to each
 * network's broadcast address, then to the server itself; the first failed send ends the run.
 */
#include "WakeOnLan.h"

#include "NetworkInterfaces.h"
#include "UdpSocket.h"

#include <memory>

namespace WakeOnLan {
namespace {

// Made on first use, dropped after a failed send.
std::unique_ptr<UdpSocket>& socket()
{
    static auto* s = new std::unique_ptr<UdpSocket>();  // lives for the process
    return *s;
}

bool sendTo(const QByteArray& packet, quint32 address, quint16 port)
{
    // A partly sent packet counts as a failure too, as the size sent must match the packet's.
    if (socket()->send(packet, address, port) == packet.size())
        return true;
    socket().reset();
    return false;
}

}  // namespace

QByteArray magicPacket(const QByteArray& mac)
{
    if (mac.size() != 6)
        return QByteArray();
    // The 6 lead bytes and 16 * 6 address bytes make 102, the value of kPacketSize.
    QByteArray packet(6, char(0xff));
    for (int i = 0; i < 16; ++i)
        packet.append(mac);
    return packet;
}

bool send(const QByteArray& mac, quint16 port, quint32 serverAddress)
{
    const QByteArray packet = magicPacket(mac);
    if (packet.isEmpty() || port == 0)
        return false;
    if (!socket()) {
        auto s = std::make_unique<UdpSocket>();
        if (!s->open())
            return false;
        socket() = std::move(s);
    }
    // Having no network list is not a failure: the direct send below is still tried.
    if (const auto networks = NetworkInterfaces::ipv4Networks()) {
        for (const NetworkInterfaces::Ipv4Network& n : *networks) {
            if (!sendTo(packet, n.directedBroadcast(), port))
                return false;
        }
    }
    return serverAddress == 0 || sendTo(packet, serverAddress, port);
}

}  // namespace WakeOnLan
