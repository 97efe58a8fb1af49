/*
 * Keeps the sync groups of players and makes each group act like one player. A process-wide
 * registry owns the groups, and its order gives the rows of the management page. Player status
 * enters through syncedPlaylistWithMaster, which finds or builds a group and lets normalizeList
 * settle the membership. Members are observed key by key: a change is dispatched by name to an
 * update method, which recomputes a group aggregate from the live members. Commands go the other
 * way, from the group to its members. Moving a player takes two steps, the member lists and the
 * player's own pointer to its group, and the pointer must be set last.
 */
#include "ZVSyncedPlaylist.h"

#include "Log.h"
#include "ZVPlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The order of groups matters: indexPath4Row and player4IndexPath use the position in this list as
// the first element of a path.
struct GroupRegistry {
    QList<ZVSyncedPlaylist*> groups;  // owned
    bool made = false;                // a registry exists once the first group was made
};

// Allocated once and not destroyed at exit, so a group's destructor can still call it at any
// point.
GroupRegistry& registry()
{
    static GroupRegistry* r = new GroupRegistry();  // lives for the process
    return *r;
}

const QString kVolume = QStringLiteral("volume");
const QString kPower = QStringLiteral("power");
const QString kMute = QStringLiteral("mute");
const QString kMode = QStringLiteral("mode");
const QString kDigitalVolumeControl = QStringLiteral("digitalVolumeControl");
const QString kVolFeatures = QStringLiteral("volFeatures");
const QString kMaster = QStringLiteral("master");
const QString kPlayerCount = QStringLiteral("playerCount");

// The member keys a group follows.
const QStringList& memberKeys()
{
    // A key listed here also needs an "update_<key>:change:" entry in updateTable; without one,
    // its changes are only logged.
    static const QStringList keys{kVolume, kPower, kMute, kMode, kVolFeatures, kDigitalVolumeControl};
    return keys;
}

// False for a null player and while there is no current server, so normalizeList then empties a
// group completely.
bool onCurrentServer(const ZVPlayer* p)
{
    const ZVServer* current = ZVServer::currentServer();
    return p && current && p->server() == current;
}

// Tri-state over the members: the first must be a player, the others must agree with it.
int32_t aggregate(const QList<ZVPlayer*>& members, const std::function<bool(const ZVPlayer*)>& isOn, int32_t whenEmpty)
{
    // An empty group has no state of its own, so the caller picks it: Mixed for power, Off for
    // mute and digital volume control.
    if (members.isEmpty())
        return whenEmpty;
    if (!members.first()->isplayer())
        return SyncedState::Mixed;
    const bool first = isOn(members.first());
    // With members on, on, off the third differs from the first and the answer is Mixed; with off,
    // off it is Off.
    for (qsizetype i = 1; i < members.size(); ++i) {
        if (isOn(members[i]) != first)
            return SyncedState::Mixed;
    }
    return first ? SyncedState::On : SyncedState::Off;
}

}  // namespace

// --- The registry -----------------------------------------------------------------------

ZVSyncedPlaylist::ZVSyncedPlaylist(ZVPlayer* master)
{
    // Gives each stored key a value before a member exists. The master is recorded here but is not
    // yet a member; initWithMaster adds it.
    setValueForKey(kVolume, 0.0);
    setValueForKey(kPower, SyncedState::Off);
    setValueForKey(kMute, SyncedState::Off);
    setValueForKey(kDigitalVolumeControl, false);
    setValueForKey(kVolFeatures, 0);
    setValueForKey(kPlayerCount, 0);
    setObjectForKey(kMaster, master);
}

// The observers registered on the members capture this group, so they must go before it does.
// Members already destroyed read as null and are skipped.
ZVSyncedPlaylist::~ZVSyncedPlaylist()
{
    for (const QPointer<ZVPlayer>& p : std::as_const(players_)) {
        if (p)
            p->removeObserver(this);
    }
    registry().groups.removeAll(this);
}

// The player's own pointer to its group is not set here; callers do that with setSyncedPlaylist. A
// null master gives an empty group that is registered all the same.
ZVSyncedPlaylist* ZVSyncedPlaylist::initWithMaster(ZVPlayer* master)
{
    auto* group = new ZVSyncedPlaylist(master);  // owned by the registry
    GroupRegistry& reg = registry();
    reg.made = true;
    reg.groups.append(group);
    if (master)
        group->addPlayer(master);
    return group;
}

