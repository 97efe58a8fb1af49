// Following the current player, its sync group and the group's master, key
// by key, and the cover art.
#include "NowPlayingViewController.h"

#include "AppDelegate.h"
#include "NPText.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NPTimeText.h"
#include "NPUIArtworkView.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPlaylist.h"
#include "NPUISliders.h"
#include "NPUIStars.h"
#include "NPUITitle.h"
#include "NowPlayingClassState.h"
#include "Scheduler.h"
#include "ZVImageControl.h"
#include "ZVImageLoader.h"
#include "ZVPlayer.h"
#include "ZVSyncedPlaylist.h"

#include <algorithm>
#include <cmath>

namespace {

const QStringList& playerKeys()
{
    // update_all runs the handlers in this order. Duration precedes time, which comes with the
    // transport keys, so the slider has its maximum before its value; currentTrack precedes
    // artwork, because it sets the path that update_artwork loads.
    static const QStringList k{"name", "playlist_tracks", "shuffle", "repeat", "playlist_cur_index", "duration", "useTrackStat",
                               "rating", "currentTrack", "useCustomRepeat", "useCustomShuffle", "artwork", "timestamp", "syncedPlaylist"};
    return k;
}
const QStringList& groupKeys()
{
    // Watched on the group itself, also when synced controls are off. No key here appears in the
    // other three lists, so dropping one list from an object leaves its other observations in
    // place.
    static const QStringList k{"master", "playerCount"};
    return k;
}
const QStringList& volumeKeys()
{
    // Watched on the group with synced controls, else on the current player.
    static const QStringList k{"volume", "digitalVolumeControl", "volFeatures", "mute", "power"};
    return k;
}
const QStringList& transportKeys()
{
    // Watched on the group's master with synced controls, else on the current player.
    static const QStringList k{"mode", "time"};
    return k;
}


Image coverImage(const char* name) { return Image::named(QString::fromLatin1(name)).stretchableImage(0, 0); }

// The observed objects are remembered as plain QObjects, and this finds their observable side
// again. Null or another type gives null, which observe and stopObserving ignore.
Observable* observable(QObject* o)
{
    if (auto* p = qobject_cast<ZVPlayer*>(o))
        return p;
    if (auto* g = qobject_cast<ZVSyncedPlaylist*>(o))
        return g;
    return nullptr;
}

// The landscape bar: the share of the song played, on 480 points.
qreal barWidth(const ZVPlayer* m)
{
    // A stream without a known length would divide by zero, so it gets an empty bar. Otherwise 60
    // of 240 seconds gives 120 points, and a time past the end stays at 480.
    if (!m || m->duration() <= 0)
        return 0;
    return std::clamp(480.0 * m->time() / m->duration(), 0.0, 480.0);
}

}

const QHash<QString, NowPlayingViewController::Handler>& NowPlayingViewController::handlers()
{
    using C = NowPlayingViewController;
    // The one place where a key meets its method, for single changes in dispatch as well as for
    // update_all. A custom button and its plain state share a handler, since one replaces the
    // other. A key missing here yields a null handler and is skipped.
    static const QHash<QString, Handler> table{
        {"name", &C::update_name},
        {"playlist_tracks", &C::update_playlist_tracks},
        {"playlist_cur_index", &C::update_playlist_cur_index},
        {"timestamp", &C::update_timestamp},
        {"duration", &C::update_duration},
        {"time", &C::update_time},
        {"mode", &C::update_mode},
        {"useTrackStat", &C::update_useTrackStat},
        {"rating", &C::update_rating},
        {"shuffle", &C::update_shuffle},
        {"useCustomShuffle", &C::update_shuffle},
        {"repeat", &C::update_repeat},
        {"useCustomRepeat", &C::update_repeat},
        {"volume", &C::update_volume},
        {"digitalVolumeControl", &C::update_digitalVolumeControl},
        {"volFeatures", &C::update_volFeatures},
        {"mute", &C::update_mute},
        {"power", &C::update_power},
        {"playerCount", &C::update_playerCount},
        {"master", &C::update_master},
        {"syncedPlaylist", &C::update_syncedPlaylist},
        {"currentTrack", &C::update_currentTrack},
        {"artwork", &C::update_artwork},
    };
    return table;
}

