// Hand-over of players between servers, show-up commands, synchronisation
// with retries, the own player's bit-rate limit and volume, and the access
// point of the process-wide local player client.
#include "ZVPlayer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Log.h"
#include "OnlineServiceAccess.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "ZVNotificationStream.h"
#include "ZVPlayerHooks.h"
#include "ZVJSONRPCRequest.h"
#include "ZVSyncedPlaylist.h"
#include "ZVUDAP.h"

#include <QHash>

namespace {

// One action waiting for a player to show up. The target is held weakly, so a queued command keeps
// nothing alive. classTarget records that no object was meant, which a null pointer alone could
// not tell from a target destroyed in the meantime.
struct ShowupCmd {
    QPointer<QObject> target;
    bool classTarget = false;  // the ZVPlayer class itself
    QString operation;
    Value object;
};

struct HandoverTables {
    QHash<QString, QList<ShowupCmd>> showup;
    // The key is the id of the master being waited for, not of the player that wants to join. No
    // entry reads as 0, the start of the delay sequence.
    QHash<QString, int> syncRetry;  // player id -> the last delay in seconds
    std::function<LocalPlayerAccess*()> localAudioProvider;
    bool followsServerChange = false;
};

HandoverTables& tables()
{
    static auto* t = new HandoverTables();  // lives for the process
    return *t;
}

QObject& classSide()
{
    static QObject* o = new QObject();  // lives for the process
    return *o;
}

// The operations a show-up command may name, by name.
using ShowupOperation = void (*)(const ShowupCmd& cmd, ZVPlayer& player);
const QHash<QString, ShowupOperation>& showupOperations()
{
    static const QHash<QString, ShowupOperation> table{
        {QStringLiteral("addSyncedPlayer:"),
         [](const ShowupCmd& cmd, ZVPlayer& player) {
             if (auto* group = qobject_cast<ZVSyncedPlaylist*>(cmd.target.data()))
                 group->addSyncedPlayer(&player);
         }},
        {QStringLiteral("syncPlayer:toPlayerID:"),
         [](const ShowupCmd& cmd, ZVPlayer& player) {
             // Runs only when the command was queued without a target; the object then carries the
             // master's id.
             if (cmd.classTarget)
                 ZVPlayer::syncPlayer(&player, cmd.object.toString());
         }},
    };
    return table;
}

// The registration of a player with the user's account on the online service.
void registerWithOnlineService(ZVServer* service, const ZVPlayer& player)
{
    service->requestCometCMD(List{QStringLiteral("playerRegister"), player.uuid(), player.playerID(), player.name()}, nullptr,
                             nullptr, MessageAction(), FeedbackAction(), ErrorAction());
}

bool isOnlineService(const ZVServer* server)
{
    // The server's own flag is asked first and its URL identity only when the flag is not set. A
    // null server counts as no online service.
    return server && (server->isSqueezeNetwork() || OnlineServiceAccess::shared().isSqueezeNetwork(server->urlIdentity()));
}

const QString kSyncRetry = QStringLiteral("syncToPlayerID");

}  // namespace

// --- The local player's access point -----------------------------------------------------------

void ZVPlayer::setLocalAudioProvider(std::function<LocalPlayerAccess*()> provider) { tables().localAudioProvider = std::move(provider); }

// Reuses the stored client or asks the provider for one, then starts it. The start also runs for a
// client that already exists, so a changed address or lossless flag is passed on. Returns null
// when no client can be had.
LocalPlayerAccess* ZVPlayer::initLocalAudioWithIPString(const QString& serverAddress, bool isLossless)
{
    LocalPlayerAccess* client = ZVServer::localPlayer();
    if (!client) {
        const auto& provider = tables().localAudioProvider;
        client = provider ? provider() : nullptr;
        if (!client) {
            static bool said = false;
            if (!said) {
                said = true;
                Log::line(QStringLiteral("No built-in player here: the local player stays off"));
            }
            return nullptr;
        }
        client->disconnect();
        ZVServer::setLocalPlayer(client);
    }
    client->start(serverAddress, isLossless);
    return client;
}