// Returns a copy of the list, so later changes to the registry don't disturb a caller's loop; the
// groups themselves stay owned by the registry.
QList<ZVSyncedPlaylist*> ZVSyncedPlaylist::allSyncedPlaylists() { return registry().groups; }
int ZVSyncedPlaylist::count() { return int(registry().groups.size()); }

ZVSyncedPlaylist* ZVSyncedPlaylist::findPlaylist4Master(const ZVPlayer* master)
{
    // Without this test a null argument would match a group whose master is null.
    if (!master)
        return nullptr;
    for (ZVSyncedPlaylist* g : registry().groups) {
        if (g->master() == master)
            return g;
    }
    return nullptr;
}

ZVSyncedPlaylist* ZVSyncedPlaylist::findPlaylist4Player(const ZVPlayer* player)
{
    if (!player)
        return nullptr;
    for (ZVSyncedPlaylist* g : registry().groups) {
        if (g->hasPlayer(player))
            return g;
    }
    return nullptr;
}

ZVSyncedPlaylist* ZVSyncedPlaylist::findPlaylist4Master(ZVPlayer* master, const PlayerList& players)
{
    // A group already led by this player is only normalised; the hand-over below concerns a player
    // that is a plain member elsewhere.
    if (ZVSyncedPlaylist* g = findPlaylist4Master(master))
        return g->normalizeList(players);
    if (!players)
        return nullptr;
    ZVSyncedPlaylist* g = findPlaylist4Player(master);
    if (!g)
        return nullptr;
    // An empty list passes this test too, so the master also changes when no other players are
    // named.
    const bool allOfIt = std::all_of(players->begin(), players->end(),
                                     [g](const ZVPlayer* p) { return p == g->master() || g->hasPlayer(p); });
    if (allOfIt)
        g->changeMaster(master);
    return nullptr;
}

// Returns null when no usable master is on the current server, or when normalising leaves the
// group empty. Without a master, the first listed player on the current server takes the role.
ZVSyncedPlaylist* ZVSyncedPlaylist::syncedPlaylistWithMaster(ZVPlayer* master, const PlayerList& players)
{
    if (!master) {
        if (!players)
            return nullptr;
        const auto it = std::find_if(players->begin(), players->end(), onCurrentServer);
        if (it == players->end())
            return nullptr;
        master = *it;
    }
    if (!onCurrentServer(master))
        return nullptr;
    if (findPlaylist4Master(master))
        return findPlaylist4Master(master, players);
    findPlaylist4Master(master, players);  // may hand the master's group to it; a fresh group follows all the same

    // A change of master always yields a fresh group; the old ones lose the players it takes.
    if (ZVSyncedPlaylist* old = findPlaylist4Player(master))
        old->removePlayer(master);
    if (ZVSyncedPlaylist* old = master->syncedPlaylist())
        old->removePlayer(master);
    // Example: group A, B led by A, and a status naming B as master with player A. The old group
    // first gets B as master, then loses B and falls back to A. The new group starts with B, and
    // normalizeList pulls A over, which empties the old group and takes it out of the registry.
    ZVSyncedPlaylist* group = initWithMaster(master);
    master->setSyncedPlaylist(group);
    return group->normalizeList(players);
}

void ZVSyncedPlaylist::resetForTests()
{
    GroupRegistry& reg = registry();
    const QList<ZVSyncedPlaylist*> groups = reg.groups;
    // Cleared before the deletion, so each destructor finds nothing left to remove from the
    // registry. The copy above keeps the pointers for qDeleteAll.
    reg.groups.clear();
    qDeleteAll(groups);
    reg.made = false;
}

// --- Rows ---------------------------------------------------------------------------------

int ZVSyncedPlaylist::rows() { return rowsInSelection(registry().groups); }

int ZVSyncedPlaylist::rowsInSelection(const QList<ZVSyncedPlaylist*>& selection)
{
    // Starts at 1 for the closing row after the last block. Each group takes two rows plus one per
    // member, so groups of 1 and 3 members give 1 + 3 + 5 = 9.
    int n = 1;
    for (const ZVSyncedPlaylist* g : selection)
        n += g->playerCount() + 2;
    return n;
}

IndexPath ZVSyncedPlaylist::indexPath4Row(int row)
{
    if (!registry().made)
        return IndexPath{kNoRegistryRow};
    return indexPath4Row(row, registry().groups);
}