// --- Observation ---------------------------------------------------------------------------------------

ZVSyncedPlaylist* NowPlayingViewController::groupOf(ZVPlayer* player) const { return player ? player->syncedPlaylist() : nullptr; }

// The player that transport and time belong to: the group's master with synced controls, else the
// current player. Null when there is no current player.
ZVPlayer* NowPlayingViewController::mainPlayer() const
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    ZVSyncedPlaylist* g = groupOf(p);
    if (useSyncedControls_ && g && g->master())
        return g->master();
    return p;
}

// What volume, mute and power act on. With synced controls this is the group as a whole, not its
// master; without a group it falls back to the current player, which may be null.
ZVSyncedFeatures* NowPlayingViewController::syncSource() const
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    ZVSyncedPlaylist* g = groupOf(p);
    if (useSyncedControls_ && g)
        return g;
    return p;
}

void NowPlayingViewController::observe(Observable* object, QObject* identity, const QStringList& keys)
{
    if (!object)
        return;
    // The callback may outlive the observed object, so it holds a guarded pointer and does nothing
    // once the object is gone.
    QPointer<QObject> guard(identity);
    for (const QString& key : keys) {
        // One observation per key and object, however often it is asked for.
        object->removeObserver(this, key);
        object->addObserver(this, key, [this, guard](const PropertyChange& change) {
            if (guard)
                dispatch(guard, change);
        });
    }
}

void NowPlayingViewController::stopObserving(Observable* object, const QStringList& keys)
{
    if (!object)
        return;
    for (const QString& key : keys)
        object->removeObserver(this, key);
}

// Lets through changes from the current player, its group and its main player; a late change from
// a player no longer followed is dropped. The handler is given the current player, not the sender,
// so handlers for group or master values look their source up themselves.
void NowPlayingViewController::dispatch(QObject* observed, const PropertyChange& change)
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p || (observed != p && observed != groupOf(p) && observed != mainPlayer()))
        return;
    const Handler h = handlers().value(change.key);
    if (h)
        (this->*h)(p, &change);
}

void NowPlayingViewController::registerObservers()
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p)
        return;
    observe(p, p, playerKeys());
    ZVSyncedPlaylist* g = groupOf(p);
    observe(g, g, groupKeys());
    // Remembered because the player may belong to another group by the time the observers are
    // removed.
    groupObserved_ = g;
    registerSyncObservers(p);
}

void NowPlayingViewController::registerSyncObservers(ZVPlayer* p)
{
    if (!p)
        return;
    ZVSyncedPlaylist* g = groupOf(p);
    // Both targets follow the rules of syncSource and mainPlayer. They must agree with them, or
    // the handlers would read one object while the changes come from another.
    QObject* volume = useSyncedControls_ && g ? static_cast<QObject*>(g) : p;
    QObject* transport = useSyncedControls_ && g && g->master() ? static_cast<QObject*>(g->master()) : p;
    observe(observable(volume), volume, volumeKeys());
    observe(observable(transport), transport, transportKeys());
    // These two pointers are the record of where the keys are registered; unregisterSyncObservers
    // relies on them alone.
    volumeObserved_ = volume;
    transportObserved_ = transport;
}

void NowPlayingViewController::unregisterSyncObservers(ZVPlayer*)
{
    // Works on the remembered objects, not on the player passed in, since the group or its master
    // may have changed since registration.
    stopObserving(observable(volumeObserved_), volumeKeys());
    stopObserving(observable(transportObserved_), transportKeys());
    volumeObserved_.clear();
    transportObserved_.clear();
}

void NowPlayingViewController::unregisterObservers(ZVPlayer* p)
{
    if (p)
        stopObserving(p, playerKeys());
    unregisterSyncObservers(p);
    stopObserving(observable(groupObserved_), groupKeys());
    groupObserved_.clear();
}

