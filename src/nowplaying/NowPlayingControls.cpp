// The controls' actions: transport, power, mute, repeat and shuffle (with
// the server's own buttons), volume by slider, steps and the hardware keys,
// position and rating, and the remote-control events.
#include "NowPlayingViewController.h"

#include "AppDelegate.h"
#include "NPText.h"
#include "AppScreenDelegate.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPlaylist.h"
#include "NPUISliders.h"
#include "NPUIStars.h"
#include "NowPlayingClassState.h"
#include "Scheduler.h"
#include "VolumeThrottle.h"
#include "SystemVolume.h"
#include "ZVImageLoader.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSyncedPlaylist.h"

#include <cmath>

namespace {


NowPlayingClassState& state() { return NowPlayingClassState::get(); }

double now() { return Scheduler::instance().now(); }

// No local controller counts as not playing.
bool localPlayerPlays()
{
    const LocalPlayerAccess* local = ZVPlayer::localAudioController();
    return local && local->isPlaying();
}

// A server's own repeat or shuffle button, drawn with one of our images where one fits.
QString builtInCustomImage(const QString& icon)
{
    // The order matters, because the first part found in the address wins: "love_on" also contains
    // "love" and "_fav_on" contains "_fav", so the longer names must stand first or the lit image
    // would not be chosen.
    static const QList<QPair<QString, QString>> table{
        {"thumbs_up", "thumbs_up_p.png"}, {"thumbs_down", "thumbs_down_p.png"}, {"rew", "rewd.png"},     {"fwd", "ffwd.png"},
        {"love_on", "love_s_on.png"},     {"love", "love_s.png"},               {"_fav_on", "love_s_on.png"}, {"_fav", "love_s.png"},
        {"_ban", "ban_s.png"},            {"ban_", "ban_s.png"},
    };
    for (const auto& [part, image] : table) {
        if (icon.contains(part))
            return image;
    }
    return QString();
}

}

// Makes avVolumeChanged swallow the next system-volume value that gets as far as its step 5. The
// count is set, not added to, so two calls in a row still swallow one value.
void NowPlayingViewController::beginBlockVolumeUpdates() { state().volumeSkipCount = 1; }

void NowPlayingViewController::endBlockVolumeUpdates() { state().volumeSkipCount = 0; }

// --- Transport --------------------------------------------------------------------------------------------

ZVPlayer* NowPlayingViewController::transportTarget() const
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    const ZVSyncedPlaylist* g = groupOf(p);
    // Transport goes to the main player when the group is not off. mainPlayer gives the group's
    // master only with synced controls; without them this is the current player in both cases.
    return g && g->power() != SyncedState::Off ? mainPlayer() : p;
}

void NowPlayingViewController::doPlayPause(NPUIMultiStateButton* button)
{
    ZVPlayer* target = transportTarget();
    if (!target || !button)
        return;
    // The button's mode names what a press does, not what the player is doing: update_mode sets
    // "play" while nothing plays, so "play" here means start.
    target->doPlayPause(button->mode() == Value("play"));
}

void NowPlayingViewController::doSkip(Button* button)
{
    // Tag 1 skips forward and tag 2 back. The playlist page scrolls home in either case, even
    // without a player.
    ZVPlayer* target = transportTarget();
    if (target && button && button->tag() == 1)
        target->doSkip(true);
    else if (target && button && button->tag() == 2)
        target->doSkip(false);
    if (playlistPage_)
        playlistPage_->scrollHome();
}

void NowPlayingViewController::doPower(NPUIMultiStateButton* button)
{
    ZVSyncedFeatures* source = syncSource();
    if (!source || !button)
        return;
    // Only "off" switches on; both "on" and "undef", the mixed state of a group, switch off.
    // setSpokenPower words the button by the same rule, so the two must change together.
    const bool on = button->mode() == Value("off");
    source->doPower(on);
    setSpokenPower(on ? QStringLiteral("on") : QStringLiteral("off"), ZVPlayer::currentPlayer());
}

