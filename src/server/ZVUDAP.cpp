/*
 * Finds players on the local networks by broadcasting UDAP requests and handling the answers that
 * come back on the same socket. callDiscovery sends a request and arms the timer for its own next
 * run, so the pending timer is also what marks the agent as running. An answer goes from the
 * socket handler through processUdapPacket to the method for its kind, which creates or updates a
 * ZVPlayer and may send a UUID query in turn. The sequence counter and the port sit in a
 * process-wide state beside the agent, so the static accessors work without creating one.
 */
#include "ZVUDAP.h"

#include "AppDelegate.h"
#include "DataSlimProto.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "NetworkInterfaces.h"
#include "Scheduler.h"
#include "ZVPlayer.h"

#include <memory>

namespace {

const QString kTimer = QStringLiteral("callDiscovery");
const QString kNoUUID = QStringLiteral("00000000000000000000000000000000");

struct ClassState {
    std::unique_ptr<ZVUDAP> shared;
    quint16 sequence = 0;
    // Read from the environment once, when state() is first called; later changes go through
    // setPort.
    quint16 port = UdpSocket::portFromEnvironment("KALVEX_UDAP_PORT", ZVUDAP::kPort);
};

ClassState& state()
{
    static ClassState* s = new ClassState();  // lives for the process
    return *s;
}

}  // namespace

ZVUDAP& ZVUDAP::sharedUDAP()
{
    ClassState& s = state();
    if (!s.shared)
        s.shared.reset(new ZVUDAP());
    return *s.shared;
}

ZVUDAP::ZVUDAP()
{
    // The handler captures this, which holds because the socket is a member and goes away with the
    // agent. Empty datagrams are dropped before parsing.
    sock_.setHandler([this](const UdpSocket::Datagram& d) {
        if (!d.data.isEmpty())
            processUdapPacket(d.data);
    });
    createSocket();
}

// The rediscovery timer's callback captures this, so it must not outlive the agent.
ZVUDAP::~ZVUDAP() { Scheduler::instance().cancelAll(this); }

// --- Socket and discovery ---------------------------------------------------------------

void ZVUDAP::createSocket()
{
    if (!sock_.open())
        Log::line(QStringLiteral("UDAP: cannot open a UDP socket"));
}

void ZVUDAP::callDiscovery()
{
    ClassState& s = state();
    ++s.sequence;  // 65535 wraps to 0
    sendPacket(createAdvancedDiscover(QString(), s.sequence));
    ZVPlayer::cleanupPlayers();
    // Cancelling first lets a call made by hand restart the 17 s wait: called 10 s into a round,
    // the next discovery comes 17 s from then, not 7.
    Scheduler::instance().cancel(this, kTimer);
    Scheduler::instance().after(this, kTimer, kRediscovery, [this] { callDiscovery(); });
}

void ZVUDAP::callDiscoveryIfSuspended()
{
    // A pending timer means a round is already due, so a second call neither broadcasts again nor
    // delays it.
    if (isRunning())
        return;
    createSocket();
    callDiscovery();
}

void ZVUDAP::suspendUDAP()
{
    Scheduler::instance().cancel(this, kTimer);
    sock_.close();
}

bool ZVUDAP::isRunning() const { return Scheduler::instance().isPending(const_cast<ZVUDAP*>(this), kTimer); }

void ZVUDAP::sendPacket(const QByteArray& packet) { sendPacket(packet, QStringLiteral("255.255.255.255"), state().port); }

void ZVUDAP::sendPacket(const QByteArray& packet, const QString& /*address*/, quint16 port)
{
    // Packets can be sent while discovery is suspended: the socket is reopened here, but no timer
    // is armed, so isRunning() stays false.
    if (!sock_.isOpen())
        createSocket();
    const auto networks = NetworkInterfaces::ipv4Networks();
    if (!sock_.isOpen() || !networks)
        return;
    // Each datagram goes to a whole network, so a single player is addressed only by the
    // destination that createUdap puts inside the packet.
    for (const NetworkInterfaces::Ipv4Network& n : *networks)
        sock_.send(packet, n.directedBroadcast(), port);
}

// --- Building packets -----------------------------------------------------------------------

QByteArray ZVUDAP::createUdap(const QString& destination, quint16 sequence, const QByteArray& data) const
{
    return UdapPacket::build(destination, AppDelegate::shared().MAC(), sequence, data);
}

QByteArray ZVUDAP::createDiscover(const QString& destination, quint16 sequence) const
{
    // This request, like the two below, has a body of nothing but the packed method id;
    // createSetData leaves its whole body to setDataBody.
    return createUdap(destination, sequence, SlimProto::packNumber(UdapPacket::Discover, 2));
}

