/*
 * Keeps the process-wide list of servers and the choice of the current one. An address is reduced
 * to scheme, host and port and looked up in the list; only an unknown one becomes a new server,
 * which gets a notification stream and is announced. Requests leave through the installed
 * ServerRequests or, without one, through ZVRequestRoad, and Comet calls need a subscribed stream.
 * The row methods map a flat table to servers and players and back. List lookups and changes of
 * the current server go through onMainThread(), while the hooks touch the registry directly.
 */
#include "ZVServer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "ArpTable.h"
#include "DictionaryZorvo.h"
#include "HostLookup.h"
#include "Log.h"
#include "MainThread.h"
#include "MacAddress.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSyncedPlaylist.h"
#include "ZVRequestRoad.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <type_traits>

namespace {

// Only servers is owning. requests and localPlayer are borrowed, so whoever installs them must
// keep them alive or install null first; current turns null by itself when its server is deleted.
struct Registry {
    QList<ZVServer*> servers;  // owned; a listed server lives for the process
    QPointer<ZVServer> current;
    ServerRequests* requests = nullptr;
    ZVServer::PlayerModel players;
    LocalPlayerAccess* localPlayer = nullptr;
    bool wantsLocalPlayer = false;
    std::function<QObject*(ZVServer*)> configMenuFactory;
};

Registry& registry()
{
    static Registry* r = new Registry();  // lives for the process
    return *r;
}

// "http://" + the authority, up to the first "/", "?" or "#" after it.
QString withScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) ? text : QStringLiteral("http://") + text;
}

qsizetype authorityEnd(const QString& s)
{
    for (qsizetype i = 7; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'/' || c == u'?' || c == u'#')
            return i;
    }
    return s.size();
}

// The user and password an address carries before its host, if any.
std::optional<Credential> credentialInAddress(const QString& text)
{
    const QString s = withScheme(text);
    const QString authority = s.mid(7, authorityEnd(s) - 7);
    // The last "@" ends the user part and the first ":" inside it ends the user name, so
    // "bob:a:b@box" gives user "bob" and password "a:b".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    const QString userInfo = authority.left(at);
    const qsizetype colon = userInfo.indexOf(u':');
    // Decoding comes after the split, so an encoded "%3A" or "%40" stays inside its part instead
    // of acting as a separator. Without a colon the whole part is the user and the password keeps
    // its default.
    Credential c;
    c.user = QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8());
    if (colon >= 0)
        c.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
    return c;
}

QString reduceIdentity(QString s)
{
    if (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    if (s.size() > 5 && s.endsWith(QLatin1String(":9000")))
        s.chop(5);
    return s;
}

// Every row and path method filters its selection through here, so a path's server position counts
// only the servers left after null entries, and usually the current server, are dropped.
QList<ZVServer*> counted(const QList<ZVServer*>& selection, bool withCurrentServer)
{
    QList<ZVServer*> out;
    ZVServer* current = ZVServer::currentServer();
    for (ZVServer* s : selection) {
        if (s && (s != current || withCurrentServer))
            out.append(s);
    }
    return out;
}

// A server with n players takes n + 2 rows: its own, one per player and a closing row. A server
// without players takes just one. indexPath4Row() uses the same sizes, and the two must stay in
// step.
int blockRows(const ZVServer* server)
{
    const int n = int(ZVServer::playersForServer(server).size());
    return n > 0 ? n + 2 : 1;
}

}  // namespace

// --- Construction and lookup -------------------------------------------------------

ZVServer::ZVServer(const QUrl& baseURL) : QObject(nullptr), baseURL_(baseURL), url_(baseURL.resolved(QUrl(QStringLiteral("jsonrpc.js")))) {}

ZVServer::~ZVServer()
{
    // Requests aimed at this server are cancelled first, while it is still whole. The stream is
    // then disconnected and destroyed before the server leaves the list.
    requests()->cancelRequestsFor(this);
    if (notificationStream_)
        notificationStream_->disconnect(true);
    notificationStream_.reset();
    Registry& reg = registry();
    reg.servers.removeAll(this);
}

