// ZVUDAP: the UDAP agent. Every 17 s it broadcasts an advanced discovery,
// makes each player that answers as waiting for a server an entry of the
// player list without a server, asks such a player once for its UUID, and
// builds the set-data packets with which the player model points a player at
// a server. One agent per process (sharedUDAP).
//
// An answer cut short gives what can be read. Answers whose source is no MAC
// (nothing could be addressed to such a player) and floods of new players are
// logged and ignored.
#pragma once

#include "UdapPacket.h"
#include "UdpSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class ZVUDAP final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 17784;
    static constexpr double kRediscovery = 17.0;
    // Players waiting for a server that the list takes in; more is a flood.
    static constexpr int kMaxWaitingPlayers = 64;

    static ZVUDAP& sharedUDAP();
    static QByteArray parseIP(const QString& dotted) { return UdapPacket::parseIP(dotted); }

    ~ZVUDAP() override;

    // One discovery: the broadcast, the clean-up of players not seen, the next one armed.
    void callDiscovery();
    // Starts discovery only when none is running.
    void callDiscoveryIfSuspended();
    // Stops: no timer, no socket.
    void suspendUDAP();
    bool isRunning() const;
    quint16 localPort() const { return sock_.localPort(); }

    // To every interface's directed broadcast address on the UDAP port; the
    // address argument is replaced by each of them.
    void sendPacket(const QByteArray& packet);
    void sendPacket(const QByteArray& packet, const QString& address, quint16 port);

    // From the own player MAC; destination: a MAC text or null (a broadcast);
    // data: the method id and its data.
    QByteArray createUdap(const QString& destination, quint16 sequence, const QByteArray& data) const;
    QByteArray createDiscover(const QString& destination, quint16 sequence) const;
    QByteArray createAdvancedDiscover(const QString& destination, quint16 sequence) const;
    QByteArray createGetUUID(const QString& destination, quint16 sequence) const;
    QByteArray createSetData(const QString& destination, quint16 sequence, const UdapPacket::Parameters& params) const;

    // One received packet.
    void processUdapPacket(const QByteArray& packet);

    static quint16 sequenceNumber();
    // Tests: the UDAP port (the default with 0). KALVEX_UDAP_PORT sets it at start.
    static void setPort(quint16 port);
    static quint16 port();
    // Tests: the agent, the counter and what it asked are gone.
    static void resetForTests();

private:
    ZVUDAP();
    void createSocket();
    void processAdvancedDiscover(const Dict& packet);
    void processGetUUID(const Dict& packet);

    UdpSocket sock_;
};
