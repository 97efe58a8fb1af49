/*
 * Keeps the process-wide list of players and ties each one to a server, a synced playlist and its
 * shared control fields. Server listings enter through validateNewPlayer(), which has
 * ZVPlayerWithID() find, create or move the player and then takes over the listed fields; UDAP
 * packets go to updateFromUdapPacket() on a player that already exists. Changes to the list, the
 * current player and playlists reach their targets through one shared notifier registry. Removal
 * runs in a fixed order: off the list, out of the group, announced, cut loose by letGo(), and
 * deleted later.
 */
#include "ZVPlayer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DeviceInfo.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "ZVNotificationStream.h"
#include "ZVPlayerHooks.h"
#include "ZVSyncedPlaylist.h"

#include <algorithm>
#include <memory>

namespace {

// The list holds raw owning pointers, while current is a QPointer and reads as null once its
// player is destroyed. The hooks are borrowed: nothing here deletes them.
struct PlayerRegistry {
    QList<ZVPlayer*> players;  // owned, in order of creation
    QPointer<ZVPlayer> current;
    ZVPlayerHooks* hooks = nullptr;
};

// Never freed, so a player destroyed while the process is ending still finds a list to take itself
// off.
PlayerRegistry& registry()
{
    static PlayerRegistry* r = new PlayerRegistry();  // lives for the process
    return *r;
}

// The constructor and the accessors share these field names. kName also reads the name out of
// server listings and UDAP packets, so its text has to match theirs.
const QString kName = QStringLiteral("name");
const QString kMode = QStringLiteral("mode");
const QString kPower = QStringLiteral("power");
const QString kMute = QStringLiteral("mute");
const QString kVolume = QStringLiteral("volume");
const QString kVolFeatures = QStringLiteral("volFeatures");
const QString kDigitalVolumeControl = QStringLiteral("digitalVolumeControl");
const QString kTime = QStringLiteral("time");
const QString kDuration = QStringLiteral("duration");
const QString kArtwork = QStringLiteral("artwork");
const QString kCurIndex = QStringLiteral("playlist_cur_index");
const QString kTracks = QStringLiteral("playlist_tracks");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kRepeat = QStringLiteral("repeat");
const QString kShuffle = QStringLiteral("shuffle");
const QString kUseTrackStat = QStringLiteral("useTrackStat");
const QString kRating = QStringLiteral("rating");
const QString kSyncedPlaylist = QStringLiteral("syncedPlaylist");
const QString kSleep = QStringLiteral("sleep");
const QString kAlarmState = QStringLiteral("alarm_state");

// UDAP "device_id" numbers; 0 and 1 name nothing.
const QStringList& udapDeviceIds()
{
    // The position is the id, so entries must keep their order: 2 is squeezebox, 7 is receiver, 10
    // is boom and 12, the last, is squeezeplay.
    static const QStringList ids{QString(),        QString(),       QStringLiteral("squeezebox"), QStringLiteral("softsqueeze"),
                                 QStringLiteral("squeezebox2"),     QStringLiteral("transporter"), QStringLiteral("softsqueeze3"),
                                 QStringLiteral("receiver"),        QStringLiteral("squeezeslave"), QStringLiteral("controller"),
                                 QStringLiteral("boom"),            QStringLiteral("softboom"),    QStringLiteral("squeezeplay")};
    return ids;
}

// Without the null test, no server would count as current whenever there is no current server, and
// setServer(nullptr) would subscribe instead of detaching.
bool isCurrent(const ZVServer* server) { return server && server == ZVServer::currentServer(); }

}  // namespace

// --- Construction and the list ------------------------------------------------------------