// Refreshes everything without a change to report: each handler gets a null change and, when no
// player is selected, a null player. New handlers in the table have to cope with both.
void NowPlayingViewController::update_all()
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    for (const QStringList* keys : {&playerKeys(), &groupKeys(), &volumeKeys(), &transportKeys()}) {
        for (const QString& key : *keys) {
            if (const Handler h = handlers().value(key))
                (this->*h)(p, nullptr);
        }
    }
}

void NowPlayingViewController::zvSettingChanged(const Notification& n)
{
    if (n.userInfo.isNull() || n.userInfo.value(QStringLiteral("ZorvoSettingName")).toString() != AppStateKey::noSyncControl)
        return;
    // The setting is worded in the negative, so true switches synced controls off.
    const bool synced = !n.userInfo.value(QStringLiteral("ZorvoSettingValue")).toBool();
    if (synced == useSyncedControls_)
        return;
    ZVPlayer* p = ZVPlayer::currentPlayer();
    unregisterSyncObservers(p);
    // The flag must change before the observers are registered again, because
    // registerSyncObservers and the handlers choose between group and player by it.
    useSyncedControls_ = synced;
    registerSyncObservers(p);
    update_all();
}

// The old player is released while visiblePlayer_ still points to it. registerObservers and
// update_all then read the current player rather than the argument, so the selection must already
// have moved when this is called.
void NowPlayingViewController::announcePlayerChange(ZVPlayer* p)
{
    unregisterObservers(visiblePlayer_);
    // Dropping the request makes the new player's cover load even when its path equals the old
    // one, which update_artwork would otherwise take as already shown.
    imageRequest_.reset();
    visiblePlayer_ = p;
    registerObservers();
    update_all();
}

void NowPlayingViewController::announcePlayerRemoved(ZVPlayer* p)
{
    // Removing a player that is not on show leaves the screen and its observers alone.
    if (!p || p != visiblePlayer_)
        return;
    unregisterObservers(p);
    visiblePlayer_.clear();
}

void NowPlayingViewController::announcePlayerAdded(ZVPlayer*) { reInit(); }

void NowPlayingViewController::announcePlayersReordered() { reInit(); }

void NowPlayingViewController::notifyServerChange(const Notification& n)
{
    // The sender is the server whose players are to go; a notification with any other object is
    // ignored.
    if (auto* old = qobject_cast<ZVServer*>(n.object))
        ZVPlayer::flushPlayersForServer(old);
}

// --- Handlers ----------------------------------------------------------------------------------------------

void NowPlayingViewController::update_name(ZVPlayer* p, const PropertyChange*)
{
    ZVSyncedPlaylist* g = groupOf(p);
    QString shown;
    // A group of one shows as that player. With more, the members' names are joined, as in "Group
    // (Den, Kitchen)"; nameless members are left out, and if none has a name the general text is
    // used.
    if (useSyncedControls_ && g && g->playerCount() > 1) {
        QStringList names;
        for (const ZVPlayer* member : g->players()) {
            if (!member->name().isEmpty())
                names << member->name();
        }
        shown = names.isEmpty() ? QStringLiteral("Group of Players") : fillTemplate(QStringLiteral("Group (%@)"), {names.join(QStringLiteral(", "))});
    } else if (p && !p->name().isEmpty()) {
        shown = p->name();
    } else {
        shown = npText("NO_PLAYER_FOUND", "no player connected");
    }
    o_.playerName->setText(shown);
    if (delegate_)
        delegate_->update_player_name(shown);
}

void NowPlayingViewController::update_playlist_tracks(ZVPlayer* p, const PropertyChange*)
{
    // The counter shows the number of tracks as well as the position, so a change of either is
    // drawn by the same method.
    update_playlist_cur_index(p, nullptr);
    if (p && playlistPage_)
        playlistPage_->checkPlaylistWithTimestamp(p->timestamp(), p->playlist_tracks());
}