// --- Hand-over --------------------------------------------------------------------------------------

void ZVPlayer::dropTo(ZVServer* target)
{
    if (target && server())
        handOver(isOnlineService(target) ? target : nullptr, *server(), *target);
}

// Brings the player to the current server. Joining the group has to wait until the player shows up
// there, so it is queued by player id instead of being done here.
void ZVPlayer::grab(ZVSyncedPlaylist* group)
{
    ZVServer* present = server();
    ZVServer* current = ZVServer::currentServer();
    if (!present || !current)
        return;
    handOver(isOnlineService(present) ? present : nullptr, *present, *current);
    if (group)
        addShowupCmd(QStringLiteral("addSyncedPlayer:"), playerID(), group);
}

// Registers first if a registrar is given, then sends the connect command. That command goes to
// the present server, as the player is still attached there and has to be told to leave for the
// other host.
void ZVPlayer::handOver(ZVServer* registrar, ZVServer& present, const ZVServer& to)
{
    if (registrar)
        registerWithOnlineService(registrar, *this);
    present.requestCometCMD(List{QStringLiteral("connect"), to.host()}, this, nullptr, MessageAction(), FeedbackAction(),
                            ErrorAction());
}

// Points the player at a server with a UDAP packet carrying its player id, so unlike handOver it
// needs nothing from the present server.
void ZVPlayer::udapConnectTo(ZVServer* target)
{
    if (!target)
        return;
    UdapPacket::Parameters params;
    const QString host = target->host();
    if (OnlineServiceAccess::shared().isSqueezeNetwork(host)) {
        const bool test = OnlineServiceAccess::shared().isTestSN(host);
        // The length is passed explicitly because the literal consists of zero bytes and would
        // otherwise end at the first. The four bytes are 0, 0, 0, 2 for the test service and 0, 0,
        // 0, 1 otherwise.
        params.append({QStringLiteral("server_address"), QByteArray("\0\0\0", 3) + char(test ? 2 : 1)});
        params.append({QStringLiteral("slimserver_address"), QByteArray("\0\0\0\x01", 4)});
        registerWithOnlineService(target, *this);
    } else {
        params.append({QStringLiteral("server_address"), QByteArray(4, '\0')});
        params.append({QStringLiteral("slimserver_address"), ZVUDAP::parseIP(target->IP())});
    }
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    const QByteArray packet = udap.createSetData(playerID(), 1, params);
    // UDP does not guarantee delivery, so the same packet goes out three times.
    for (int i = 0; i < 3; ++i)
        udap.sendPacket(packet);
}

void ZVPlayer::udapGrab(ZVSyncedPlaylist* group)
{
    udapConnectTo(ZVServer::currentServer());
    if (group)
        addShowupCmd(QStringLiteral("addSyncedPlayer:"), playerID(), group);
}

// --- Show-up commands ------------------------------------------------------------------------------

void ZVPlayer::addShowupCmd(const QString& operation, const QString& playerID, QObject* target, const Value& object)
{
    if (playerID.isEmpty() || operation.isEmpty())
        return;
    ShowupCmd cmd;
    cmd.target = target;
    cmd.classTarget = target == nullptr;
    cmd.operation = operation;
    cmd.object = object;
    tables().showup[playerID].append(cmd);
    if (tables().followsServerChange)
        return;
    tables().followsServerChange = true;
    NotificationCenter::defaultCenter().addObserver(&classSide(), ServerEvent::notificationName(ServerEvent::CurrentServerChanged),
                                                    nullptr, [](const Notification& n) { notifyServerChange(n); });
}

void ZVPlayer::executeShowupCmds()
{
    // Taking the list empties the queue before anything runs, so each command runs at most once
    // and one queued meanwhile waits for the next call.
    const QList<ShowupCmd> cmds = tables().showup.take(playerID());
    // Guards against a command that leads to the player's destruction; it is checked before each
    // one.
    const QPointer<ZVPlayer> self(this);
    for (const ShowupCmd& cmd : cmds) {
        if (!self)
            return;
        // A target that is gone, or an operation nobody answers, is dropped without notice.
        if (!cmd.classTarget && !cmd.target)
            continue;
        if (const ShowupOperation op = showupOperations().value(cmd.operation))
            op(cmd, *this);
    }
}