ZVPlayer::ZVPlayer(const QString& playerID, bool myself) : playerID_(playerID), myself_(myself)
{
    // Start values, so that the first report announces a real change.
    setValueForKey(kMode, QString());
    setValueForKey(kPower, SyncedState::Off);
    setValueForKey(kMute, SyncedState::Off);
    setValueForKey(kVolume, 0.0);
    setValueForKey(kVolFeatures, 0);
    setValueForKey(kDigitalVolumeControl, false);
    setValueForKey(kTime, 0);
    setValueForKey(kDuration, 0);
    setValueForKey(kCurIndex, 0);
    setValueForKey(kTracks, 0);
    setValueForKey(kTimestamp, 0.0);
    setValueForKey(kRepeat, 0);
    setValueForKey(kShuffle, 0);
    setValueForKey(kUseTrackStat, false);
    setValueForKey(kRating, 0.0);
    setValueForKey(kSleep, 0);
    setValueForKey(kAlarmState, false);
}

// After removeFromPlayers() the player is already off the list and letGo() runs for the second
// time, so every step in letGo() must cope with having nothing left to do. A player deleted
// directly is taken off the list here, without a PlayerRemoved event.
ZVPlayer::~ZVPlayer()
{
    registry().players.removeAll(this);
    letGo();
}

ZVNotifierRegistry<PlayerAnnounce>& ZVPlayer::notifiers()
{
    static auto* n = new ZVNotifierRegistry<PlayerAnnounce>();  // lives for the process
    return *n;
}

void ZVPlayer::setHooks(ZVPlayerHooks* hooks) { registry().hooks = hooks; }

// Falls back to a default-constructed object while no hooks are set, so callers use the result
// without a null test.
ZVPlayerHooks& ZVPlayer::hooks()
{
    static ZVPlayerHooks notThere;
    ZVPlayerHooks* h = registry().hooks;
    return h ? *h : notThere;
}

// Answers null for an empty id, and for the handheld's own id while that player does not exist yet
// and the server is not the current one. Otherwise it answers the one player with that id, which
// may still belong to another server.
ZVPlayer* ZVPlayer::ZVPlayerWithID(const QString& playerID, ZVServer* server)
{
    if (playerID.isEmpty()) {
        Log::line(QStringLiteral("A player without an id is ignored"));
        return nullptr;
    }
    PlayerRegistry& reg = registry();
    ZVPlayer* player = findPlayer(playerID);
    const bool own = playerID == AppDelegate::shared().MAC();
    const bool current = isCurrent(server);

    if (!player) {
        // Only the current server makes the own player.
        if (own && !current)
            return nullptr;
        player = new ZVPlayer(playerID, own);  // owned by the list
        // Runs before the append: with the current server this already subscribes, at a time when
        // findPlayer() does not know the player yet.
        player->setServer(server);
        reg.players.append(player);
        // The handler holds a bare pointer to the player, so letGo() must remove the observer
        // before the player is destroyed. Which server connected is checked in
        // notifyServerStreamConnected().
        NotificationCenter::defaultCenter().addObserver(player, ServerEvent::notificationName(ServerEvent::ServerStreamConnected),
                                                        nullptr, [player](const Notification& n) { player->notifyServerStreamConnected(n); });
        // Targets hear of the player before validateNewPlayer() has filled in its name and model.
        player->launchPlayerNotifications(PlayerEvent::PlayerAdded);
        if (current) {
            hooks().executeShowupCmds(*player);
            if (own) {
                player->useLossless_ = server->useLossless();
                hooks().setBitrateLimit(*player);
                hooks().followSettings(*player);
            }
        }
        return player;
    }

    // A player of the current server stays there; no server (UDAP) never detaches one.
    if (!server || server == player->server() || isCurrent(player->server()))
        return player;
    ZVServer* present = player->server();
    // A player on a server in the handheld's subnet is not given up to one outside it. If both are
    // inside, both outside, or the player has no server yet, it moves. The own player follows the
    // current server even out of the subnet.
    const bool staysOnSubnet = present && hooks().isOnSubnet(*present) && !hooks().isOnSubnet(*server) && !(own && current);
    if (staysOnSubnet)
        return player;
    player->setServer(server);
    if (current)
        hooks().executeShowupCmds(*player);
    launchNotifications(PlayerEvent::PlayersReordered);
    return player;
}