void NowPlayingViewController::update_playlist_cur_index(ZVPlayer* p, const PropertyChange*)
{
    // The index counts from 0 and the counter from 1: index 2 of 12 tracks reads "3 of 12". With
    // no tracks both numbers are 0. The playlist page gets the raw index, without the limit.
    const int tracks = p ? std::max(0, p->playlist_tracks()) : 0;
    const int index = p ? p->playlist_cur_index() : 0;
    // An index past the end shows as the last track.
    const int k = tracks > 0 ? std::clamp(index + 1, 1, tracks) : 0;
    const QString counter = QStringLiteral("%1 %2 %3").arg(k).arg(npText("OUT_OF", "of")).arg(tracks);
    o_.lNumTracks->setText(counter);
    if (p && playlistPage_)
        playlistPage_->updateCurrentTrack(index);
    if (delegate_)
        delegate_->update_tracks_string(counter);
}

void NowPlayingViewController::update_timestamp(ZVPlayer* p, const PropertyChange*)
{
    if (p && p == ZVPlayer::currentPlayer() && playlistPage_)
        playlistPage_->checkPlaylistWithTimestamp(p->timestamp(), p->playlist_tracks());
}

void NowPlayingViewController::update_duration(ZVPlayer* p, const PropertyChange*)
{
    // A negative duration counts as 0, so the slider's maximum cannot fall below its start.
    const int duration = p ? std::max(0, p->duration()) : 0;
    o_.progressSlider->setMaximumValue(float(duration));
    o_.landscapeBar->setFrame(Rect(0, 79, barWidth(p), 1));
    o_.duration->setText(NPTimeText::text(duration));
    if (delegate_)
        delegate_->update_duration(duration);
}

void NowPlayingViewController::update_time(ZVPlayer*, const PropertyChange*)
{
    // Time comes from the main player, which can be the group's master, so the player passed in is
    // not used.
    const ZVPlayer* m = mainPlayer();
    const int time = m ? std::max(0, m->time()) : 0;
    // The finger on the slider wins over the tick.
    if (!o_.progressSlider->isTracking())
        o_.progressSlider->setValue(float(time), true);
    o_.landscapeBar->setFrame(Rect(0, 79, barWidth(m), 1));
    o_.elapsed->setText(NPTimeText::text(time));
    if (delegate_)
        delegate_->update_elapsed(time);
}

void NowPlayingViewController::update_mode(ZVPlayer*, const PropertyChange*)
{
    const ZVPlayer* m = mainPlayer();
    const bool playing = m && m->mode() == QLatin1String("play");
    // The button shows what a press would do, the opposite of the present state. doPlayPause reads
    // this mode back to choose its command.
    const Value mode = playing ? Value("pause") : Value("play");
    const QString label = playing ? npText("PAUSE", "Pause") : npText("PLAY", "Play");
    for (NPUIMultiStateButton* b : {o_.modeButton, o_.landscapeMode}) {
        b->setMode(mode);
        b->setAccessibilityLabel(label);
    }
    // The title travels with the playback state, which is why update_currentTrack calls this
    // method too. Any mode other than "play" and "pause" is reported as stopped, as is having no
    // player.
    const QString title = m ? stringForKey(m->currentTrack(), QStringLiteral("title")) : QString();
    RemoteControl::shared().setNowPlaying(title, playing ? RemoteControl::Playback::Playing
                                                 : m && m->mode() == QLatin1String("pause") ? RemoteControl::Playback::Paused
                                                                                            : RemoteControl::Playback::Stopped);
}

void NowPlayingViewController::update_useTrackStat(ZVPlayer* p, const PropertyChange*)
{
    const bool use = p && p->useTrackStat();
    // The stars appear only together with the progress overlay, so with that overlay hidden they
    // stay hidden even if the player supports ratings.
    o_.ratingOverlay->setHidden(!(use && !o_.progressOverlay->isHidden()));
    if (delegate_)
        delegate_->update_use_rating(use);
}