QString ZVServer::normalizeURL(const QString& url)
{
    QString s = withScheme(url);
    // A user and password, a path, a query: none is part of a server's identity.
    s.truncate(authorityEnd(s));
    const qsizetype at = s.lastIndexOf(u'@');
    if (at >= 7)
        s.remove(7, at - 7 + 1);
    while (s.endsWith(u'/'))
        s.chop(1);
    // Without a port the last colon is the scheme's, so the tail starts with "//", fails the digit
    // test and gets ":9000" added. A bare trailing colon only needs the number, and a tail of one
    // to five digits is kept as the port.
    const qsizetype colon = s.lastIndexOf(u':');
    if (colon == s.size() - 1)
        return s + QStringLiteral("9000");
    const QString tail = s.mid(colon + 1);
    bool digits = !tail.isEmpty() && tail.size() < 6;
    for (const QChar c : tail)
        digits = digits && c >= u'0' && c <= u'9';
    return digits ? s : s + QStringLiteral(":9000");
}

ZVServer* ZVServer::findServer(const QString& url)
{
    const QString candidate = reduceIdentity(url);
    const QString withHttp = withScheme(candidate);
    return onMainThread([&]() -> ZVServer* {
        for (ZVServer* s : registry().servers) {
            const QString id = reduceIdentity(s->urlIdentity());
            if (id == candidate || id == withHttp)
                return s;
        }
        return nullptr;
    });
}

// Compares the name that was set, not what name() falls back to, so a server shown under its host
// name is not found by it. The first match in the list wins.
ZVServer* ZVServer::findServerByName(const QString& name)
{
    return onMainThread([&]() -> ZVServer* {
        for (ZVServer* s : registry().servers) {
            if (s->name_ == name)
                return s;
        }
        return nullptr;
    });
}

ZVServer* ZVServer::findServerByIP(const QString& dottedIPv4)
{
    const quint32 address = HostLookup::parseIPv4(dottedIPv4);
    // 0 stands for an unknown address here; letting it through would match servers whose own
    // address is still 0, as clearIP() leaves it.
    if (address == 0)
        return nullptr;
    return onMainThread([&]() -> ZVServer* {
        for (ZVServer* s : registry().servers) {
            if (s->ip() == address)
                return s;
        }
        return nullptr;
    });
}

// Answers the one listed server for an address, creating it if needed. Search and creation share
// one main-thread block, so two threads asking for the same address cannot both add it.
ZVServer* ZVServer::initWithURLString(const QString& url, const QString& name)
{
    const QString normalized = normalizeURL(url);
    const std::optional<Credential> credential = credentialInAddress(url);
    return onMainThread([&]() -> ZVServer* {
        ZVServer* server = findServer(normalized);
        if (!server) {
            server = new ZVServer(QUrl(normalized));
            // Set before initOnMainThread(), so the credential is in place when the stream is made
            // and the server is announced.
            if (credential)
                server->setURLCredential(credential);
            server->initOnMainThread();
        } else if (credential) {
            // A known server takes over the newly given credential; an address without one leaves
            // the old credential alone.
            server->setURLCredential(credential);
        }
        if (credential) {
            ProtectionSpace space;
            space.host = server->url().host();
            space.port = quint16(server->url().port(9000));
            space.realm = QStringLiteral("SqueezeCenter");
            CredentialStore::shared().setDefaultCredential(*credential, space);
        }
        server->finalizeInitOnMainThread(name);
        return server;
    });
}

// The caller owns this server. It never enters the list, gets no stream here and is not announced,
// though its address is normalized, so isEqual() can match it with a listed server.
std::unique_ptr<ZVServer> ZVServer::dummyServer(const QString& url)
{
    return std::unique_ptr<ZVServer>(new ZVServer(QUrl(normalizeURL(url))));
}