ZVPlayer* ZVPlayer::validateNewPlayer(const Dict& entry, ZVServer* server)
{
    if (entry.isNull())
        return nullptr;
    // The player may have stayed with another server; the fields below are taken from this entry
    // all the same.
    ZVPlayer* player = ZVPlayerWithID(stringForKey(entry, QStringLiteral("playerid")), server);
    if (!player)
        return nullptr;

    // Taken from every listing, changed or not.
    player->isplayer_ = entry.value(QStringLiteral("isplayer")).toBool();
    const Value dvc = entry.value(QStringLiteral("digitalVolumeControl"));
    // Without the field, isplayer decides, so isplayer_ has to be set first: an entry with
    // isplayer 1 and no digitalVolumeControl gives true.
    player->setDigitalVolumeControl(dvc.isNull() ? player->isplayer_ : dvc.toBool());
    player->playtrackalbum_ = entry.value(QStringLiteral("playtrackalbum")).toBool();
    player->model_ = entry.value(QStringLiteral("model")).toString();
    player->uuid_ = stringForKey(entry, QStringLiteral("uuid"));

    const Value name = entry.value(kName);
    // The model stands in only when the name is not a string, and "Player" only when the model is
    // not one either.
    QString newName = name.isString() ? name.toString()
                      : entry.value(QStringLiteral("model")).isString() ? player->model_
                                                                        : QStringLiteral("Player");
    if (player->myself_) {
        const QString lower = newName.toLower();
        // The names the local player client announces: show the handheld's own.
        if (lower.startsWith(QLatin1String("squeezeplay")) || lower.startsWith(QLatin1String("squeezepod")) ||
            lower.startsWith(QLatin1String("squeezecast"))) {
            newName = DeviceInfo::name();
            // The replacement is also issued as a name command, not just shown locally.
            player->requestCMD(List{QStringLiteral("name"), newName});
        }
    }
    player->setName(newName);
    player->touch();

    // Comparing first limits the bitrate hook to real changes. A freshly made own player already
    // took the setting in ZVPlayerWithID(), so the hook does not run twice for it.
    if (player->myself_ && isCurrent(server) && player->useLossless_ != server->useLossless()) {
        player->useLossless_ = server->useLossless();
        hooks().setBitrateLimit(*player);
    }
    return player;
}

// Ids are unique in the list, since ZVPlayerWithID() creates a player only after this lookup found
// none.
ZVPlayer* ZVPlayer::findPlayer(const QString& playerID)
{
    if (playerID.isEmpty())
        return nullptr;
    for (ZVPlayer* p : registry().players) {
        if (p->playerID_ == playerID)
            return p;
    }
    return nullptr;
}

// Names need not be unique; the player created first wins.
ZVPlayer* ZVPlayer::findPlayerWithName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (ZVPlayer* p : registry().players) {
        if (p->name() == name)
            return p;
    }
    return nullptr;
}

// Returns a copy of the list, so the caller may remove players while walking it. The players still
// belong to the registry.
QList<ZVPlayer*> ZVPlayer::allPlayers() { return registry().players; }

// A null server selects the unconnected players, which is how the two functions below get their
// rows.
QList<ZVPlayer*> ZVPlayer::playersForServer(const ZVServer* server)
{
    QList<ZVPlayer*> out;
    for (ZVPlayer* p : registry().players) {
        if (p->server() == server)
            out.append(p);
    }
    return out;
}

int ZVPlayer::unconRows() { return int(playersForServer(nullptr).size()); }

// Only the second path element, the row, is used. With two unconnected players, rows 0 and 1
// answer a player and row 2 answers null.
ZVPlayer* ZVPlayer::unconPlayer4IndexPath(const IndexPath& path)
{
    if (path.size() < 2)
        return nullptr;
    const QList<ZVPlayer*> unconnected = playersForServer(nullptr);
    const int row = path[1];
    return row >= 0 && row < unconnected.size() ? unconnected[row] : nullptr;
}