void NowPlayingViewController::update_rating(ZVPlayer* p, const PropertyChange*)
{
    const float rating = p ? p->rating() : 0;
    // A rating that is not a finite number is drawn as no stars.
    o_.ratingStars->setValue(std::isfinite(rating) ? rating : 0);
    if (delegate_)
        delegate_->update_rating(rating);
}

void NowPlayingViewController::update_shuffle(ZVPlayer* p, const PropertyChange*)
{
    const Dict custom = p ? p->useCustomShuffle() : Dict::null();
    const int state = p ? p->shuffle() : 0;
    // A custom button takes precedence over the numbered state, which then affects neither image
    // nor mode.
    if (!custom.isNull()) {
        customRepeatShuffle(custom, QStringLiteral("shuffle"));
    } else {
        // The position is the server's number: 0 none, 1 songs, 2 albums. A number outside the
        // list leaves the button as it was.
        static const QStringList modes{"none", "songs", "albums"};
        if (state >= 0 && state < modes.size()) {
            o_.shuffleButton->setMode(modes.at(state));
            if (delegate_)
                delegate_->update_shuffle_state(modes.at(state));
        }
    }
    // With a custom button the label is its tooltip, else the text for the state.
    o_.shuffleButton->setAccessibilityLabel(accLabelShuffle(state, custom.isNull() ? Value() : Value(custom)));
    View::postAccessibilityLayoutChanged();
}

void NowPlayingViewController::update_repeat(ZVPlayer* p, const PropertyChange*)
{
    const Dict custom = p ? p->useCustomRepeat() : Dict::null();
    const int state = p ? p->repeat() : 0;
    if (!custom.isNull()) {
        customRepeatShuffle(custom, QStringLiteral("repeat"));
    } else {
        // The position is the server's number, so song is 1 and playlist 2. doRepeat visits them
        // in the other order, which is why it maps names to numbers and does not count up.
        static const QStringList modes{"none", "song", "playlist"};
        if (state >= 0 && state < modes.size()) {
            o_.repeatButton->setMode(modes.at(state));
            if (delegate_)
                delegate_->update_repeat_state(modes.at(state));
        }
    }
    o_.repeatButton->setAccessibilityLabel(accLabelRepeat(state, custom.isNull() ? Value() : Value(custom)));
    View::postAccessibilityLayoutChanged();
}

void NowPlayingViewController::update_volume(ZVPlayer*, const PropertyChange*)
{
    const ZVSyncedFeatures* source = syncSource();
    const float volume = source ? source->volume() : 0;
    // A drag in progress wins over the reported volume, or the knob would jump under the finger.
    // The delegate is told either way.
    if (!o_.volumeControl->isTracking())
        o_.volumeControl->setValue(std::isfinite(volume) ? volume : 0, true);
    if (delegate_)
        delegate_->update_volume(volume);
}

// The kind of volume control on offer: the group's with synced controls, else the player's own.
// Without a player it is 0, whatever the source.
int NowPlayingViewController::volumeLevel(ZVPlayer* p) const
{
    if (!p)
        return 0;
    const ZVSyncedFeatures* source = syncSource();
    return useSyncedControls_ && source ? source->volumeFeatureLevel() : p->volumeFeatureLevel();
}

void NowPlayingViewController::update_digitalVolumeControl(ZVPlayer* p, const PropertyChange*)
{
    o_.volumeControl->setEnabled(volumeLevel(p) == VolumeLevel::Absolute);
}

void NowPlayingViewController::update_volFeatures(ZVPlayer* p, const PropertyChange*)
{
    const int level = volumeLevel(p);
    // Three cases: an absolute volume gets the working slider, none gets the slider disabled at
    // zero, and any other level hides the slider and shows the step buttons with their ramp.
    const bool steps = level != VolumeLevel::Absolute && level != VolumeLevel::None;
    o_.volumeControl->setHidden(steps);
    o_.volumeControl->setEnabled(level == VolumeLevel::Absolute);
    for (View* v : {static_cast<View*>(o_.volumeUpControl), static_cast<View*>(o_.volumeDownControl), static_cast<View*>(o_.volumeRamp)})
        v->setHidden(!steps);
    // The slider may still stand at zero from a player without volume control, so it is set to the
    // real volume again.
    if (level == VolumeLevel::Absolute)
        update_volume(p, nullptr);
    else if (level == VolumeLevel::None)
        o_.volumeControl->setValue(0, true);
}