// Must run on the main thread, as it changes the registry without hopping there itself.
void ZVServer::initOnMainThread()
{
    followLocalPlayerEvents();
    registry().servers.append(this);
    hasSubscription_ = false;
    notificationStream_ = std::make_unique<ZVNotificationStream>(this);
    // The answer is ready by the time the reachability of the server is asked.
    HostLookup::lookup(url_.host(), this, [](const HostLookup::Answer&) {});
    // Sent last of the set-up steps, so a listener already finds the server in allServers() and
    // with its stream in place.
    launchNotifications(ServerEvent::ServerAdded);
    Scheduler::instance().after(this, QStringLiteral("resetSeenBefore"), 120.0, [this] { seenBefore_ = true; });
}

// Runs for newly made and already known servers alike, so repeating an address can still rename
// its server or make it current.
void ZVServer::finalizeInitOnMainThread(const QString& name)
{
    // An empty name keeps the present one. A name equal to the one shown is skipped too, even if
    // that is only the host name, so name_ then stays empty.
    if (!name.isEmpty() && name != this->name())
        setName(name);
    loadConfigData();

    ZVServer* current = currentServer();
    const QString remembered = AppDelegate::shared().getAppStateForKey(AppStateKey::serverName).toString();
    const int state = notificationStream_ ? notificationStream_->sState() : ZVNotificationStream::NotStarted;
    // A missing stream counts as NotStarted. Together with Opened and WaitingToReconnect, these
    // are the states in which the remembered server may take over.
    const bool opening = state == ZVNotificationStream::NotStarted || state == ZVNotificationStream::WaitingToReconnect ||
                         state == ZVNotificationStream::Opened;
    // The server remembered by name displaces another current one, unless that one already bears
    // the same name. With "Attic" remembered and "Cellar" current, a new "Attic" takes over; any
    // other server becomes current only when there is none.
    if (current != this && hasName() && name_ == remembered && opening && (!current || current->name() != remembered))
        setCurrentServer(this);
    else if (!current)
        setCurrentServer(this);
}

// Reachability is asked before the list is touched, so an unreachable address adds no server. The
// synchronous flag does not change how this runs; it only decides the manual configuration mark.
ZVServer* ZVServer::reachableServer(const QString& url, const QString& name, bool synchronous)
{
    if (!urlReachable(url))
        return nullptr;
    ZVServer* server = initWithURLString(url, name);
    onMainThread([&] { server->setManualServerConfig(!synchronous); });
    return server;
}

QString ZVServer::reachabilityHost(const QString& url)
{
    QString s = url.toLower();
    if (s.startsWith(QLatin1String("http://")))
        s.remove(0, 7);
    const qsizetype at = s.lastIndexOf(u'@');
    if (at >= 0)
        s.remove(0, at + 1);
    const qsizetype colon = s.indexOf(u':');
    if (colon >= 0)
        s.truncate(colon);
    // Without a port the path would stay on the host.
    const qsizetype slash = s.indexOf(u'/');
    if (slash >= 0)
        s.truncate(slash);
    return s;
}

bool ZVServer::urlReachable(const QString& url) { return Reachability::isHostReachable(reachabilityHost(url)); }

bool ZVServer::isReachable() const { return urlReachable(urlIdentity()); }

QString ZVServer::host() const { return url_.host(); }

QUrl ZVServer::cometURL() const { return baseURL_.resolved(QUrl(QStringLiteral("cometd"))); }

// Compares addresses, not objects, so two separate servers for the same address are equal.
bool ZVServer::isEqual(const ZVServer* other) const { return other && urlIdentity() == other->urlIdentity(); }

// --- Names and addresses --------------------------------------------------------------

QString ZVServer::name() const
{
    if (!name_.isEmpty())
        return name_;
    if (!configuredName_.isEmpty())
        return configuredName_;
    return url_.host();
}