IndexPath ZVPlayer::indexPath4UnconRow(int row) { return IndexPath{0, row}; }

ZVPlayer* ZVPlayer::currentPlayer() { return registry().current.data(); }

void ZVPlayer::setCurrentPlayer(ZVPlayer* player)
{
    PlayerRegistry& reg = registry();
    if (reg.current == player)
        return;
    // Set before announcing, because launchNotifications() reads currentPlayer() at the time of
    // each call. Clearing the current player leaves the saved id in the application state as it
    // was.
    reg.current = player;
    if (player)
        AppDelegate::shared().addAppState(player->playerID(), AppStateKey::currentPlayer);
    launchNotifications(PlayerEvent::CurrentPlayerChanged);
}

void ZVPlayer::touchAllPlayersOnServers()
{
    for (ZVPlayer* p : registry().players) {
        if (p->server())
            p->touch();
    }
}

// Collects first and removes afterwards, since removeFromPlayers() changes the list being walked.
// A player that was never touched goes as well; one unseen for exactly kMaxUnseen stays.
void ZVPlayer::cleanupPlayers()
{
    const double now = Scheduler::instance().now();
    QList<ZVPlayer*> old;
    for (ZVPlayer* p : registry().players) {
        if (!p->lastSeen_ || now - *p->lastSeen_ > kMaxUnseen)
            old.append(p);
    }
    for (ZVPlayer* p : old)
        p->removeFromPlayers();
}

// Takes the server's players out of their synced playlists; it does not itself take them off the
// list or change their server.
void ZVPlayer::flushPlayersForServer(const ZVServer* server)
{
    for (ZVPlayer* p : registry().players) {
        if (p->server() != server)
            continue;
        if (ZVSyncedPlaylist* g = p->syncedPlaylist())
            g->removePlayer(p);
    }
}

void ZVPlayer::resetForTests()
{
    PlayerRegistry& reg = registry();
    reg.current = nullptr;
    const QList<ZVPlayer*> players = reg.players;
    // Emptied before the deletes, so that the destructors' removeAll() finds nothing and the walk
    // goes over the local copy.
    reg.players.clear();
    qDeleteAll(players);
    reg.hooks = nullptr;
    resetStatusTables();
    resetSequences();
    notifiers().clear();
}

// --- Player events ---------------------------------------------------------------------------

void ZVPlayer::unregisterNotifiersForTarget(const QObject* target) { notifiers().unregisterNotifiersForTarget(target); }

// For events that belong to no single player: PlaylistChanged carries the current player here,
// which may be null. The list at the end fixes the order, so a word with both bits tells of
// PlayersReordered before CurrentPlayerChanged.
void ZVPlayer::launchNotifications(uint32_t events)
{
    notifiers().announce(
        events,
        [](PlayerAnnounce& target, uint32_t bit) {
            switch (bit) {
            case PlayerEvent::PlayersReordered:
                target.announcePlayersReordered();
                break;
            case PlayerEvent::CurrentPlayerChanged:
                target.announcePlayerChange(currentPlayer());
                break;
            case PlayerEvent::PlaylistChanged:
                target.announcePlaylistChanged(currentPlayer());
                break;
            // announce() also calls for bits the order list does not name; those without a case
            // end here, such as PlayerAdded.
            default:
                break;
            }
        },
        {PlayerEvent::PlayersReordered, PlayerEvent::CurrentPlayerChanged, PlayerEvent::PlaylistChanged});
}