void NowPlayingViewController::doMute(NPUISlider* slider)
{
    ZVSyncedFeatures* source = syncSource();
    const ZVServer* server = ZVServer::currentServer();
    if (!source)
        return;
    // Anything but fully muted becomes muted, so a partly muted group is muted as a whole. If the
    // server is absent or cannot mute, the command sent is an unmute. The slider shows the result
    // at once, without waiting for the model to change.
    const bool mute = source->mute() != SyncedState::On && server && server->canMute();
    source->doMute(mute);
    if (slider)
        slider->visualize(mute ? SyncedState::On : SyncedState::Off);
}

void NowPlayingViewController::doRepeat(NPUIMultiStateButton* button)
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p || !button)
        return;
    // Steps through the modes as off, playlist, song, off, which in the server's numbers is 0, 2,
    // 1, 0. The numbers are the positions in the mode list of update_repeat. Only the spoken label
    // changes here; the button's mode is set by update_repeat.
    const Value mode = button->mode();
    if (mode == Value("custom")) {
        // A custom button has no cycle of its own: the command that came with its description is
        // sent as it is.
        p->requestCMD(p->useCustomRepeat().value(QStringLiteral("command")));
        return;
    }
    const int next = mode == Value("none") ? 2 : mode == Value("playlist") ? 1 : 0;
    p->requestCMD(List{"playlist", "repeat", next});
    button->setAccessibilityLabel(accLabelRepeat(next, Value()));
}

void NowPlayingViewController::doShuffle(NPUIMultiStateButton* button)
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p || !button)
        return;
    const Value mode = button->mode();
    if (mode == Value("custom")) {
        p->requestCMD(p->useCustomShuffle().value(QStringLiteral("command")));
        return;
    }
    // The cycle is off, songs, albums, off, or 0, 1, 2, 0, matching the positions in the mode list
    // of update_shuffle.
    const int next = mode == Value("none") ? 1 : mode == Value("songs") ? 2 : 0;
    p->requestCMD(List{"playlist", "shuffle", next});
    button->setAccessibilityLabel(accLabelShuffle(next, Value()));
}

// The server's tooltip replaces the text for the state when a custom button is described. A state
// outside 0 to 2 gives an empty label.
QString NowPlayingViewController::accLabelRepeat(int state, const Value& custom)
{
    if (!custom.isNull())
        return custom.toDict().value(QStringLiteral("tooltip")).toString();
    switch (state) {
    case 0:
        return npText("REPEAT_OFF", "Repeat off");
    case 1:
        return npText("REPEAT_ONE_ABBR", "Repeat Song");
    case 2:
        return npText("REPEAT_ALL", "Repeat playlist");
    default:
        return QString();
    }
}

QString NowPlayingViewController::accLabelShuffle(int state, const Value& custom)
{
    if (!custom.isNull())
        return custom.toDict().value(QStringLiteral("tooltip")).toString();
    switch (state) {
    case 0:
        return npText("SHUFFLE_OFF", "Don't Shuffle Playlist");
    case 1:
        return npText("SHUFFLE_ON_SONGS", "Shuffle by Song");
    case 2:
        return npText("SHUFFLE_ON_ALBUMS", "Shuffle by Album");
    default:
        return QString();
    }
}