// A set name replaces any configured one. The event depends on the name shown before and after:
// naming a server on host "box" "box" stores the name but announces nothing.
void ZVServer::setName(const QString& name)
{
    if (name == name_)
        return;
    const QString shown = this->name();
    name_ = name;
    configuredName_.clear();
    if (this->name() != shown)
        launchNotifications(ServerEvent::ServerNameChanged);
}

// A name that was set hides the configured one, so the configured name is stored but causes no
// event in that case.
void ZVServer::setConfiguredName(const QString& name)
{
    const QString shown = this->name();
    configuredName_ = name;
    if (name != shown && !hasName())
        launchNotifications(ServerEvent::ServerNameChanged);
}

void ZVServer::lookUpIP()
{
    if (ipLookedUp_)
        return;
    // Never waits: a name not answered yet leaves the address empty until
    // its answer comes back.
    if (const std::optional<HostLookup::Answer> known = HostLookup::known(url_.host())) {
        setIp(known->ipv4);
        return;
    }
    // The flag is checked again when the answer arrives, so an address set in the meantime is not
    // overwritten by the late lookup.
    HostLookup::lookup(url_.host(), this, [this](const HostLookup::Answer& answer) {
        if (!ipLookedUp_)
            setIp(answer.ipv4);
    });
}

QString ZVServer::IP()
{
    lookUpIP();
    return IPText_;
}

quint32 ZVServer::ip()
{
    lookUpIP();
    return ip_;
}

void ZVServer::clearIP()
{
    ip_ = 0;
    IPText_.clear();
    ipLookedUp_ = false;
}

void ZVServer::setIP(const QString& dotted) { setIp(HostLookup::parseIPv4(dotted)); }

// Also marks the address as looked up when it is 0, so lookUpIP() asks nothing more until
// clearIP() resets the flag.
void ZVServer::setIp(quint32 address)
{
    ip_ = address;
    IPText_ = HostLookup::ipv4Text(address);
    ipLookedUp_ = true;
}

// Needs the IPv4 address first, so it may start a host lookup through ip(). Only a six-byte result
// is stored and marks the search as done.
void ZVServer::lookUpMAC()
{
    if (macLookedUp_)
        return;
    const quint32 address = ip();
    const QByteArray hw = ArpTable::hardwareAddressFor(address);
    if (hw.size() != 6)
        return;  // not learned yet: asked again next time
    Log::line(QStringLiteral("sin_addr: %1").arg(HostLookup::ipv4Text(address)));
    setMac(hw);
    Log::line(QStringLiteral("MAC: %1").arg(MACText_));
}

QString ZVServer::MAC()
{
    lookUpMAC();
    return MACText_;
}

QByteArray ZVServer::mac()
{
    lookUpMAC();
    return mac_;
}

void ZVServer::setMac(const QByteArray& bytes)
{
    if (bytes.size() != 6)
        return;
    mac_ = bytes;
    MACText_ = MacAddress::toText(bytes);
    macLookedUp_ = true;
}

// Compares in the normal text form, so the same address written in another accepted style changes
// nothing. Text that does not parse is ignored.
void ZVServer::setMAC(const QString& text)
{
    const QByteArray bytes = MacAddress::parse(text);
    if (bytes.isEmpty() || MacAddress::toText(bytes) == MACText_)
        return;
    setMac(bytes);
}

// --- The list and the current server ---------------------------------------------------

QList<ZVServer*> ZVServer::allServers()
{
    return onMainThread([] { return registry().servers; });
}

ZVServer* ZVServer::currentServer()
{
    return onMainThread([]() -> ZVServer* { return registry().current.data(); });
}