void NowPlayingViewController::update_mute(ZVPlayer*, const PropertyChange*)
{
    const ZVSyncedFeatures* source = syncSource();
    o_.volumeControl->visualize(source ? source->mute() : SyncedState::Off);
}

QString NowPlayingViewController::powerTargetName(ZVPlayer* p) const
{
    const ZVSyncedPlaylist* g = groupOf(p);
    // Group wording starts at two members, the same limit as in update_name and for the power
    // icons.
    if (useSyncedControls_ && g && g->playerCount() > 1)
        return QStringLiteral("Group of Players");
    return p ? p->name() : QString();
}

void NowPlayingViewController::setSpokenPower(const QString& mode, ZVPlayer* p)
{
    // Speaks what a press would do, so the mode "off" gives "Turn On" and the player's name.
    // "undef" is worded as "Turn Off", in line with doPower.
    const QString format = mode == QLatin1String("off") ? npText("TURN_PLAYER_ON", "Turn On %@") : npText("TURN_PLAYER_OFF", "Turn Off %@");
    const QString spoken = fillTemplate(format, {powerTargetName(p)});
    // Layout changes are announced only when the text differs, since update_power runs on many
    // occasions that leave it the same.
    if (spoken == o_.powerButton->accessibilityValue())
        return;
    o_.powerButton->setAccessibilityValue(spoken);
    View::postAccessibilityLayoutChanged();
}

void NowPlayingViewController::update_power(ZVPlayer* p, const PropertyChange*)
{
    // 1. The icon set: a group's or a single player's.
    const ZVSyncedPlaylist* g = groupOf(p);
    const QString set = useSyncedControls_ && g && g->playerCount() >= 2 ? QStringLiteral("group") : QStringLiteral("kalvex");
    // The three states are rebuilt only when the icon set changes between group and single player,
    // not on each power change.
    if (set != powerIconName_) {
        auto image = [](const QString& name, const char* fallback) {
            // Falls back to the default picture when the set has no image of that name.
            const Image i = Image::named(name);
            return i.isNull() ? Image::named(QString::fromLatin1(fallback)) : i;
        };
        const Action action(this, &NowPlayingViewController::doPower);
        NPUIMultiStateButton* b = o_.powerButton;
        b->addStateWithMode("off", action, image(set + QStringLiteral("_off.png"), "defaultOff.png"));
        b->addStateWithMode("on", action, image(set + QStringLiteral("_on.png"), "defaultOn.png"));
        // Only the group set has its own picture for the mixed state; a single player, or a
        // missing group picture, uses the common one.
        const Image mixed = set == QLatin1String("group") ? Image::named(QStringLiteral("groupMixed.png")) : Image();
        b->addStateWithMode("undef", action, mixed.isNull() ? Image::named(QStringLiteral("powermixed.png")) : mixed);
        powerIconName_ = set;
    }
    // 2. Enabled for a group, else for a real player.
    o_.powerButton->setEnabled(useSyncedControls_ || (p && p->isplayer()));
    // 3. The mode.
    const ZVSyncedFeatures* source = syncSource();
    // Having no source counts as off, so the button then offers to switch on.
    const int32_t power = source ? source->power() : SyncedState::Off;
    const QString mode = power == SyncedState::Mixed ? QStringLiteral("undef") : power == SyncedState::On ? QStringLiteral("on") : QStringLiteral("off");
    o_.powerButton->setMode(mode);
    // 4. What it would do, spoken.
    setSpokenPower(mode, p);
}