// Puts the server's own button in place of repeat or shuffle. The "custom" state is set up at once
// with whatever image is at hand, and an icon not yet loaded is fetched afterwards;
// customImageLoaded then sets the state up again with the picture.
void NowPlayingViewController::customRepeatShuffle(const Value& description, const QString& name)
{
    const Dict d = description.toDict();
    if (d.isNull())
        return;
    const bool repeat = name == QLatin1String("repeat");
    NPUIMultiStateButton* button = repeat ? o_.repeatButton : o_.shuffleButton;
    const Action action = repeat ? Action(this, &NowPlayingViewController::doRepeat) : Action(this, &NowPlayingViewController::doShuffle);
    const QString icon = d.value(QStringLiteral("icon")).toString();
    const QString builtIn = builtInCustomImage(icon);
    // An icon loaded before is kept by its address, so a rebuilt button shows it at once.
    const Image image = !builtIn.isEmpty() ? Image::named(builtIn) : customImages_.value(icon);
    // The image may still be empty here, when the icon is neither built in nor loaded before. The
    // button works regardless, since the action does not depend on the picture.
    button->addStateWithMode("custom", action, image);
    button->setMode("custom");
    if (delegate_) {
        repeat ? delegate_->update_repeat_custom_image(image) : delegate_->update_shuffle_custom_image(image);
        repeat ? delegate_->update_repeat_state("custom") : delegate_->update_shuffle_state("custom");
    }
    // There is nothing to fetch. Clearing the remembered address keeps it from matching an icon
    // that was wanted before this one.
    if (!builtIn.isEmpty() || icon.isEmpty()) {
        customIcons_.insert(name, QString());
        return;
    }
    // An address already asked for, or already loaded, is not requested again, although this
    // method runs on each update of the button.
    if (customIcons_.value(name) == icon || customImages_.contains(icon))
        return;
    customIcons_.insert(name, icon);
    ZVServer* server = ZVServer::currentServer();
    if (!server)
        return;
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server, icon);
    // The name and address are captured by value because the reply comes after this method has
    // returned. The image is stored under its own address, so it is found again by either button.
    loader->setTarget(this, [this, name, icon](const QImage& loaded) {
        if (!loaded.isNull())
            customImages_.insert(icon, Image::fromImage(loaded));
        customImageLoaded(name, loaded);
    }, ErrorAction());
    loader->call();
}

// Adds the "custom" state again under the same mode, now with the loaded picture; the mode itself
// was set by customRepeatShuffle. A failed load arrives as a null image and leaves the state with
// an empty one.
void NowPlayingViewController::customImageLoaded(const QString& name, const QImage& loaded)
{
    const bool repeat = name == QLatin1String("repeat");
    NPUIMultiStateButton* button = repeat ? o_.repeatButton : o_.shuffleButton;
    const Action action = repeat ? Action(this, &NowPlayingViewController::doRepeat) : Action(this, &NowPlayingViewController::doShuffle);
    const Image image = loaded.isNull() ? Image() : Image::fromImage(loaded);
    button->addStateWithMode("custom", action, image);
    if (delegate_)
        repeat ? delegate_->update_repeat_custom_image(image) : delegate_->update_shuffle_custom_image(image);
}

// --- Volume ----------------------------------------------------------------------------------------------

void NowPlayingViewController::doVolume(NPUISlider* slider)
{
    if (!slider)
        return;
    // The value is rounded before it is offered, 42.6 to 43, because sendVolume compares it with
    // the rounded model volume. The time of the last send is process-wide, so it outlives this
    // controller.
    VolumeThrottle::offer(this, QStringLiteral("doVolume"), state().lastVolumeSend, kVolumeSendInterval,
                          float(std::lround(slider->value())), [this](float v) { sendVolume(v); });
}

void NowPlayingViewController::sendVolume(float v)
{
    ZVSyncedFeatures* source = syncSource();
    // A volume that already rounds to v is not sent: with the model at 42.7, a v of 43 does
    // nothing. Setting the model right after the command lets the next call compare against the
    // new value.
    if (source && v != std::round(source->volume())) {
        source->doVolume(v);
        source->setVolume(v);
    }
}

