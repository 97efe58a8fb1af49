// ZVServerDiscoverer: finds the music servers on the local network. In cycles
// it broadcasts the discovery request to every interface's network, makes a
// server of every well-formed reply and asks every known server to send its
// wake-up packet. The class side remembers the local broadcast address, from
// which isOnSubnet tells whether an address lies on the own network.
#pragma once

#include "DiscoveryPacket.h"
#include "UdpSocket.h"

#include <QObject>
#include <QString>
#include <QUrl>

class ZVServer;

class ZVServerDiscoverer final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 3483;
    static constexpr double kConnectedInterval = 29.0;
    static constexpr double kMaxInterval = 6.0;
    // Servers made by discovery that have not connected yet: a flood of
    // replies from ever new senders stops here.
    static constexpr int kMaxUnconnectedServers = 16;
    // Lines about malformed replies per cycle.
    static constexpr int kLogBudget = 8;

    // Creates the socket and runs the first cycle at once.
    explicit ZVServerDiscoverer(QObject* parent = nullptr);
    ~ZVServerDiscoverer() override;

    // One cycle: wake-ups, the broadcast, the next cycle armed.
    void call(bool first = false);
    // Drops a running timer, makes a fresh socket and runs a cycle at once.
    void callIfSuspended();
    // Stops: no timer, no socket.
    void cancel();
    bool isRunning() const;
    // The port the replies come back to (0 without a socket).
    quint16 localPort() const { return sock_.localPort(); }

    // Whether the address's host lies on the own network (loose: every bit of
    // the host's address lies within the remembered broadcast address).
    static bool isOnSubnet(const QUrl& url);
    static quint32 localBroadcastAddress();
    static double interval();
    // The own address looked up under the host name with ".local"; null when the lookup fails.
    static QString localIPAddress();

    // Tests: the port the requests go to (the default again with 0). KALVEX_DISCOVERY_PORT sets it at start.
    static void setPort(quint16 port);
    static quint16 port();
    // Tests: forget the broadcast address, the interval and the servers discovery made.
    static void resetForTests();

private:
    void createSocket();
    void discoverySocketCallback(const UdpSocket::Datagram& datagram);
    void logIgnored(const QString& line);

    UdpSocket sock_;
    int logBudget_ = kLogBudget;
};