IndexPath ZVSyncedPlaylist::indexPath4Row(int row, const QList<ZVSyncedPlaylist*>& selection)
{
    // Subtracts whole blocks until the row falls inside one. With groups of 1 and 3 members, row 7
    // leaves 7 - 3 = 4 in a block of 5, its last row, so the path is group 1, LastPlayer, member
    // 2. Row 8 lies past both blocks.
    int r = row;
    for (int g = 0; g < selection.size(); ++g) {
        const int block = selection[g]->playerCount() + 2;
        if (r < block) {
            if (r < 2)
                return IndexPath{g, r};
            const int kind = r == block - 1 ? RowKind::LastPlayer : RowKind::Player;
            return IndexPath{g, kind, r - 2};
        }
        r -= block;
    }
    return IndexPath{RowKind::AfterLastBlock, RowKind::LastRow};
}

ZVPlayer* ZVSyncedPlaylist::player4IndexPath(const IndexPath& path) { return player4IndexPath(path, registry().groups); }

ZVPlayer* ZVSyncedPlaylist::player4IndexPath(const IndexPath& path, const QList<ZVSyncedPlaylist*>& selection)
{
    if (path.size() <= 1 || path[0] < 0 || path[0] >= selection.size())
        return nullptr;
    const ZVSyncedPlaylist* g = selection[path[0]];
    // The second row of a block stands for the master; the first row stands for no player and ends
    // at the null below.
    if (path[1] == 1)
        return g->master();
    if ((path[1] == RowKind::Player || path[1] == RowKind::LastPlayer) && path.size() >= 3) {
        const QList<ZVPlayer*> members = g->players();
        if (path[2] >= 0 && path[2] < members.size())
            return members[path[2]];
    }
    return nullptr;
}

bool ZVSyncedPlaylist::lastPlayer4IndexPath(const IndexPath& path)
{
    // The first two rows of a block and the closing row have two-element paths and count as last.
    if (path.size() < 3)
        return true;
    // Tested as a bit, so a kind that combines LastRow with other bits matches too.
    return (path[1] & RowKind::LastRow) != 0;
}

// --- Membership -------------------------------------------------------------------------

QList<ZVPlayer*> ZVSyncedPlaylist::players() const
{
    // Entries are weak pointers, so a player destroyed elsewhere drops out here and out of
    // playerCount without a removePlayer call.
    QList<ZVPlayer*> out;
    for (const QPointer<ZVPlayer>& p : players_) {
        if (p)
            out.append(p.data());
    }
    return out;
}

int ZVSyncedPlaylist::playerCount() const { return int(players().size()); }

bool ZVSyncedPlaylist::hasPlayer(const ZVPlayer* player) const
{
    return player && std::any_of(players_.begin(), players_.end(), [player](const QPointer<ZVPlayer>& p) { return p == player; });
}

ZVPlayer* ZVSyncedPlaylist::master() const { return qobject_cast<ZVPlayer*>(objectForKey(kMaster)); }
// Doesn't check membership; removePlayer and normalizeList restore a master that is a member.
void ZVSyncedPlaylist::setMaster(ZVPlayer* master) { setObjectForKey(kMaster, master); }
QString ZVSyncedPlaylist::mode() const { return master() ? master()->mode() : QString(); }

bool ZVSyncedPlaylist::isMyself() const
{
    const QList<ZVPlayer*> members = players();
    // A group counts as this device only when its sole member is also its master; a larger group
    // that contains the device does not.
    return members.size() == 1 && master() == members.first() && members.first()->isMyself();
}

void ZVSyncedPlaylist::addPlayer(ZVPlayer* player)
{
    // Adding a member twice would register its observers twice, so a repeat is ignored.
    if (!player || hasPlayer(player))
        return;
    players_.append(player);
    registerObservers(player);
    recomputeAll();
    // Set after the aggregates, so an observer of the count already sees power, mute and volume
    // with the new member included.
    setValueForKey(kPlayerCount, playerCount());
}

// The part after the first block runs for a non-member or null as well: it repairs the master, or
// retires the group if it is empty.
bool ZVSyncedPlaylist::removePlayer(ZVPlayer* player)
{
    if (player && hasPlayer(player)) {
        players_.removeIf([player](const QPointer<ZVPlayer>& p) { return !p || p == player; });
        unregisterObservers(player);
        recomputeAll();
        setValueForKey(kPlayerCount, playerCount());
        // Cleared only if it still points here, because the player may already have been assigned
        // to another group.
        if (player->syncedPlaylist() == this)
            player->setSyncedPlaylist(nullptr);
    }
    if (playerCount() > 0) {
        if (master() == player || !hasPlayer(master()))
            setMaster(players().first());
        return false;
    }
    setMaster(nullptr);
    leaveRegistry();
    return true;
}