// Choosing the server that is already current does nothing: no stream is rebuilt and no event goes
// out.
void ZVServer::setCurrentServer(ZVServer* server)
{
    onMainThread([server] {
        Registry& reg = registry();
        ZVServer* old = reg.current.data();
        if (old == server)
            return;
        // Switched before the streams and the event below, so code they reach already gets the new
        // server from currentServer().
        reg.current = server;
        // The player and menu subscriptions belong to the current server only.
        if (old && old->notificationStream_)
            old->notificationStream_->createStream(false);
        // Forced, so the local player is cut off even while playing. This also clears
        // wantsLocalPlayer, which is why that flag is set again only at the end.
        closeAudioStream(true);
        if (server) {
            if (server->notificationStream_) {
                server->notificationStream_->createStream(false);
            } else {
                server->hasSubscription_ = false;
                server->notificationStream_ = std::make_unique<ZVNotificationStream>(server);
            }
        }
        launchNotifications(ServerEvent::CurrentServerChanged, old, server);
        reg.wantsLocalPlayer = server != nullptr;
    });
}

void ZVServer::connectAllServers()
{
    onMainThread([] {
        for (ZVServer* s : registry().servers) {
            if (ZVNotificationStream* stream = s->notificationStream())
                stream->createStream(stream->isConnected());
        }
    });
}

// The audio stream is closed without force, so a local player that is still playing keeps its
// connection.
void ZVServer::disconnectAllServers(bool cancelReconnects)
{
    onMainThread([cancelReconnects] {
        for (ZVServer* s : registry().servers) {
            if (ZVNotificationStream* stream = s->notificationStream())
                stream->disconnect(cancelReconnects);
        }
        closeAudioStream(false);
    });
}

// Leaves the audio stream alone. With no current server, every listed one is disconnected.
void ZVServer::disconnectNonCurrentServers(bool cancelReconnects)
{
    onMainThread([cancelReconnects] {
        ZVServer* current = registry().current.data();
        for (ZVServer* s : registry().servers) {
            if (s == current)
                continue;
            if (ZVNotificationStream* stream = s->notificationStream())
                stream->disconnect(cancelReconnects);
        }
    });
}

// Replacing a stream destroys the former one without calling disconnect() on it here.
void ZVServer::setNotificationStream(std::unique_ptr<ZVNotificationStream> stream) { notificationStream_ = std::move(stream); }

// --- Requests -----------------------------------------------------------------------------

bool ZVServer::streamIsSubscribed() const
{
    return notificationStream_ && notificationStream_->sState() == ZVNotificationStream::Subscribed;
}

// The common gate for Comet commands, subscriptions and unsubscriptions. Before the stream is
// subscribed the call is dropped, not queued, and -1 tells the caller to try again later.
int ZVServer::sendCometCall(const CometCall& call)
{
    if (!streamIsSubscribed())
        return -1;
    return requests()->sendComet(*this, call);
}

int ZVServer::requestCometCMD(const Value& fragment, ZVPlayer* player, QObject* target, const MessageAction& action,
                              const FeedbackAction& feedback, const ErrorAction& error)
{
    return sendCometCall({CometCall::Request, fragment, QString(), player, target, action, feedback, error});
}

int ZVServer::requestCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target,
                                       const MessageAction& action, const FeedbackAction& feedback, const ErrorAction& error)
{
    return sendCometCall({CometCall::Subscribe, fragment, channel, player, target, action, feedback, error});
}

int ZVServer::requestCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target,
                                       const MessageAction& action, const ErrorAction& error)
{
    return requestCometSubscription(fragment, channel, player, target, action, FeedbackAction(), error);
}

int ZVServer::unsubscribeCometSubscription(const Value& fragment, const QString& channel, ZVPlayer* player, QObject* target)
{
    // The call carries no target: its notifiers come off here, once the message is out.
    const int id = sendCometCall({CometCall::Unsubscribe, fragment, channel, player, nullptr, {}, {}, {}});
    // Without a positive id the message did not go out, so the notifiers stay and the target keeps
    // hearing the channel.
    if (id > 0 && notificationStream_)
        notificationStream_->removeNotifiersForTarget(target, responseChannel(channel, player));
    return id;
}

void ZVServer::requestCMD(const Value& fragment, ZVPlayer* player, QObject* target, const ResultAction& action,
                          const ErrorAction& error)
{
    requests()->sendJSONRPC(*this, fragment, player, target, action, error);
}