// Cuts off replies and stream notifications still due to the players, so late data of the former
// server does not reach them, and discards commands queued for showing up there.
void ZVPlayer::notifyServerChange(const Notification&)
{
    for (ZVPlayer* p : allPlayers()) {
        // Only what waits to call the player back: a hand-over sent just before the change still goes out.
        ZVJSONRPCRequest::cancelRepliesTo(p);
        if (ZVServer* s = p->server())
            if (ZVNotificationStream* stream = s->notificationStream())
                stream->removeNotifiersForTarget(p);
    }
    tables().showup.clear();
}

// --- Synchronisation ----------------------------------------------------------------------------------

void ZVPlayer::syncPlayer(ZVPlayer* player, const QString& masterID)
{
    if (player)
        player->syncToPlayerID(masterID);
}

// Joins the master's group if the master is known, sits on the current server and has a group;
// otherwise calls itself again after a growing delay.
void ZVPlayer::syncToPlayerID(const QString& masterID)
{
    if (masterID.isEmpty())
        return;
    ZVPlayer* master = findPlayer(masterID);
    // A master that has just shown up has no group until its first status: that is not there yet either.
    ZVSyncedPlaylist* group = master && master->server() && master->server()->isCurrentServer() ? master->syncedPlaylist() : nullptr;
    if (group) {
        tables().syncRetry.remove(masterID);
        group->addSyncedPlayer(this);
        return;
    }
    // 1, 2, 3, 5 and 10 s apart: six tries over 21 s.
    static const QHash<int, int> next{{0, 1}, {1, 2}, {2, 3}, {3, 5}, {5, 10}};
    // Without an entry the last delay is 0, so the first wait is 1 s. After the 10 s wait the
    // table has no successor: the entry is removed and the attempts end, and a later request
    // starts at 1 s again.
    const int last = tables().syncRetry.value(masterID, 0);
    if (!next.contains(last)) {
        tables().syncRetry.remove(masterID);
        return;
    }
    const int delay = next.value(last);
    tables().syncRetry.insert(masterID, delay);
    const QString name = kSyncRetry + masterID;
    // A repeated request for the same master replaces the pending timer instead of adding a
    // second.
    Scheduler::instance().cancel(this, name);
    Scheduler::instance().after(this, name, delay, [this, masterID] { syncToPlayerID(masterID); });
}

// --- The own player ------------------------------------------------------------------------------------

void ZVPlayer::setBitrateLimit()
{
    if (!isMyself())
        return;
    const bool lossless = useLossless();
    const QLatin1String key = lossless ? AppStateKey::bitrateLimitWiFi : AppStateKey::bitrateLimitCell;
    const Value stored = AppDelegate::shared().getAppStateForKey(key);
    bool ok = false;
    // The setting may be stored as an integer or as text: 320 and "320" both give 320. Text that
    // is no number leaves ok false, and the default for the chosen key applies.
    const int value = stored.isInt() ? int(stored.toInt()) : stored.toString().toInt(&ok);
    const int limit = (stored.isInt() || ok) ? value : (lossless ? AppStateDefault::bitrateLimitWiFi : AppStateDefault::bitrateLimitCell);
    Log::line(QStringLiteral("Set Bitrate Limit: %1").arg(limit));
    requestCMD(List{QStringLiteral("playerpref"), QStringLiteral("maxBitrate"), limit});
}

void ZVPlayer::followBitrateSettings()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removing the observer first keeps a repeated call from leaving two, which would send the
    // limit twice per change.
    center.removeObserver(this, QStringLiteral("ZorvoBoolSettingChanged"));
    center.addObserver(this, QStringLiteral("ZorvoBoolSettingChanged"), nullptr, [this](const Notification& n) {
        const QString name = n.userInfo.value(QStringLiteral("ZorvoSettingName")).toString();
        if (name == AppStateKey::bitrateLimitWiFi || name == AppStateKey::bitrateLimitCell)
            setBitrateLimit();
    });
}
