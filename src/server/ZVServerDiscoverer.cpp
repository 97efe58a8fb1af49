/*
 * Finds music servers by sending a request to the broadcast address of each IPv4 network and
 * turning the replies into listed servers. call() runs one cycle and schedules the next, while
 * replies arrive separately through the socket handler and end in ZVServer::initWithURLString. The
 * broadcast address, interval, port and list of found servers are shared by the whole process; the
 * socket, timer and log budget belong to each object.
 */
#include "ZVServerDiscoverer.h"

#include "HostLookup.h"
#include "Log.h"
#include "NetworkInterfaces.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QHostInfo>

#include <algorithm>

namespace {

const QString kTimer = QStringLiteral("call");

struct ClassState {
    quint32 broadcast = 0;
    double interval = 1.0;
    quint16 port = UdpSocket::portFromEnvironment("KALVEX_DISCOVERY_PORT", ZVServerDiscoverer::kPort);
    // The pointers turn null when a server is destroyed, so readers must test each one.
    QList<QPointer<ZVServer>> discovered;  // not owned
};

ClassState& state()
{
    // Built on first use, so the environment's port is read once, at that moment.
    static ClassState s;
    return s;
}

int unconnectedDiscovered()
{
    int n = 0;
    for (const QPointer<ZVServer>& s : state().discovered) {
        if (s && !s->hasSubscription())
            ++n;
    }
    return n;
}

}  // namespace

ZVServerDiscoverer::ZVServerDiscoverer(QObject* parent) : QObject(parent)
{
    // The handler is in place before the socket opens and the first request goes out.
    sock_.setHandler([this](const UdpSocket::Datagram& d) { discoverySocketCallback(d); });
    createSocket();
    call(true);
}

// The scheduled lambda captures this, so it must not outlive the object.
ZVServerDiscoverer::~ZVServerDiscoverer() { Scheduler::instance().cancelAll(this); }

void ZVServerDiscoverer::createSocket()
{
    if (!sock_.open())
        Log::line(QStringLiteral("Discovery: cannot open a UDP socket"));
}

void ZVServerDiscoverer::call(bool /*first*/)
{
    // A socket that failed to open, or was closed by cancel(), is tried again on every cycle.
    if (!sock_.isOpen())
        createSocket();
    logBudget_ = kLogBudget;

    for (ZVServer* server : ZVServer::allServers())
        server->doWOL(false);

    ClassState& s = state();
    if (const auto networks = NetworkInterfaces::ipv4Networks(); networks && sock_.isOpen()) {
        const QByteArray bytes = DiscoveryPacket::request();
        for (const NetworkInterfaces::Ipv4Network& n : *networks) {
            const quint32 destination = n.directedBroadcast();
            const qint64 sent = sock_.send(bytes, destination, s.port);
            if (sent == bytes.size() && (destination & 0xff) == 255 && destination != 0xffffffff)
                s.broadcast = destination;
        }
    }

    ZVServer* current = ZVServer::currentServer();
    const bool connected = current && current->notificationStream() && current->notificationStream()->isConnected();
    // Without a connection the wait grows by one second per cycle up to the maximum. After a lost
    // connection it grows from kConnectedInterval, not from 1.0.
    s.interval = connected ? kConnectedInterval : std::min(s.interval + 1.0, kMaxInterval);
    Scheduler::instance().cancel(this, kTimer);
    Scheduler::instance().after(this, kTimer, s.interval, [this] { call(false); });
}

void ZVServerDiscoverer::callIfSuspended()
{
    // Restarts the cycle at once; the shared interval carries on from its last value.
    Scheduler::instance().cancel(this, kTimer);
    createSocket();
    call(true);
}

void ZVServerDiscoverer::cancel()
{
    Scheduler::instance().cancel(this, kTimer);
    sock_.close();
}

bool ZVServerDiscoverer::isRunning() const { return Scheduler::instance().isPending(const_cast<ZVServerDiscoverer*>(this), kTimer); }

void ZVServerDiscoverer::logIgnored(const QString& line)
{
    if (logBudget_ <= 0)
        return;
    --logBudget_;
    // The line that uses up the budget carries the notice; later ones are dropped until call()
    // refills it.
    Log::line(logBudget_ > 0 ? line : line + QStringLiteral(" (further ones this cycle go unlogged)"));
}

void ZVServerDiscoverer::discoverySocketCallback(const UdpSocket::Datagram& datagram)
{
    QString reason;
    const std::optional<DiscoveryPacket::Reply> reply = DiscoveryPacket::parseReply(datagram.data, &reason);
    const QString sender = HostLookup::ipv4Text(datagram.sender);
    if (!reply) {
        // A packet rejected without a reason is dropped silently.
        if (!reason.isEmpty())
            logIgnored(QStringLiteral("Discovery: reply from %1 ignored: %2").arg(sender, reason));
        return;
    }
    if (datagram.sender == 0)
        return;
    const QString url = QStringLiteral("http://%1:%2").arg(sender).arg(reply->port);
    // The limit holds back new addresses only; a server already listed gets through, so its reply
    // is still handled.
    if (!ZVServer::findServer(url) && unconnectedDiscovered() >= kMaxUnconnectedServers) {
        logIgnored(QStringLiteral("Discovery: reply from %1 ignored: %2 servers found have not connected yet")
                       .arg(sender)
                       .arg(kMaxUnconnectedServers));
        return;
    }
    ZVServer* server = ZVServer::initWithURLString(url, reply->name);
    ClassState& s = state();
    // Clears out destroyed servers before adding, and the contains test keeps a server that
    // replies every cycle from being listed twice.
    s.discovered.removeIf([](const QPointer<ZVServer>& p) { return p.isNull(); });
    if (server && !s.discovered.contains(server))
        s.discovered.append(server);
}

bool ZVServerDiscoverer::isOnSubnet(const QUrl& url)
{
    const quint32 broadcast = state().broadcast;
    // Until a cycle has stored a broadcast address, every host counts as off the subnet, even a
    // .local one.
    if (!broadcast)
        return false;
    const QString host = url.host();
    if (host.endsWith(QLatin1String(".local"), Qt::CaseInsensitive))
        return true;
    const quint32 address = HostLookup::parseIPv4(host);
    if (!address)
        return false;
    return (address & broadcast) == address;
}

quint32 ZVServerDiscoverer::localBroadcastAddress() { return state().broadcast; }

double ZVServerDiscoverer::interval() { return state().interval; }

QString ZVServerDiscoverer::localIPAddress()
{
    // The lookup blocks the calling thread. The cut at 248 leaves at most 254 characters with the
    // suffix.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName().left(248) + QStringLiteral(".local"));
    for (const QHostAddress& a : info.addresses()) {
        bool ipv4 = false;
        const quint32 address = a.toIPv4Address(&ipv4);
        if (ipv4)
            return HostLookup::ipv4Text(address);
    }
    Log::line(QStringLiteral("resolv %1").arg(info.errorString()));
    return QString();
}

void ZVServerDiscoverer::setPort(quint16 port) { state().port = port ? port : kPort; }

quint16 ZVServerDiscoverer::port() { return state().port; }

void ZVServerDiscoverer::resetForTests()
{
    ClassState& s = state();
    s.broadcast = 0;
    s.interval = 1.0;
    // Goes back to the built-in port, not to one taken from the environment.
    s.port = kPort;
    s.discovered.clear();
}