QByteArray ZVUDAP::createAdvancedDiscover(const QString& destination, quint16 sequence) const
{
    return createUdap(destination, sequence, SlimProto::packNumber(UdapPacket::AdvDiscover, 2));
}

QByteArray ZVUDAP::createGetUUID(const QString& destination, quint16 sequence) const
{
    return createUdap(destination, sequence, SlimProto::packNumber(UdapPacket::GetUUID, 2));
}

QByteArray ZVUDAP::createSetData(const QString& destination, quint16 sequence, const UdapPacket::Parameters& params) const
{
    return createUdap(destination, sequence, UdapPacket::setDataBody(params));
}

// --- Handling answers ------------------------------------------------------------------------

void ZVUDAP::processUdapPacket(const QByteArray& bytes)
{
    const Dict packet = UdapPacket::parse(bytes);
    // The default of -1 makes a packet without a readable flag fail this test too, so only packets
    // marked 0 are handled.
    if (packet.value(QStringLiteral("udapFlag")).toInt(-1) != 0)
        return;  // a request, such as our own
    const QString method = stringForKey(packet, QStringLiteral("uapMethod"));
    if (method == QLatin1String("adv_discover"))
        processAdvancedDiscover(packet);
    else if (method == QLatin1String("get_uuid"))
        processGetUUID(packet);
}

void ZVUDAP::processAdvancedDiscover(const Dict& packet)
{
    const Dict ucp = dictionaryForKey(packet, QStringLiteral("ucp"));
    const QString type = stringForKey(ucp, QStringLiteral("type"));
    // Only these three device types are taken, and only while they report that they wait for a
    // server; other answers are dropped without a log line.
    if (stringForKey(ucp, QStringLiteral("device_status")) != QLatin1String("wait_slimserver") ||
        !(type == QLatin1String("squeezebox") || type == QLatin1String("fab4") || type == QLatin1String("baby")))
        return;
    // Players are looked up by the lower-case id, and processGetUUID lowers it in the same way, so
    // both answers reach the same entry.
    const QString id = stringForKey(packet, QStringLiteral("source")).toLower();
    // Packets for a player whose id is no MAC could not be addressed to it:
    // its UUID query and set-up would go to every waiting player.
    if (SlimProto::MACData(id).isEmpty()) {
        Log::line(QStringLiteral("UDAP: discovery answer without a MAC source ignored"));
        return;
    }
    // The limit holds back new ids only: with 64 players waiting, a 65th is refused, while one
    // already listed still gets its update.
    if (!ZVPlayer::findPlayer(id) && ZVPlayer::unconRows() >= kMaxWaitingPlayers) {
        Log::line(QStringLiteral("UDAP: %1 players wait already, %2 ignored").arg(kMaxWaitingPlayers).arg(id));
        return;
    }
    ZVPlayer* player = ZVPlayer::ZVPlayerWithID(id, nullptr);
    if (!player) {
        Log::line(QStringLiteral("UDAP: discovery answer from the own address %1 ignored").arg(id));
        return;
    }
    player->updateFromUdapPacket(packet);
    // Asked after each accepted answer for as long as the UUID is empty, so a lost reply is made
    // good in a later round.
    if (player->uuid().isEmpty())
        sendPacket(createGetUUID(id, 1));
}

void ZVUDAP::processGetUUID(const Dict& packet)
{
    const QString id = stringForKey(packet, QStringLiteral("source")).toLower();
    ZVPlayer* player = ZVPlayer::findPlayer(id);
    // Unlike a discovery answer, a UUID answer never creates a player; the entry may have been
    // removed since the query went out.
    if (!player) {
        Log::line(QStringLiteral("UDAP: UUID answer from %1, which is no longer listed").arg(id));
        return;
    }
    const QString uuid = stringForKey(packet, QStringLiteral("uuid"));
    // A reply equal to kNoUUID is stored as an empty UUID, which makes the next discovery answer
    // trigger the query again.
    player->setUuid(uuid == kNoUUID ? QString() : uuid);
}

quint16 ZVUDAP::sequenceNumber() { return state().sequence; }

void ZVUDAP::setPort(quint16 port) { state().port = port ? port : kPort; }

quint16 ZVUDAP::port() { return state().port; }

void ZVUDAP::resetForTests()
{
    ClassState& s = state();
    // Destroying the agent also cancels its timer; the next sharedUDAP() call makes a new one. The
    // port returns to kPort, not to the value from the environment.
    s.shared.reset();
    s.sequence = 0;
    s.port = kPort;
}