void ZVSyncedPlaylist::leaveRegistry()
{
    // The early return means deletion is scheduled once, however often an empty group is asked to
    // leave.
    if (!registry().groups.removeAll(this))
        return;
    deleteLater();  // callers up the stack may still hold it
}

void ZVSyncedPlaylist::addSyncedPlayer(ZVPlayer* player)
{
    if (!player)
        return;
    // The command goes to the master and names the joining player; the local move follows at once,
    // without waiting for an answer.
    if (ZVPlayer* m = master())
        m->requestCMD(List{QStringLiteral("sync"), player->playerID()});
    addPlayer(player);
    ZVSyncedPlaylist* old = player->syncedPlaylist();
    if (old != this) {
        if (old)
            old->removePlayer(player);
        // Must come after the old group's removePlayer, which resets this pointer to null.
        player->setSyncedPlaylist(this);
    }
}

void ZVSyncedPlaylist::unSyncPlayer(ZVPlayer* player, int index)
{
    if (!player)
        return;
    // A player alone in its group has nothing to leave, so only the move in the registry below
    // applies.
    if (playerCount() > 1) {
        player->requestCMD(List{QStringLiteral("sync"), QStringLiteral("-")});
        removePlayer(player);
        player->setSyncedPlaylist(initWithMaster(player));
    }
    QList<ZVSyncedPlaylist*>& groups = registry().groups;
    ZVSyncedPlaylist* own = player->syncedPlaylist();
    const qsizetype from = groups.indexOf(own);
    // The new group was appended at the end. With groups G and H, taking a player out of G at
    // index 1 gives G, H, new and then G, new, H. The default index of -1 leaves it last.
    if (from >= 0 && index >= 0 && index < groups.size())
        groups.move(from, index);
}

// Changes only the local record; no command is sent. True also when the player already leads,
// false when it is no member.
bool ZVSyncedPlaylist::changeMaster(ZVPlayer* player)
{
    if (!player)
        return false;
    if (master() == player)
        return true;
    if (!hasPlayer(player))
        return false;
    setMaster(player);
    return true;
}

ZVSyncedPlaylist* ZVSyncedPlaylist::normalizeList(const PlayerList& players)
{
    QPointer<ZVSyncedPlaylist> self(this);
    // Loops over a copy, since removePlayer changes the list. Members on the current server stay,
    // even if the list doesn't name them.
    for (ZVPlayer* m : this->players()) {
        if (!onCurrentServer(m))
            removePlayer(m);
    }
    if (!registry().groups.contains(this))
        return nullptr;  // emptied: it has left the registry
    if (players) {
        for (ZVPlayer* p : *players) {
            if (!onCurrentServer(p) || p->syncedPlaylist() == this)
                continue;
            // Leave the old group first, then join, then set the pointer: removePlayer would
            // otherwise clear the new assignment.
            if (ZVSyncedPlaylist* old = p->syncedPlaylist())
                old->removePlayer(p);
            addPlayer(p);
            p->setSyncedPlaylist(this);
        }
    }
    if (playerCount() == 0)
        return nullptr;
    if (!hasPlayer(master()))
        setMaster(this->players().first());
    return this;
}

// --- Aggregates ------------------------------------------------------------------------------

float ZVSyncedPlaylist::volume() const { return float(valueForKey(kVolume).toDouble()); }
// The plain setters store the group's aggregate and send nothing to the players; the do... methods
// send commands.
void ZVSyncedPlaylist::setVolume(float volume) { setValueForKey(kVolume, double(volume)); }
int32_t ZVSyncedPlaylist::power() const { return int32_t(valueForKey(kPower).toInt()); }
void ZVSyncedPlaylist::setPower(int32_t power) { setValueForKey(kPower, power); }
int32_t ZVSyncedPlaylist::mute() const { return int32_t(valueForKey(kMute).toInt()); }
void ZVSyncedPlaylist::setMute(int32_t mute) { setValueForKey(kMute, mute); }
bool ZVSyncedPlaylist::digitalVolumeControl() const { return valueForKey(kDigitalVolumeControl).toBool(); }
void ZVSyncedPlaylist::setDigitalVolumeControl(bool on) { setValueForKey(kDigitalVolumeControl, on); }
int ZVSyncedPlaylist::volFeatures() const { return int(valueForKey(kVolFeatures).toInt()); }
void ZVSyncedPlaylist::setVolFeatures(int features) { setValueForKeyAlways(kVolFeatures, features); }

