// The player's status: its subscriptions, the keys of a pushed status, the
// rating, the volume features, the alarm indicator and the playlist-edit
// suppression.
#include "ZVPlayer.h"

#include "DictionaryZorvo.h"
#include "Scheduler.h"
#include "ZVPlayerHooks.h"
#include "ZVSyncedPlaylist.h"
#include "ZVTimeFormatter.h"

#include <QHash>

#include <cmath>

namespace {

struct StatusTables {
    // Filled by sendStatusFollowUps and consumed by processPreferenceUpdate, which learns from the
    // request id which preference a reply answers.
    QHash<QString, QString> pendingPreferences;  // request id -> preference asked for
    // True while a delayed volume query is scheduled; further requests are then absorbed by it.
    bool volumeQueryArmed = false;
    QObject classSide;  // owner of the class-side delayed call
};

StatusTables& tables()
{
    static auto* t = new StatusTables();  // lives for the process
    return *t;
}

const QString kPower = QStringLiteral("power");
const QString kMode = QStringLiteral("mode");
const QString kTracks = QStringLiteral("playlist_tracks");
const QString kCurrentTrack = QStringLiteral("currentTrack");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kShuffle = QStringLiteral("shuffle");
const QString kRepeat = QStringLiteral("repeat");
const QString kCurIndex = QStringLiteral("playlist_cur_index");
const QString kDuration = QStringLiteral("duration");
const QString kTime = QStringLiteral("time");
const QString kSleep = QStringLiteral("sleep");
const QString kCustomRepeat = QStringLiteral("useCustomRepeat");
const QString kCustomShuffle = QStringLiteral("useCustomShuffle");
const QString kUseTrackStat = QStringLiteral("useTrackStat");
const QString kRating = QStringLiteral("rating");
const QString kAlarmState = QStringLiteral("alarm_state");
const QString kAlarmsEnabled = QStringLiteral("alarmsEnabled");
const QString kPlayerStatusChannel = QStringLiteral("/slim/playerstatus");
const QString kExternalVolumeChannel = QStringLiteral("/slim/getexternalvolumeinfo");
const QString kExternalVolume = QStringLiteral("getexternalvolumeinfo");
constexpr double kVolumeQueryDelay = 0.25;
constexpr int kSecondsPerDay = 86400;

// Accepts a number or text holding one, so 42 and " 42 " both give 42. Anything else, a missing
// key included, gives no value, which lets callers tell "not sent" from 0.
std::optional<double> asNumber(const Value& v)
{
    if (v.isNumber())
        return v.toDouble();
    if (const QString* s = v.stringPtr()) {
        bool ok = false;
        const double d = s->trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Unwraps nested lists down to their first plain value: [[1, 2], 3] gives 1. An empty list on the
// way gives a null value.
Value firstOf(Value v)
{
    while (v.isList()) {
        const List l = v.toList();
        if (l.isEmpty())
            return Value();
        v = l.at(0);
    }
    return v;
}

// A player reply action bound to the player: dropped once the player is gone.
template <typename Fn>
MessageAction bound(ZVPlayer* player, const QString& name, Fn fn)
{
    QPointer<ZVPlayer> self(player);
    return MessageAction{name, [self, fn](const Dict& m) {
                             if (self)
                                 (self.data()->*fn)(m);
                         }};
}

}  // namespace

// The flag and the delayed call must be reset together: with the call cancelled but the flag still
// set, doGetVolumeSub would never arm another query.
void ZVPlayer::resetStatusTables()
{
    StatusTables& t = tables();
    t.pendingPreferences.clear();
    t.volumeQueryArmed = false;
    Scheduler::instance().cancelAll(&t.classSide);
}

// --- Subscriptions ------------------------------------------------------------------------------

void ZVPlayer::subscribeUpdate()
{
    // Only a player on the current server subscribes; for others the call does nothing.
    ZVServer* s = server();
    if (!s || s != ZVServer::currentServer())
        return;
    const List status{QStringLiteral("status"), QStringLiteral("-"), 1, QStringLiteral("tags:uBJjKlaxc"), QStringLiteral("subscribe:42")};
    // The stream keeps one notifier per subscription, so a renewal replaces the previous one.
    const int id = s->requestCometSubscription(status, kPlayerStatusChannel, this, this,
                                               bound(this, QStringLiteral("processCometUpdate"), &ZVPlayer::processCometUpdate),
                                               ErrorAction());
    if (id < 0)
        return;  // the next stream-connected event renews it
    QPointer<ZVPlayer> self(this);
    // The feedback of this subscription arms a separate one-off query through doGetVolumeSub. Both
    // answers end in processGetVolumeUpdate.
    s->requestCometSubscription(List{kExternalVolume}, kExternalVolumeChannel, this, this,
                                bound(this, QStringLiteral("processGetVolumeUpdate"), &ZVPlayer::processGetVolumeUpdate),
                                [self](const Dict&, ZVPlayer*) {
                                    if (self)
                                        self->doGetVolumeSub();
                                },
                                ErrorAction());
}

// Handles one pushed status. A message without data leaves the player as it is, but the alarm
// follow-ups are still sent; a null message does neither.
void ZVPlayer::processCometUpdate(const Dict& message)
{
    if (message.isNull())
        return;
    const Dict data = message.value(QStringLiteral("data")).toDict();
    if (!data.isNull())
        playerUpdate(data);
    sendStatusFollowUps();
}

// Asks for the alarm preference before the alarm list, because processAlarmsUpdate judges the list
// by the alarmsEnabled_ that the first reply sets.
void ZVPlayer::sendStatusFollowUps()
{
    const int id = requestCMD(List{QStringLiteral("playerpref"), kAlarmsEnabled, QStringLiteral("?")}, this,
                              bound(this, QStringLiteral("processPreferenceUpdate"), &ZVPlayer::processPreferenceUpdate),
                              ErrorAction());
    if (id > 0)
        tables().pendingPreferences.insert(QString::number(id), kAlarmsEnabled);
    requestCMD(List{QStringLiteral("alarms"), 0, 100, QStringLiteral("filter:enabled")}, this,
               bound(this, QStringLiteral("processAlarmsUpdate"), &ZVPlayer::processAlarmsUpdate), ErrorAction());
}

// Asks for the status once, without a subscription. The reply goes to the caller's action, so
// playerUpdate does not run unless that action calls it.
int ZVPlayer::singleUpdateWithTarget(QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(List{QStringLiteral("status"), QStringLiteral("-"), 1, QStringLiteral("tags:uBJjKlax")}, target, action, error);
}

// --- A status -------------------------------------------------------------------------------------

void ZVPlayer::playerUpdate(const Dict& data)
{
    // Keys missing from the status are not treated alike: most leave the present value, while
    // duration and sleep fall back to 0, and the index does so when the playlist is empty.
    if (data.isNull())
        return;

    // A negative volume is the volume of a muted player; 0 shows as muted too.
    if (const auto v = asNumber(data.value(QStringLiteral("mixer volume")))) {
        // A value of -35 gives volume 35 with mute on.
        const float volume = float(std::fabs(*v));
        if (volume != this->volume()) {
            setVolume(volume);
            volumeFollowed(volume);
        }
        // Set even when the volume is unchanged, since going from 35 to -35 changes nothing but
        // the mute state.
        setMute(*v > 0 ? SyncedState::Off : SyncedState::On);
    }
    if (data.contains(kPower))
        setPower(data.value(kPower).toBool() ? SyncedState::On : SyncedState::Off);
    if (const Value mode = data.value(kMode); mode.isString())
        setValueForKey(kMode, mode);
    if (data.contains(QStringLiteral("player_name"))) {
        const Value name = data.value(QStringLiteral("player_name"));
        setName(name.isString() ? name.toString() : !model_.isEmpty() ? model_ : QStringLiteral("Player"));
    }
    const Value tracks = data.value(kTracks);
    // Stored before the index is handled, as the fallback there reads playlist_tracks().
    if (const auto n = asNumber(tracks))
        setValueForKey(kTracks, int64_t(*n));

    const List loop = data.value(QStringLiteral("playlist_loop")).toList();
    if (!loop.isNull() && !loop.isEmpty()) {
        Dict track = loop.at(0).toDict();
        if (!track.isNull()) {
            // A remote stream names its station in the status, not in the entry.
            const bool remote = asNumber(track.value(QStringLiteral("remote"))).value_or(0) != 0;
            const Value title = data.value(QStringLiteral("current_title"));
            // The station title fills the album only if the entry has no album text of its own. It
            // goes into the track before the comparison in updateTrackData, so a new title counts
            // as a changed track.
            if (remote && !track.value(QStringLiteral("album")).isString() && !title.isNull())
                track.insert(QStringLiteral("album"), title);
            updateTrackData(track);
        }
    } else if (asNumber(tracks).value_or(0) == 0) {
        // Without an entry the track is cleared only if the count is 0 or not given as a number. A
        // status reporting 12 tracks but no entry keeps the present track.
        updateTrackData(Dict::null());
    }

    if (const auto t = asNumber(data.value(QStringLiteral("playlist_timestamp"))))
        setValueForKey(kTimestamp, *t);
    if (const auto n = asNumber(data.value(QStringLiteral("playlist shuffle"))))
        setValueForKey(kShuffle, int64_t(*n));
    if (const auto n = asNumber(data.value(QStringLiteral("playlist repeat"))))
        setValueForKey(kRepeat, int64_t(*n));
    if (data.contains(kCurIndex)) {
        if (const auto n = asNumber(data.value(kCurIndex)))
            setValueForKey(kCurIndex, int64_t(*n));
    } else if (playlist_tracks() == 0) {
        setValueForKey(kCurIndex, 0);
    }
    if (data.contains(kDuration)) {
        if (const auto n = asNumber(data.value(kDuration)))
            setValueForKey(kDuration, int64_t(*n));
    } else {
        // A missing duration means that none is known, so the length of the previous track must
        // not stay.
        setValueForKey(kDuration, 0);
    }
    if (const auto n = asNumber(data.value(kTime)))
        setValueForKey(kTime, int64_t(*n));
    if (data.contains(QStringLiteral("will_sleep_in"))) {
        if (const auto n = asNumber(data.value(QStringLiteral("will_sleep_in"))))
            setValueForKey(kSleep, int64_t(*n));
    } else {
        setValueForKey(kSleep, 0);
    }
    applySyncKeys(data);
}

// Brings the player's group in line with the sync keys of a status. When the present group already
// has the right master, it returns before the list of slaves is read.
void ZVPlayer::applySyncKeys(const Dict& data)
{
    const ZVServer* current = ZVServer::currentServer();
    // Without a sync_master key the player counts as its own master. An id that is not known gives
    // null, and so does a master on another server in the next step.
    ZVPlayer* master = data.contains(QStringLiteral("sync_master")) ? findPlayer(stringForKey(data, QStringLiteral("sync_master"))) : this;
    if (master && (!current || master->server() != current))
        master = nullptr;
    ZVSyncedPlaylist* present = syncedPlaylist();
    if (present && present->master() == master)
        return;

    PlayerList members;
    const QString slaves = stringForKey(data, QStringLiteral("sync_slaves"));
    for (const QString& id : slaves.split(u',', Qt::SkipEmptyParts)) {
        if (ZVPlayer* p = findPlayer(id.trimmed())) {
            // The list is created with the first known slave, so it stays unset, rather than
            // empty, when there is none. Unknown ids are skipped.
            if (!members)
                members.emplace();
            members->append(p);
        }
    }
    ZVSyncedPlaylist* group = ZVSyncedPlaylist::syncedPlaylistWithMaster(master, members);
    // Without a group it is no member of any either.
    if (!group) {
        if (ZVSyncedPlaylist* old = ZVSyncedPlaylist::findPlaylist4Player(this))
            old->removePlayer(this);
    }
    setSyncedPlaylist(group);
    // Reordering is announced only if the player ended up in a different group, not for each
    // status.
    if (group != present)
        launchNotifications(PlayerEvent::PlayersReordered);
}

// Takes over a track and returns whether it differed from the present one. An equal track stops
// here, so repeated statuses do not ask for the rating again.
bool ZVPlayer::updateTrackData(const Dict& track)
{
    const Dict present = currentTrack();
    // Two null tracks count as equal, a null and a real one as different, and two real ones are
    // compared by content.
    if (track.isNull() ? present.isNull() : (!present.isNull() && track == present))
        return false;
    const Dict buttons = track.isNull() ? Dict::null() : track.value(QStringLiteral("buttons")).toDict();
    // A track without buttons sets null here, which removes the custom repeat and shuffle of the
    // track before it.
    setValueForKey(kCustomRepeat, buttons.isNull() ? Value() : buttons.value(QStringLiteral("repeat")));
    setValueForKey(kCustomShuffle, buttons.isNull() ? Value() : buttons.value(QStringLiteral("shuffle")));
    updateTrackStat(track);
    setValueForKey(kCurrentTrack, track.isNull() ? Value() : Value(track));
    return true;
}

// --- Rating ----------------------------------------------------------------------------------------

void ZVPlayer::updateTrackStat(const Dict& track)
{
    const bool remote = !track.isNull() && Value(stringForKey(track, QStringLiteral("remote"))).toBool();
    const Value id = track.isNull() ? Value() : nonNullObjextForKey(track, QStringLiteral("id"));
    // Only a local track with an id is looked up. The flag then keeps its value until
    // refreshTrackStat gets the reply; in the other cases it is switched off at once.
    if (!remote && !id.isNull()) {
        getTrackStatRating(id, this, bound(this, QStringLiteral("refreshTrackStat"), &ZVPlayer::refreshTrackStat));
        return;
    }
    setValueForKey(kUseTrackStat, false);
}

// Turns a rating reply into the flag and the value. A reply without data or without a numeric
// rating switches the flag off and leaves the stored rating alone.
void ZVPlayer::refreshTrackStat(const Dict& reply)
{
    const Dict data = reply.isNull() ? Dict::null() : reply.value(QStringLiteral("data")).toDict();
    if (data.isNull()) {
        setValueForKeyAlways(kUseTrackStat, false);
        return;
    }
    const auto rating = asNumber(data.value(kRating));
    if (!rating) {
        setValueForKey(kUseTrackStat, false);
        return;
    }
    setValueForKey(kUseTrackStat, true);
    // The detour through float limits the value to single precision: 0.1 is stored as about
    // 0.10000000149.
    setValueForKeyAlways(kRating, double(float(*rating)));
}

// --- External volume information -------------------------------------------------------------------

void ZVPlayer::processGetVolumeUpdate(const Dict& message)
{
    // Feature bits are only added here, never removed. Once bit 8 is set, further messages are
    // ignored.
    int features = volFeatures();
    if (features & 8 || message.isNull())
        return;
    const List data = message.value(QStringLiteral("data")).toList();
    if (data.isNull() || data.size() < 2 || data.at(0).toString() != kExternalVolume)
        return;
    // Element 0 is the command's name, checked above; the items follow as key:value text.
    // "relative:1" splits at index 8 into the key "relative" and the value "1".
    for (int i = 1; i < data.size(); ++i) {
        const QString item = textForm(data.at(i));
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = item.left(colon);
        const bool on = Value(item.mid(colon + 1)).toBool();
        if (key == QLatin1String("precise") && on) {
            features |= 8;
            // Items after an enabled "precise" are not read. Starting from 0, "relative:1"
            // followed by "precise:1" gives 9, the reverse order 8.
            break;
        }
        if (key == QLatin1String("relative") && on)
            features |= 1;
    }
    setVolFeatures(features);
}

// Gathers requests: however many players ask within the quarter second, a single query is sent.
void ZVPlayer::doGetVolumeSub()
{
    StatusTables& t = tables();
    if (t.volumeQueryArmed)
        return;
    t.volumeQueryArmed = true;
    Scheduler::instance().after(&t.classSide, QStringLiteral("doGetVolumeSub"), kVolumeQueryDelay,
                                [] { doGetVolumeSubOfCurrentPlayer(); });
}

void ZVPlayer::doGetVolumeSubOfCurrentPlayer()
{
    // Cleared before the checks, so that a call that finds no player or server does not block the
    // next request.
    tables().volumeQueryArmed = false;
    // The player is looked up when the delay ends, so the query is for whoever is current then,
    // not for the player that armed it.
    ZVPlayer* player = currentPlayer();
    ZVServer* s = ZVServer::currentServer();
    if (!player || !s)
        return;
    s->requestCometCMD(List{kExternalVolume}, player, player,
                       bound(player, QStringLiteral("processGetVolumeUpdate"), &ZVPlayer::processGetVolumeUpdate),
                       FeedbackAction(), ErrorAction());
}

// --- Alarm indicator --------------------------------------------------------------------------------

void ZVPlayer::processPreferenceUpdate(const Dict& reply)
{
    if (reply.isNull() || !reply.contains(QStringLiteral("id")))
        return;
    const Dict data = reply.value(QStringLiteral("data")).toDict();
    if (data.isNull())
        return;
    // The pending requests are keyed by text, so the id is brought to text whatever form the reply
    // uses.
    const QString id = textForm(reply.value(QStringLiteral("id")));
    auto& pending = tables().pendingPreferences;
    const auto it = pending.find(id);
    if (it == pending.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const QString preference = *it;
    pending.erase(it);
    if (preference != kAlarmsEnabled)
        return;
    alarmsEnabled_ = firstOf(data.value(QStringLiteral("_p2"))).toInt() != 0;
    // Switching alarms off clears the indicator at once. Switching them on leaves it to
    // processAlarmsUpdate, which knows the alarm times.
    if (!alarmsEnabled_)
        setValueForKey(kAlarmState, false);
}

// Lights the indicator if an alarm of the list falls on today, or on tomorrow before the present
// time of day. One match is enough; a reply without data changes nothing.
void ZVPlayer::processAlarmsUpdate(const Dict& reply)
{
    const Dict data = reply.isNull() ? Dict::null() : reply.value(QStringLiteral("data")).toDict();
    if (data.isNull())
        return;
    const List alarms = data.value(QStringLiteral("alarms_loop")).toList();
    if (alarms.isNull() || !alarmsEnabled_) {
        setValueForKey(kAlarmState, false);
        return;
    }
    const QDateTime moment = Scheduler::instance().wallTime();
    // Qt counts Monday as 1 and Sunday as 7, so the remainder turns Sunday into 0 and leaves the
    // other days alone.
    const int today = moment.date().dayOfWeek() % 7;  // Sunday 0 .. Saturday 6
    const int now = ZVTimeFormatter::secondsFromTimeString(ZVTimeFormatter::stringFromDate(moment));
    for (const Value& v : alarms) {
        const Dict alarm = v.toDict();
        if (alarm.isNull() || !alarm.value(QStringLiteral("dow")).isString())
            continue;
        const int64_t time = intForKey(alarm, QStringLiteral("time"));
        for (const QString& day : alarm.value(QStringLiteral("dow")).toString().split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int d = day.trimmed().toInt(&ok);
            if (!ok || d < 0 || d > 6)
                continue;
            // Today's alarms count all day; tomorrow's (Sunday after Saturday too) until their time of day.
            const int ahead = (d - today + 7) % 7;
            if (ahead > 1)
                continue;
            // At 22:00 now is 79200. An alarm tomorrow at 7:00 gives 86400 + 25200 - 79200 = 32400
            // and counts; one at 23:00 gives 90000 and does not.
            if (int64_t(ahead) * kSecondsPerDay + time - now < kSecondsPerDay) {
                setValueForKey(kAlarmState, true);
                return;
            }
        }
    }
    setValueForKey(kAlarmState, false);
}

// --- Playlist-edit suppression ---------------------------------------------------------------------------

void ZVPlayer::addInhibit(bool oneTrackLess)
{
    // The track count is taken with the first edit only; later ones work on the expected count.
    // Two single deletes from 10 tracks leave inhibit_ at 2 and inhibitTracks_ at 8.
    if (inhibit_ == 0)
        inhibitTracks_ = playlist_tracks();
    ++inhibit_;
    if (oneTrackLess)
        --inhibitTracks_;
}

void ZVPlayer::resetInhibit(bool clear)
{
    // A bulk delete counts down once per reply: below zero until the next clear.
    if (clear)
        inhibit_ = 0;
    else
        --inhibit_;
}

// True while edits are outstanding and the playlist has reached the expected length, 8 in the case
// of two deletes from 10. A counter at or below zero suppresses nothing.
bool ZVPlayer::checkInhibit() const { return inhibit_ > 0 && playlist_tracks() == inhibitTracks_; }