// With clientId_ "ab12", channel "/status" and player ID "p1" this gives "/ab12/status/p1". No
// slash is put between client and channel, so the channel has to bring its own. Unsubscribing
// rebuilds this text to find its notifiers.
QString ZVServer::responseChannel(const QString& channel, ZVPlayer* player) const
{
    if (player)
        return QStringLiteral("/%1%2/%3").arg(clientId_, channel, playerID(player));
    return QStringLiteral("/%1%2").arg(clientId_, channel);
}

// --- Player-management rows ---------------------------------------------------------------

int ZVServer::rows() { return rowsInSelection(allServers(), false); }
IndexPath ZVServer::indexPath4Row(int row) { return indexPath4Row(row, allServers(), false); }
ZVServer* ZVServer::server4IndexPath(const IndexPath& path) { return server4IndexPath(path, allServers(), false); }
ZVPlayer* ZVServer::player4IndexPath(const IndexPath& path) { return player4IndexPath(path, allServers(), false); }
int ZVServer::row4IndexPath(const IndexPath& path) { return row4IndexPath(path, allServers(), false); }

// With server A holding two players and server B none, this gives 4 + 1 + 1 = 6 rows. An empty
// selection still has one row.
int ZVServer::rowsInSelection(const QList<ZVServer*>& selection, bool withCurrentServer)
{
    int rows = 1;  // the last row belongs to no server
    for (ZVServer* s : counted(selection, withCurrentServer))
        rows += blockRows(s);
    return rows;
}

// Walks the blocks, taking each one's size off row until row falls inside one. With A holding two
// players and B none, row 2 is A's LastPlayer with index 1, row 3 its LastRow, row 4 is B, and row
// 5 lies after the last block. No selection gives an empty path, unlike an empty list.
IndexPath ZVServer::indexPath4Row(int row, const std::optional<QList<ZVServer*>>& selection, bool withCurrentServer)
{
    if (!selection)
        return IndexPath();
    const QList<ZVServer*> servers = counted(*selection, withCurrentServer);
    for (int s = 0; s < servers.size(); ++s) {
        const int n = int(playersForServer(servers[s]).size());
        const int size = n > 0 ? n + 2 : 1;
        if (row >= size) {
            row -= size;
            continue;
        }
        if (n == 0)
            return {s, RowKind::ServerWithoutPlayers};
        if (row == 0)
            return {s, RowKind::ServerWithPlayers};
        if (row <= n) {
            const int k = row - 1;
            return {s, k == n - 1 ? RowKind::LastPlayer : RowKind::Player, k};
        }
        return {s, RowKind::LastRow};
    }
    return {RowKind::AfterLastBlock, 0};
}

// Use the same selection and flag that built the path, since its position counts only the filtered
// servers. A position out of range, as after the list has shrunk, gives null.
ZVServer* ZVServer::server4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer)
{
    if (path.size() < 2)
        return nullptr;
    const QList<ZVServer*> servers = counted(selection, withCurrentServer);
    const int s = path[0];
    return s >= 0 && s < servers.size() ? servers[s] : nullptr;
}

// Only paths with a third part name a player. That part is an index into the server's present
// player list and is checked against it, because players may have gone since.
ZVPlayer* ZVServer::player4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer)
{
    if (path.size() < 3)
        return nullptr;
    ZVServer* server = server4IndexPath(path, selection, withCurrentServer);
    if (!server)
        return nullptr;
    const QList<ZVPlayer*> players = playersForServer(server);
    const int k = path[2];
    return k >= 0 && k < players.size() ? players[k] : nullptr;
}