// Null arguments mean no particular member changed: update_mode then announces nothing, and
// update_digitalVolumeControl doesn't call update_volFeatures a second time.
void ZVSyncedPlaylist::recomputeAll()
{
    update_volume(nullptr, nullptr);
    update_power(nullptr, nullptr);
    update_mute(nullptr, nullptr);
    update_mode(nullptr, nullptr);
    update_digitalVolumeControl(nullptr, nullptr);
    update_volFeatures(nullptr, nullptr);
}

void ZVSyncedPlaylist::update_volume(ZVPlayer*, const PropertyChange*)
{
    // Only members with absolute volume count. Volumes 20 and 60 beside a steps-only member give
    // 40; with no absolute member the result is 0.
    double sum = 0;
    int n = 0;
    for (const ZVPlayer* p : players()) {
        if (p->volumeFeatureLevel() == VolumeLevel::Absolute) {
            sum += p->volume();
            ++n;
        }
    }
    setVolume(n ? float(sum / n) : 0.0f);
}

void ZVSyncedPlaylist::update_power(ZVPlayer*, const PropertyChange*)
{
    setPower(aggregate(players(), [](const ZVPlayer* p) { return p->power() != 0; }, SyncedState::Mixed));
}

void ZVSyncedPlaylist::update_mute(ZVPlayer*, const PropertyChange*)
{
    setMute(aggregate(players(), [](const ZVPlayer* p) { return p->mute() != 0; }, SyncedState::Off));
}

void ZVSyncedPlaylist::update_mode(ZVPlayer* member, const PropertyChange* change)
{
    // The group stores no mode, as mode() reads the master's, so the master's change is passed on
    // and those of other members are dropped.
    if (member && change && member == master())
        announce(PropertyChange{kMode, change->oldValue, change->newValue});
}

void ZVSyncedPlaylist::update_digitalVolumeControl(ZVPlayer* member, const PropertyChange*)
{
    const int32_t state = aggregate(players(), [](const ZVPlayer* p) { return p->digitalVolumeControl(); }, SyncedState::Off);
    // Mixed counts as on, so one member with digital volume control is enough.
    setDigitalVolumeControl(state != SyncedState::Off);
    // A member's volume level depends on its digital volume control too.
    if (member)
        update_volFeatures(nullptr, nullptr);
}

void ZVSyncedPlaylist::update_volFeatures(ZVPlayer*, const PropertyChange*)
{
    // The strongest level among the members wins: one absolute member makes the group absolute,
    // otherwise one with steps makes it Steps.
    int level = VolumeLevel::None;
    for (const ZVPlayer* p : players()) {
        const int l = p->volumeFeatureLevel();
        if (l == VolumeLevel::Absolute) {
            level = VolumeLevel::Absolute;
            break;
        }
        if (l == VolumeLevel::Steps)
            level = VolumeLevel::Steps;
    }
    setVolFeatures(level);
    // A member's level decides whether it enters the average, so the volume has to follow.
    update_volume(nullptr, nullptr);
}

// --- Following the members -------------------------------------------------------------------

const QHash<QString, ZVSyncedPlaylist::Update>& ZVSyncedPlaylist::updateTable()
{
    // The names must match those built in observeValueForKeyPath.
    static const QHash<QString, Update> table{
        {QStringLiteral("update_volume:change:"), &ZVSyncedPlaylist::update_volume},
        {QStringLiteral("update_power:change:"), &ZVSyncedPlaylist::update_power},
        {QStringLiteral("update_mute:change:"), &ZVSyncedPlaylist::update_mute},
        {QStringLiteral("update_mode:change:"), &ZVSyncedPlaylist::update_mode},
        {QStringLiteral("update_digitalVolumeControl:change:"), &ZVSyncedPlaylist::update_digitalVolumeControl},
        {QStringLiteral("update_volFeatures:change:"), &ZVSyncedPlaylist::update_volFeatures},
    };
    return table;
}