void NowPlayingViewController::update_playerCount(ZVPlayer* p, const PropertyChange*)
{
    // Going from one member to two or back switches between the single and the group form, so all
    // that depends on the form is refreshed: name, volume controls, mute and power.
    update_name(p, nullptr);
    update_digitalVolumeControl(p, nullptr);
    update_volFeatures(p, nullptr);
    update_volume(p, nullptr);
    update_mute(p, nullptr);
    update_power(p, nullptr);
}

void NowPlayingViewController::update_master(ZVPlayer* p, const PropertyChange*)
{
    // Without synced controls the transport keys stay on the current player, whoever leads the
    // group.
    if (!useSyncedControls_)
        return;
    ZVSyncedPlaylist* g = groupOf(p);
    QObject* transport = g && g->master() ? static_cast<QObject*>(g->master()) : p;
    // Nothing moves if the right object is observed already, as when update_all runs straight
    // after registration.
    if (transport == transportObserved_)
        return;
    stopObserving(observable(transportObserved_), transportKeys());
    observe(observable(transport), transport, transportKeys());
    transportObserved_ = transport;
}

void NowPlayingViewController::update_syncedPlaylist(ZVPlayer* p, const PropertyChange*)
{
    ZVSyncedPlaylist* g = groupOf(p);
    // Nothing to do if this group is already observed. With synced controls and no group, the
    // volume keys sit on the player and the test fails; registering again is harmless then,
    // because observe replaces an existing observation.
    if (g == groupObserved_ && (!useSyncedControls_ || g == volumeObserved_))
        return;
    // The old objects must be released first: registering overwrites the pointers by which they
    // are found.
    unregisterSyncObservers(p);
    registerSyncObservers(p);
    stopObserving(observable(groupObserved_), groupKeys());
    observe(g, g, groupKeys());
    groupObserved_ = g;
    // The group decides the source of name, volume, mute, mode and power, so each is read afresh
    // from the new one.
    update_name(p, nullptr);
    update_digitalVolumeControl(p, nullptr);
    update_volFeatures(p, nullptr);
    update_volume(p, nullptr);
    update_mute(p, nullptr);
    update_mode(p, nullptr);
    update_power(p, nullptr);
}

// --- The track and its cover --------------------------------------------------------------------------------

void NowPlayingViewController::showCover(const Image& image, bool withMirror)
{
    artwork_->setImage(image);
    mirrorImage_->setImage(withMirror ? image : Image());
    if (delegate_)
        delegate_->update_artwork(image);
}