// Does one step of 5 and schedules itself again after kStepRepeat, so holding the button keeps
// stepping.
void NowPlayingViewController::stepVolume(bool up)
{
    Button* button = up ? o_.volumeUpControl : o_.volumeDownControl;
    // The highlight is the stop condition: it is tested before each step, so the first call after
    // the finger has left ends the chain.
    if (!button->isHighlighted())
        return;
    if (ZVSyncedFeatures* source = syncSource())
        up ? source->doVolumeUp(5.0f) : source->doVolumeDown(5.0f);
    const QString name = up ? QStringLiteral("doVolumeUp") : QStringLiteral("doVolumeDown");
    // Each direction has its own name, so a new press replaces a pending repeat of the same
    // direction instead of running two chains side by side.
    Scheduler::instance().cancel(this, name);
    Scheduler::instance().after(this, name, kStepRepeat, [this, up] { stepVolume(up); });
}

void NowPlayingViewController::doVolumeUp() { stepVolume(true); }

void NowPlayingViewController::doVolumeDown() { stepVolume(false); }

// This device's own player is the one registered under the application's MAC.
ZVPlayer* NowPlayingViewController::ownPlayer() const { return ZVPlayer::findPlayer(AppDelegate::shared().MAC()); }

// Turns a change of the system volume, such as a hardware key press, into a volume command. The
// own player takes the level itself, any other target one step in its direction. The checks run in
// order, and those that return before lastSystemVolume is written leave the next change to be
// compared with the older level.
void NowPlayingViewController::avVolumeChanged(const Notification& n)
{
    NowPlayingClassState& s = state();
    // 1. The own player while the local player plays, else what the volume controls act on.
    ZVPlayer* own = localPlayerPlays() ? ownPlayer() : nullptr;
    ZVSyncedFeatures* target = own ? static_cast<ZVSyncedFeatures*>(own) : syncSource();
    if (!target)
        return;
    const bool isOwn = target->isMyself();
    // 2.
    const LocalPlayerAccess* local = ZVPlayer::localAudioController();
    if (isOwn && !(local && local->connected()))
        return;
    // 3.
    if (n.userInfo.value(QString(SystemVolume::reasonKey)).toString() == SystemVolume::categoryChange)
        return;
    // 4.
    const float v = float(n.userInfo.value(QString(SystemVolume::volumeKey)).toDouble());
    // NaN must not reach lastSystemVolume: each later comparison with it would be false, and no
    // direction would be found.
    if (!std::isfinite(v))
        return;
    // 5. Our own volume setting is not echoed back.
    if (s.volumeSkipCount != 0) {
        --s.volumeSkipCount;
        // The level is still remembered, so the next key press is measured from where the system
        // volume now stands.
        s.lastSystemVolume = v;
        return;
    }
    // 6. The first value only calibrates.
    if (s.lastSystemVolume < 0) {
        s.lastSystemVolume = v;
        // The start value of -1 means no level is known, so a direction cannot be told yet. The
        // own player goes on, because it needs only the level and no comparison.
        if (!isOwn)
            return;
    }
    // 7. The stream: reconnect it, and deliver the key once more when it is back.
    ZVServer* server = ZVServer::currentServer();
    ZVNotificationStream* stream = server ? server->notificationStream() : nullptr;
    if (stream && stream->isConnected()) {
        s.reconnectTime.reset();
    } else {
        // Limits how often the stream is created. After an attempt at time 10.0 a change at 10.3
        // is dropped, while one at 10.6 tries again and also schedules the repeat delivery.
        if (s.reconnectTime && now() - *s.reconnectTime < 0.5)
            return;
        if (s.reconnectTime) {
            const Notification again = n;
            Scheduler::instance().after(this, QStringLiteral("avVolumeChanged"), 1.0, [this, again] { avVolumeChanged(again); });
            s.reconnectTime.reset();
        }
        if (stream)
            stream->createStream(false);
        s.reconnectTime = now();
    }
    // 8. The own player takes the system volume as it is.
    if (isOwn) {
        // The system volume runs from 0 to 1 and the player's from 0 to 100, so 0.35 becomes 35.
        target->doVolume(v * 100);
        target->setVolume(v * 100);
        s.lastSystemVolume = v;
        return;
    }
    // 9. Others move one step in the key's direction; the model follows only a command that went out.
    const float last = s.lastSystemVolume;
    // At the ends of the range the system volume cannot move, so a key press arrives with an
    // unchanged value. It still counts as a step: 0 after 0 is down, 1 after 1 is up, but 0.5
    // after 0.5 is neither.
    const bool down = v < last || (v == last && v < 0.05f);
    const bool up = v > last || (v == last && v > 0.95f);
    if (down || up) {
        // Worked out before the command goes out, from the volume the model holds now: 62 goes up
        // to 67, and 98 stops at 100.
        const float next = down ? std::max(0.0f, target->volume() - 5) : std::min(100.0f, target->volume() + 5);
        const int id = down ? target->doVolumeDown(5.001f) : target->doVolumeUp(5.001f);
        // A negative id means no command went out. The number is kept only where the target has an
        // absolute volume.
        if (id >= 0 && target->volumeFeatureLevel() == VolumeLevel::Absolute)
            target->setVolume(next);
    }
    s.lastSystemVolume = v;
}