void ZVSyncedPlaylist::registerObservers(ZVPlayer* player)
{
    if (!player)
        return;
    // Held weakly, so a notice for a player already destroyed is dropped instead of reaching a
    // dead pointer.
    QPointer<ZVPlayer> member(player);
    for (const QString& key : memberKeys()) {
        player->addObserver(this, key, [this, member](const PropertyChange& change) {
            if (member)
                observeValueForKeyPath(change.key, member.data(), &change);
        });
    }
}

void ZVSyncedPlaylist::unregisterObservers(ZVPlayer* player)
{
    if (player && player->observationCount() > 0)
        player->removeObserver(this);
}

void ZVSyncedPlaylist::observeValueForKeyPath(const QString& key, ZVPlayer* member, const PropertyChange* change)
{
    // Ignores a notice from a player that has left the group.
    if (!hasPlayer(member))
        return;
    const QString name = QStringLiteral("update_%1:change:").arg(key);
    const auto it = updateTable().constFind(name);
    if (it == updateTable().constEnd()) {
        Log::line(QStringLiteral("sync group: no handler %1").arg(name));
        return;
    }
    (this->*(*it))(member, change);
}

// --- Group controls ---------------------------------------------------------------------------

void ZVSyncedPlaylist::doPower(bool on)
{
    ZVPlayer* m = master();
    const QList<ZVPlayer*> others = [&] {
        QList<ZVPlayer*> out;
        for (ZVPlayer* p : players()) {
            if (p != m && p->isplayer())
                out.append(p);
        }
        return out;
    }();
    // The master is switched on before the others and off after them.
    if (on && m)
        m->doPower(true);
    for (ZVPlayer* p : others)
        p->doPower(on);
    if (!on && m)
        m->doPower(false);
}

void ZVSyncedPlaylist::doMute(bool on)
{
    for (ZVPlayer* p : players()) {
        if (p->isplayer())
            p->doMute(on);
    }
}

void ZVSyncedPlaylist::doVolume(float target) { sendVolume(target); }

// Returns the highest command id, 0 when the volume already equals the target, or -1 when no
// command went out.
int ZVSyncedPlaylist::sendVolume(float target)
{
    const int level = volFeatures();
    // A steps-only group has volume 0, so only the sign of the change matters. Clamping would turn
    // a step down, target -5, into 0 and send nothing.
    if (level != VolumeLevel::Steps) {
        target = std::clamp(target, 0.0f, 100.0f);
        if (target == volume())
            return 0;
    }
    int sent = -1;
    const float old = volume();
    const float d = target - old;
    const float h = d / 2;
    // Members at 20 and 60 average 40; for target 60, d is 20, h is 10 and f is 0.25. They go to
    // about 35 and 85, which average 60. The test for 0 avoids a division by zero.
    const float f = old == 0 ? 0.0f : d / (2 * old);
    const QList<ZVPlayer*> members = players();
    for (ZVPlayer* p : members) {
        if (p->volumeFeatureLevel() == VolumeLevel::Absolute) {
            const float v = p->volume();
            // Each member's share is kept within 0..100 on its own.
            sent = std::max(sent, p->volumeCommand(std::clamp(v + v * f + h + 0.01f, 0.0f, 100.0f)));
        } else if (d > 0) {
            // A member without absolute volume gets one step in the direction of the change,
            // whatever its size.
            sent = std::max(sent, p->doVolumeUp(kGroupStep));
        } else {
            sent = std::max(sent, p->doVolumeDown(kGroupStep));
        }
    }
    // Without an absolute level or a sent command the stored group volume stays as it was.
    if (level != VolumeLevel::Absolute || sent < 0)
        return sent;
    // Stored without an announcement.
    setValueForKeySilently(kVolume, double(target));
    for (ZVPlayer* p : members) {
        if (p->volumeFeatureLevel() == VolumeLevel::Absolute)
            p->setVolume(std::round(p->volume()));
    }
    return sent;
}

void ZVSyncedPlaylist::doVolumeWithNumber(const Value& volume) { doVolume(float(volume.toDouble())); }
// The step passed in is ignored. From 98 the target 103 is clamped to 100; at 100 nothing is sent
// and the answer is 0.
int ZVSyncedPlaylist::doVolumeUp(float) { return sendVolume(volume() + kGroupStep); }
int ZVSyncedPlaylist::doVolumeDown(float) { return sendVolume(volume() - kGroupStep); }