void ZVPlayer::launchPlayerNotifications(uint32_t events)
{
    // A target may destroy the player while it is being told; the guard then keeps the dangling
    // pointer from the targets that follow.
    QPointer<ZVPlayer> self(this);
    notifiers().announce(
        events,
        [self](PlayerAnnounce& target, uint32_t bit) {
            if (!self)
                return;
            switch (bit) {
            case PlayerEvent::PlayerAdded:
                target.announcePlayerAdded(self);
                break;
            case PlayerEvent::PlayerRemoved:
                target.announcePlayerRemoved(self);
                break;
            case PlayerEvent::PlayerUpdated:
                target.announcePlayerUpdated(self);
                break;
            case PlayerEvent::PlaylistChanged:
                target.announcePlaylistChanged(self);
                break;
            default:
                break;
            }
        },
        {PlayerEvent::PlayerAdded, PlayerEvent::PlayerRemoved, PlayerEvent::PlayerUpdated, PlayerEvent::PlaylistChanged});
}

void ZVPlayer::launchPlaylistNotification() { launchPlayerNotifications(PlayerEvent::PlaylistChanged); }

// --- Identity, server and removal ----------------------------------------------------------------

void ZVPlayer::setName(const QString& name) { setValueForKey(kName, name.isNull() ? Value() : Value(name)); }
// As with the name, a null string is stored as a null value, while an empty one is stored as a
// string.
void ZVPlayer::setArtwork(const QString& artwork) { setValueForKey(kArtwork, artwork.isNull() ? Value() : Value(artwork)); }

void ZVPlayer::setTime(int seconds) { setValueForKey(kTime, seconds); }

LocalPlayerAccess* ZVPlayer::localAudioController() { return ZVServer::localPlayer(); }

// Moving to the current server subscribes and leaves the group alone. Any other server, or none,
// clears isplayer_ and takes the player out of its synced playlist.
void ZVPlayer::setServer(ZVServer* server)
{
    if (server == server_)
        return;
    server_ = server;
    if (isCurrent(server)) {
        subscribeUpdate();
        return;
    }
    isplayer_ = false;
    // The group is looked up through the field that setSyncedPlaylist(nullptr) clears, so leaving
    // it has to come first.
    if (ZVSyncedPlaylist* g = syncedPlaylist())
        g->removePlayer(this);
    setSyncedPlaylist(nullptr);
}

ZVSyncedPlaylist* ZVPlayer::syncedPlaylist() const { return qobject_cast<ZVSyncedPlaylist*>(objectForKey(kSyncedPlaylist)); }
void ZVPlayer::setSyncedPlaylist(ZVSyncedPlaylist* group) { setObjectForKey(kSyncedPlaylist, group); }

void ZVPlayer::touch() { lastSeen_ = Scheduler::instance().now(); }

void ZVPlayer::updateFromUdapPacket(const Dict& packet)
{
    const Dict ucp = dictionaryForKey(packet, QStringLiteral("ucp"));
    if (ucp.isNull())
        return;
    const QString name = stringForKey(ucp, kName);
    // An empty name is turned into a null one, so the stored value becomes null rather than an
    // empty string.
    setName(name.isEmpty() ? QString() : name);

    const QString type = stringForKey(ucp, QStringLiteral("type"));
    QString model;
    // These two types are model names themselves. Otherwise device_id is read as hexadecimal: "a"
    // is 10 and gives boom, while "d" is 13 and lies past the table. An unreadable or unnamed id
    // leaves model_ as it is.
    if (type == QLatin1String("fab4") || type == QLatin1String("baby")) {
        model = type;
    } else {
        bool ok = false;
        const qlonglong index = stringForKey(ucp, QStringLiteral("device_id")).trimmed().toLongLong(&ok, 16);
        if (ok && index >= 0 && index < udapDeviceIds().size())
            model = udapDeviceIds().at(int(index));
    }
    if (!model.isEmpty() && model != model_)
        model_ = model;
    // Players of a server age by that server's lists alone.
    if (!server())
        touch();
}

void ZVPlayer::removeFromPlayers()
{
    PlayerRegistry& reg = registry();
    // Makes a second call do nothing, including one made by a target during the announcements
    // below.
    if (!reg.players.removeOne(this))
        return;
    if (ZVSyncedPlaylist* g = syncedPlaylist())
        g->removePlayer(this);
    setSyncedPlaylist(nullptr);
    // The player is already off the list, so it cannot be chosen as its own successor. With no
    // player left, the current one becomes null.
    if (reg.current == this)
        setCurrentPlayer(reg.players.isEmpty() ? nullptr : reg.players.first());
    // Announced before letGo(), while the player still has its server and its fields for the
    // targets to read.
    launchPlayerNotifications(PlayerEvent::PlayerRemoved);
    letGo();
    deleteLater();  // the targets just told may still look at it
}