// The way back from indexPath4Row(): with A holding two players, a path to A's player 1 gives 0 +
// 1 + 1 = 2, the extra 1 being A's own row. A two-part path gives the first row of its block,
// whatever its kind.
int ZVServer::row4IndexPath(const IndexPath& path, const QList<ZVServer*>& selection, bool withCurrentServer)
{
    if (path.isEmpty())
        return 0;
    const QList<ZVServer*> servers = counted(selection, withCurrentServer);
    int row = 0;
    for (int s = 0; s < path[0] && s < servers.size(); ++s)
        row += blockRows(servers[s]);
    if (path.size() >= 3)
        row += path[2] + 1;
    return row;
}

// The position counts the whole list, current server included, so resolve it with
// withCurrentServer set to true; the short row methods leave that server out. A server not in the
// list gets -1.
IndexPath ZVServer::indexPath() const
{
    const int position = int(allServers().indexOf(const_cast<ZVServer*>(this)));
    const bool players = !playersForServer(this).isEmpty();
    return {position, players ? RowKind::ServerWithPlayers : RowKind::ServerWithoutPlayers};
}

// The third part is the index of the first or last player, such as 0 or 2 for three players, while
// the kind stays that of the server. row4IndexPath() reads only the index, so it still lands on
// the player's row.
IndexPath ZVServer::indexPath4PlayerPos(bool lastPlayer) const
{
    const int position = int(allServers().indexOf(const_cast<ZVServer*>(this)));
    const int n = int(playersForServer(this).size());
    if (n == 0)
        return {position, RowKind::ServerWithoutPlayers};
    return {position, RowKind::ServerWithPlayers, lastPlayer ? n - 1 : 0};
}

// --- What the kinds of server answer ---------------------------------------------------

QStringList ZVServer::menuItemIgnoreList() const
{
    return {QStringLiteral("myMusic"),         QStringLiteral("radios"),
            QStringLiteral("music_services"),  QStringLiteral("playerpower"),
            QStringLiteral("settingsRepeat"),  QStringLiteral("settingsShuffle"),
            QStringLiteral("settingsSync"),    QStringLiteral("settingsAlbumSettings"),
            QStringLiteral("settingsPlaylistMode"), QStringLiteral("settingsPlayerNameChange")};
}

// Any menu id other than these three gives 0.
int ZVServer::menuItemReplaceZOrvo(const QString& menuId) const
{
    if (menuId == QLatin1String("myMusicNewMusic"))
        return 32;
    if (menuId == QLatin1String("podcast"))
        return 256;
    if (menuId == QLatin1String("myMusicMusicFolder"))
        return 64;
    return 0;
}

void ZVServer::updateNodeforZorvo(Dict menuItem) const
{
    if (menuItem.isNull())
        return;
    const QString id = stringForKey(menuItem, QStringLiteral("id"));
    const QString text = QStringLiteral("text");
    if (id == QLatin1String("music_stores"))
        menuItem.insert(text, QCoreApplication::translate("ZVServer", "Stores"));
    else if (id == QLatin1String("opmlappgallery"))
        menuItem.insert(text, AppDelegate::shared().globalDictString(QStringLiteral("APP_GUIDE"), QStringLiteral("App Gallery")));
    else if (id == QLatin1String("opmlmyapps"))
        menuItem.insert(text, QCoreApplication::translate("ZVServer", "My Apps"));
}

// The factory is asked on every call and nothing is kept here; without a factory the answer is
// null.
QObject* ZVServer::activeConfigMenu()
{
    const auto& factory = registry().configMenuFactory;
    return factory ? factory(this) : nullptr;
}

void ZVServer::updateServerCometCallback(const Dict& message)
{
    updateServerCallback(dictionaryForKey(message, QStringLiteral("data")));
}

// --- Present, though nothing calls them ------------------------------------------------------

List ZVServer::serversInfo()
{
    List out;
    for (ZVServer* s : allServers())
        out.append(Dict{{QStringLiteral("url"), s->url().toString()}, {QStringLiteral("name"), s->name()}});
    return out;
}