// Shows the track's texts in both layouts and works out the path of its cover. The path is only
// stored in the player here; update_artwork, the handler for that key, does the loading.
void NowPlayingViewController::update_currentTrack(ZVPlayer* p, const PropertyChange*)
{
    const Dict t = p ? p->currentTrack() : Dict::null();
    if (playlistPage_)
        playlistPage_->popCurrentTrack(t.isNull() ? Value() : Value(t));
    const QString title = t.isNull() ? QString() : stringForKey(t, QStringLiteral("title"));
    const QString album = t.isNull() ? QString() : stringForKey(t, QStringLiteral("album"));
    o_.lTrack->setText(title);
    o_.landscapeTitle->setText(title);
    o_.lAlbum->setText(album);
    o_.landscapeAlbum->setText(album);
    // Passes the new title on to the remote control, which update_mode feeds.
    update_mode(p, nullptr);
    if (t.isNull()) {
        o_.lArtist->setText(QString());
        o_.landscapeArtist->setText(QString());
        o_.landscapeText->setAccessibilityLabel(NPUITitle::spokenTitle(QString(), title, album));
        showCover(coverImage("coverDark.png"), false);
        // Clears the path of the previous track, so its cover is not taken for that of the present
        // state.
        if (p && !p->artwork().isEmpty())
            p->setArtwork(QString());
        return;
    }
    QString artist = stringForKey(t, QStringLiteral("artist"));
    // A track without an artist is labelled as a remote stream, in the spoken text as well.
    if (artist.isEmpty())
        artist = npText("REMOTE_STREAMING", "Remote-Stream");
    o_.lArtist->setText(artist);
    o_.landscapeArtist->setText(artist);
    o_.landscapeText->setAccessibilityLabel(NPUITitle::spokenTitle(artist, title, album));

    // Which cover: the track's own, its artwork track's, a named address, or a stand-in.
    QString path;
    const Value coverart = t.value(QStringLiteral("coverart"));
    const QString cover = QStringLiteral("/music/%1/cover_960x960_F_000000");
    // The first match wins. A track with id 42 and a nonzero coverart gives
    // "/music/42/cover_960x960_F_000000"; without its own cover the artwork track's id fills the
    // same pattern, and only then is a given address used.
    if (coverart.toInt() != 0 && !nonNullObjextForKey(t, QStringLiteral("id")).isNull())
        path = cover.arg(stringForKey(t, QStringLiteral("id")));
    else if (!nonNullObjextForKey(t, QStringLiteral("artwork_track_id")).isNull())
        path = cover.arg(stringForKey(t, QStringLiteral("artwork_track_id")));
    else if (const Value url = t.value(QStringLiteral("artwork_url")); url.isString() && !url.toString().isEmpty())
        path = url.toString();
    if (path.isEmpty()) {
        const bool remote = t.value(QStringLiteral("remote")).toDouble() != 0;
        showCover(remote ? Image::named(QStringLiteral("radio.png")) : coverImage("cover.JPG"), false);
        if (!p->artwork().isEmpty())
            p->setArtwork(QString());
        return;
    }
    // An unchanged path is not set again, so consecutive tracks with the same cover path cause no
    // new load.
    if (p->artwork() != path)
        p->setArtwork(path);
}

void NowPlayingViewController::update_artwork(ZVPlayer* p, const PropertyChange*)
{
    const QString path = p ? p->artwork() : QString();
    if (path.isEmpty()) {
        showCover(coverImage("coverDark.png"), false);
        // Emptying the request's path lets the same cover load again later, and makes a pending
        // retry do nothing when its time comes.
        if (imageRequest_)
            imageRequest_->setPath(QString());
        return;
    }
    if (imageRequest_ && imageRequest_->path() == path)
        return;  // shown already, or on its way
    loadArtwork(p);
}

void NowPlayingViewController::loadArtwork(ZVPlayer* p)
{
    if (!p)
        return;
    // An existing request is reused with the new path, so its callback is set once, on creation. A
    // server is needed only to create it.
    if (imageRequest_) {
        imageRequest_->setPath(p->artwork());
    } else {
        ZVServer* server = ZVServer::currentServer();
        if (!server)
            return;
        imageRequest_ = std::make_unique<ZVImageLoader>(server, p->artwork());
        imageRequest_->setTarget(this, [this](const QImage& image) { finalizeArtworkUpdate(image); }, ErrorAction());
    }
    imageRequest_->call();
}

void NowPlayingViewController::finalizeArtworkUpdate(const QImage& image)
{
    // The counter is process-wide and outlives the controller and its requests; a cover that
    // arrives sets it back to 0.
    int& retries = NowPlayingClassState::get().artworkRetries;
    if (!image.isNull()) {
        retries = 0;
        showCover(Image::fromImage(image), true);
        return;
    }
    // A cover that fails keeps the previous image and is asked for again, at most five times in a row.
    if (retries > kArtworkRetries - 1 || !imageRequest_)
        return;
    ++retries;
    // Keeps at most one retry pending, however many failures come in.
    Scheduler::instance().cancel(this, QStringLiteral("artworkRetry"));
    Scheduler::instance().after(this, QStringLiteral("artworkRetry"), kArtworkRetryDelay, [this] {
        // Checked again when the time comes: a change of player may have dropped the request
        // meanwhile, or the path may have been emptied. The retry asks for the path the request
        // holds by then, not the one that failed.
        if (imageRequest_ && !imageRequest_->path().isEmpty())
            imageRequest_->call();
    });
}
