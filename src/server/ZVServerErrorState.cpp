// ZVServer's class-wide connection error state and its server events.
#include "ZVServer.h"

#include "HostLookup.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "ServerEvents.h"

#include <QPointer>

namespace {

// One value for the whole class, not one per server: the reference lets setErrorState write what
// errorState reads. It starts at 0, the code for "No Error".
int& state()
{
    static int s = 0;
    return s;
}

using Operation = void (ServerAnnounce::*)(const Notification&);

// Takes exactly one event bit; a combination matches no case and gives nullptr.
// registerServerAnnounce calls through the result without testing it, so a bit added to
// ServerEvent::all needs its case here as well.
Operation operationFor(uint32_t bit)
{
    switch (bit) {
    case ServerEvent::PlayersCheckNumber:
        return &ServerAnnounce::notifyPlayersCheckNumber;
    case ServerEvent::CurrentServerChanged:
        return &ServerAnnounce::notifyServerChange;
    case ServerEvent::ServerAdded:
        return &ServerAnnounce::notifyServerAdded;
    case ServerEvent::ServerRemoved:
        return &ServerAnnounce::notifyServerRemoved;
    case ServerEvent::ServerInvalidCache:
        return &ServerAnnounce::notifyCacheInvalidated;
    case ServerEvent::ServerNameChanged:
        return &ServerAnnounce::notifyServerNameChanged;
    case ServerEvent::ErrorState:
        return &ServerAnnounce::notifyServerErrorChanged;
    case ServerEvent::ServerStreamConnected:
        return &ServerAnnounce::notifyServerStreamConnected;
    default:
        return nullptr;
    }
}

}  // namespace

// --- Connection error state ----------------------------------------------------------------

int ZVServer::errorState() { return state(); }

// Only stores the code. Nobody hears of it until launchNotifications is called with the ErrorState
// bit, which sends the value held at that moment.
void ZVServer::setErrorState(int s) { state() = s; }

// A code without a text gives a null QString. evaluateConnectionError picks among 1, 3, 4 and 5;
// the codes 2 and 6 have texts here but are not chosen there.
QString ZVServer::errorMessage(int s)
{
    switch (s) {
    case 0:
        return QStringLiteral("No Error");
    case 1:
        return QStringLiteral("Cannot Connect To Server.\nPlease check server availability or see help for Server setup information");
    case 2:
        return QStringLiteral("No network connection.\nPlease enable Wi-Fi or internet connection");
    case 3:
        return QStringLiteral("No Server connected.\nYou may need to enable Wi-Fi to find local servers or configure a remote server");
    case 4:
        return QStringLiteral("No Server connected.\nYou are on a local network, if you configured an internet server, you need to activate an internet connection");
    case 5:
        return QStringLiteral("Cannot connect to server.\nIf you configured an internet server, please enable internet connection");
    case 6:
        return QStringLiteral("Error communicating with server\nPlease check server availability or see help for Server setup information");
    default:
        return QString();
    }
}

// Chooses the code from two questions: is there a current server, and what does the network offer?
// With no current server and local Wi-Fi the result is 4, without Wi-Fi 3. It never goes back to 0
// and posts nothing.
void ZVServer::evaluateConnectionError()
{
    const Reachability::NetworkStatus network = Reachability::networkStatus();
    if (ZVServer* current = currentServer()) {
        // Either sign is enough for code 1: an unreachable server with internet at hand still
        // gives 1, and only an unreachable server without internet gives 5.
        if (current->isReachable() || network.internet)
            setErrorState(1);
        else
            setErrorState(5);
        return;
    }
    setErrorState(network.localWiFi ? 4 : 3);
}

// --- Server events ---------------------------------------------------------------------------

void ZVServer::registerServerAnnounce(QObject* target, ServerAnnounce* announce, uint32_t events)
{
    if (!target || !announce)
        return;
    for (const uint32_t bit : ServerEvent::all) {
        if (!(events & bit))
            continue;
        const Operation op = operationFor(bit);
        // The guard watches the target, while announce stays a plain pointer. So announce must
        // live at least as long as the target, or be unregistered before it goes.
        QPointer<QObject> alive(target);
        NotificationCenter::defaultCenter().addObserver(target, ServerEvent::notificationName(bit), nullptr,
                                                        [alive, announce, op](const Notification& n) {
                                                            if (alive)
                                                                (announce->*op)(n);
                                                        });
    }
}

// Goes by the target alone, without event names, so a target cannot give up some of its events
// here and keep others.
void ZVServer::unregisterNotifiersForTarget(const QObject* target)
{
    if (target)
        NotificationCenter::defaultCenter().removeObserver(target);
}

void ZVServer::launchNotifications(uint32_t mask)
{
    // The table, not the value of the bits, sets the order of the posts: ServerAdded together with
    // PlayersCheckNumber posts the new server first. CurrentServerChanged and ErrorState are left
    // out, as they carry data that only the other overload gets.
    static constexpr uint32_t order[] = {ServerEvent::ServerAdded,         ServerEvent::ServerRemoved,
                                         ServerEvent::ServerInvalidCache,  ServerEvent::ServerNameChanged,
                                         ServerEvent::ServerStreamConnected, ServerEvent::PlayersCheckNumber};
    for (const uint32_t bit : order) {
        if (mask & bit)
            NotificationCenter::defaultCenter().post(ServerEvent::notificationName(bit), this);
    }
}

// Serves just CurrentServerChanged and ErrorState and ignores other bits. With both set, the
// change of server is posted before the error state.
void ZVServer::launchNotifications(uint32_t mask, ZVServer* oldServer, ZVServer* newServer)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (mask & ServerEvent::CurrentServerChanged) {
        Notification n;
        n.name = ServerEvent::notificationName(ServerEvent::CurrentServerChanged);
        // The sender is the server being left, which may be null; handlers must not count on an
        // object.
        n.object = oldServer;
        n.userInfo = Dict();
        // The entries end at the first one missing: no old server, no entries at all.
        if (oldServer) {
            n.objects.insert(QStringLiteral("oldServer"), oldServer);
            if (newServer) {
                n.objects.insert(QStringLiteral("newServer"), newServer);
                n.userInfo.insert(QStringLiteral("notificationName"), n.name);
            }
        }
        center.post(n);
    }
    if (mask & ServerEvent::ErrorState) {
        const QString name = ServerEvent::notificationName(ServerEvent::ErrorState);
        // errorState() is read here, at posting time, so setErrorState or evaluateConnectionError
        // has to run first for the handlers to get the new code.
        center.post(name, oldServer,
                    Dict{{QStringLiteral("errorState"), errorState()}, {QStringLiteral("notificationName"), name}});
    }
}

void ZVServer::_launchNotificationsDelayed(const Dict& info)
{
    // The name travels inside the info itself, under the same key that launchNotifications writes,
    // and the whole info is passed on with the post.
    const QString name = info.isNull() ? QString() : info.value(QStringLiteral("notificationName")).toString();
    if (name.isEmpty()) {
        Log::line(QStringLiteral("Server notification without a name ignored"));
        return;
    }
    NotificationCenter::defaultCenter().post(name, this, info);
}