// Stores a value under the server's address and then the key. A null value is ignored, so this
// cannot be used to delete an entry.
void ZVServer::setServerData(const Value& data, const ZVServer* server, const QString& key)
{
    if (!server || key.isEmpty() || data.isNull())
        return;
    AppDelegate& app = AppDelegate::shared();
    Dict all = app.getAppStateForKey(AppStateKey::serverdata).toDict();
    // Each missing level is put into its parent before it is filled, and nothing is written back
    // afterwards. This relies on copies of a Dict sharing their contents.
    if (all.isNull()) {
        all = Dict();
        app.addAppState(all, AppStateKey::serverdata);
    }
    Dict perServer = all.value(server->urlIdentity()).toDict();
    if (perServer.isNull()) {
        perServer = Dict();
        all.insert(server->urlIdentity(), perServer);
    }
    if (perServer.value(key) == data)
        return;
    perServer.insert(key, data);
}

Value ZVServer::getServerDataForServer(const ZVServer* server, const QString& key)
{
    if (!server)
        return Value();
    const Dict all = AppDelegate::shared().getAppStateForKey(AppStateKey::serverdata).toDict();
    return all.isNull() ? Value() : all.value(server->urlIdentity()).toDict().value(key);
}

// --- Hooks -----------------------------------------------------------------------------------

void ZVServer::setRequests(ServerRequests* requests) { registry().requests = requests; }
// Installing null brings back the built-in road, so callers always get a usable object.
ServerRequests* ZVServer::requests()
{
    ServerRequests* installed = registry().requests;
    return installed ? installed : &ZVRequestRoad::shared();
}
void ZVServer::setPlayerModel(PlayerModel model) { registry().players = std::move(model); }

// An installed hook replaces the player class's own list completely; the row methods all count
// players through here.
QList<ZVPlayer*> ZVServer::playersForServer(const ZVServer* server)
{
    const auto& fn = registry().players.playersForServer;
    return fn ? fn(server) : ZVPlayer::playersForServer(server);
}

QString ZVServer::playerID(const ZVPlayer* player)
{
    const auto& fn = registry().players.playerID;
    if (!player)
        return QString();
    return fn ? fn(player) : player->playerID();
}

void ZVServer::setLocalPlayer(LocalPlayerAccess* player) { registry().localPlayer = player; }

LocalPlayerAccess* ZVServer::localPlayer() { return registry().localPlayer; }

// Force also withdraws the wish for a local player, even when none is installed. Without force,
// only a player that is not playing is disconnected.
void ZVServer::closeAudioStream(bool force)
{
    Registry& reg = registry();
    if (force)
        reg.wantsLocalPlayer = false;
    if (!reg.localPlayer)
        return;
    if (force || !reg.localPlayer->isPlaying())
        reg.localPlayer->disconnect();
}

bool ZVServer::wantsLocalPlayer() { return registry().wantsLocalPlayer; }
void ZVServer::setWantsLocalPlayer(bool wanted) { registry().wantsLocalPlayer = wanted; }
void ZVServer::setConfigMenuFactory(std::function<QObject*(ZVServer*)> factory) { registry().configMenuFactory = std::move(factory); }

void ZVServer::resetForTests()
{
    // The players and their groups go first: they still talk to their servers' streams.
    ZVSyncedPlaylist::resetForTests();
    ZVPlayer::resetForTests();
    Registry& reg = registry();
    reg.current = nullptr;
    const QList<ZVServer*> servers = reg.servers;
    // Emptied before the servers are deleted, so none of the destructors leaves a half-deleted
    // server visible in the list. The copy above keeps the pointers to delete.
    reg.servers.clear();
    qDeleteAll(servers);
    // Cleared only after the deletion, because each server's destructor still cancels its requests
    // through requests().
    reg.requests = nullptr;
    reg.players = PlayerModel();
    reg.localPlayer = nullptr;
    reg.wantsLocalPlayer = false;
    audioCheckAt_.reset();
    audioStartAt_.reset();
    reg.configMenuFactory = nullptr;
    setErrorState(0);
    ownPlayerMissingSince_.reset();
}