// Cuts every tie through which something could still call the player: observers, requests, stream
// notifiers, announcements, group and timers. It has to run before the memory goes, as those
// places know the player by its address.
void ZVPlayer::letGo()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (ServerRequests* road = ZVServer::requests())
        road->cancelRequestsFor(this);
    if (server_ && server_->notificationStream())
        server_->notificationStream()->removeNotifiersForTarget(this);
    notifiers().unregisterNotifiersForTarget(this);
    // Asks the playlists rather than the player's own field, which removeFromPlayers() has already
    // cleared by now.
    if (ZVSyncedPlaylist* g = ZVSyncedPlaylist::findPlaylist4Player(this))
        g->removePlayer(this);
    dropSequences();
    Scheduler::instance().cancelAll(this);
}

// A missing or id-less other player answers 1. The comparison is case-sensitive, so "a" sorts
// after "B".
int ZVPlayer::compare(const ZVPlayer* other) const
{
    if (!other || other->playerID_.isEmpty())
        return 1;
    return playerID_.compare(other->playerID_);
}

void ZVPlayer::notifyServerStreamConnected(const Notification& notification)
{
    // Each player hears of every server's stream, and only the current server's makes it
    // subscribe. The first test keeps a null object from matching when there is no current server.
    if (notification.object && notification.object == ZVServer::currentServer())
        subscribeUpdate();
}

bool ZVPlayer::playothertracks() const
{
    // The player's own flag is enough; without it, the answer is true unless the
    // playotherNoOverride state is set.
    return playtrackalbum_ || !AppDelegate::shared().boolAppStateForKey(AppStateKey::playotherNoOverride);
}

// --- Shared control fields ---------------------------------------------------------------------------

float ZVPlayer::volume() const { return float(valueForKey(kVolume).toDouble()); }
void ZVPlayer::setVolume(float volume) { setValueForKey(kVolume, double(volume)); }
int32_t ZVPlayer::power() const { return int32_t(valueForKey(kPower).toInt()); }
void ZVPlayer::setPower(int32_t power) { setValueForKey(kPower, power); }
int32_t ZVPlayer::mute() const { return int32_t(valueForKey(kMute).toInt()); }
void ZVPlayer::setMute(int32_t mute) { setValueForKey(kMute, mute); }
bool ZVPlayer::digitalVolumeControl() const { return valueForKey(kDigitalVolumeControl).toBool(); }
void ZVPlayer::setDigitalVolumeControl(bool on) { setValueForKey(kDigitalVolumeControl, on); }
int ZVPlayer::volFeatures() const { return int(valueForKey(kVolFeatures).toInt()); }
void ZVPlayer::setVolFeatures(int features) { setValueForKey(kVolFeatures, features); }

// Bit 1 limits the level to Steps unless bit 8 is set too: 1 gives Steps, 9 gives Absolute. Any
// other nonzero value, such as 2 or 8, gives Absolute, and only 0 leaves the choice to
// digitalVolumeControl().
int ZVPlayer::volumeFeatureLevel() const
{
    const int f = volFeatures();
    if (f & 1)
        return (f & 8) ? VolumeLevel::Absolute : VolumeLevel::Steps;
    if (f != 0)
        return VolumeLevel::Absolute;
    return digitalVolumeControl() ? VolumeLevel::Absolute : VolumeLevel::None;
}

void ZVPlayer::volumeFollowed(float volume)
{
    // Only the handheld's own player may move the internal volume; for other players this does
    // nothing.
    if (myself_)
        hooks().setInternalVolume(*this, volume);
}