// --- Position and rating -----------------------------------------------------------------------------------

void NowPlayingViewController::gotoTime(Slider* slider)
{
    ZVPlayer* m = mainPlayer();
    // The finite check must come before the rounding, since lround has no defined result for NaN
    // or infinity.
    if (!m || !slider || !std::isfinite(slider->value()))
        return;
    // One rounding, for what is sent and what is shown.
    const int s = int(std::lround(slider->value()));
    // Nothing is sent when the player is already at that second, provided it is the one shown. A
    // group's master that is not the visible player gets the command even so.
    if (s == m->time() && m == visiblePlayer_)
        return;
    m->requestCMD(List{"time", s});
    // The model moves at once, so the display does not wait for the server to confirm the
    // position.
    m->setTime(s);
}

void NowPlayingViewController::starsSelected(NPUIStars* stars)
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p || !stars)
        return;
    const Value id = nonNullObjextForKey(p->currentTrack(), QStringLiteral("id"));
    // A track without id cannot be rated.
    if (id.isNull())
        return;
    // The rating is stored as whole stars and tied to the track's id, not to the player's position
    // in the playlist.
    p->setTrackStatRating(stars->fullStars(), id);
}

// --- Remote control ------------------------------------------------------------------------------------------

void NowPlayingViewController::remoteControlReceivedWithEvent(const RemoteControlEvent& event)
{
    // While this device plays by itself the remote events belong to its own player, whichever
    // player is selected on screen.
    ZVPlayer* own = localPlayerPlays() ? ownPlayer() : nullptr;
    ZVPlayer* target = own ? own : ZVPlayer::currentPlayer();
    AppScreenDelegate& app = AppScreenDelegate::shared();
    // Without a player nothing is sent, but the application still stays awake or may sleep.
    switch (event.subtype) {
    case RemoteControlEvent::Play:
        if (target)
            target->doPlayPause(true);
        app.rcWakeMe();
        break;
    case RemoteControlEvent::Pause:
    case RemoteControlEvent::Stop:
        if (target)
            target->doPlayPause(false);
        app.rcSleepMe();
        break;
    case RemoteControlEvent::TogglePlayPause: {
        // The own player is chosen only while it plays, so for it a toggle means pause. Any other
        // target goes by its mode, and no target counts as not playing.
        const bool playing = own ? localPlayerPlays() : target && target->mode() == QLatin1String("play");
        if (target)
            target->doPlayPause(!playing);
        // Uses the state from before the toggle: what was playing is now stopping, so the
        // application may sleep.
        playing ? app.rcSleepMe() : app.rcWakeMe();
        break;
    }
    case RemoteControlEvent::NextTrack:
    case RemoteControlEvent::PreviousTrack:
        if (target)
            target->doSkip(event.subtype == RemoteControlEvent::NextTrack);
        app.rcWakeMe();
        break;
    default:
        break;
    }
}
