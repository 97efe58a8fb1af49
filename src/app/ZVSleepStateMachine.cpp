/*
 * Moves the application between its sleep states with named Scheduler jobs. suspendApp picks the
 * state to fall back to, and updateSleepState later looks whether its reason still holds: if so it
 * books another look, if not it leads through forceSuspend to goToSleep, which drops the
 * connections and the audio session. wakeApp cancels the pending suspend jobs and starts discovery
 * again. The keep-alive callbacks act by the same state_, so silence goes on only in the states
 * that need it. Separately, an audio interruption pauses a player, and resumePlayPause retries
 * until that player can take the command again.
 */
#include "ZVSleepStateMachine.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BackgroundTasks.h"
#include "DiscoveryAccess.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RemoteControl.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

namespace {
const QString kUpdate = QStringLiteral("updateSleepState");
const QString kForce = QStringLiteral("forceSuspend");
const QString kCheckCache = QStringLiteral("checkCache");
const QString kFindPlayerCall = QStringLiteral("didAppFindPlayer");
const QString kResume = QStringLiteral("resumePlayPause");

bool setting(QLatin1String key) { return AppDelegate::shared().boolAppStateForKey(key); }

// False for a null server or one without a stream, so callers can pass currentServer() unchecked.
bool streamConnected(const ZVServer* server) { return server && server->notificationStream() && server->notificationStream()->isConnected(); }

// A stream that is open but not yet subscribed still refuses commands: a resume sent then would be lost.
bool takesCommands(const ZVServer* server) { return streamConnected(server) && server->streamIsSubscribed(); }
}

ZVSleepStateMachine::ZVSleepStateMachine(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks))
{
    KeepAliveSound::shared().setDelegate(this);
}

ZVSleepStateMachine::~ZVSleepStateMachine()
{
    // The scheduled jobs capture this, so none may outlive the object. The sound's delegate is
    // cleared only if it is still this one, which leaves a later machine's registration alone.
    Scheduler::instance().cancelAll(this);
    if (KeepAliveSound::shared().delegate() == this)
        KeepAliveSound::shared().setDelegate(nullptr);
}

bool ZVSleepStateMachine::localPlayerPlays()
{
    const LocalPlayerAccess* local = ZVPlayer::localAudioController();
    return local && local->isPlaying();
}

bool ZVSleepStateMachine::hasRunningTasks() { return AppDelegate::shared().runningTaskCount() > 0; }

// --- Suspend and wake-up -----------------------------------------------------------------------------

void ZVSleepStateMachine::suspendApp(bool resignOnly)
{
    Log::line(QStringLiteral("suspend App"));
    if (hooks_.nowPlayingSuspend)
        hooks_.nowPlayingSuspend();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoSuspend"), this);
    // The setting counts only when the application merely resigns. With resignOnly false the code
    // goes on to the branches below, which close connections whatever the setting says.
    if (resignOnly && setting(AppStateKey::keepConnection)) {
        state_ = KeepingConnection;
        Log::line(QStringLiteral("keep Connection"));
        avStartSilentPlayback(true);
        updateSleepState();
        return;
    }
    ServerDiscoveryAccess::shared().stopDiscovery();
    UdapAccess::shared().suspendDiscovery();
    Scheduler::instance().cancel(this, kCheckCache);
    // Playback is tested before the running tasks, so when both are present the state is
    // KeptRunning. Tasks still running then are caught later, in forceSuspend.
    if (localPlayerPlays()) {
        Log::line(QStringLiteral("keep Running"));
        state_ = KeptRunning;
        ZVServer::disconnectNonCurrentServers(true);
        updateSleepState();
    } else if (hasRunningTasks()) {
        Log::line(QStringLiteral("running Background Tasks"));
        // No check is booked here, unlike in the two states that call updateSleepState. The way
        // out is runningTasksEnded, or the expiration handler set in toggleKeepalive if the loads
        // take too long.
        state_ = FinishingLoads;
        ZVServer::disconnectNonCurrentServers(true);
        toggleKeepalive(true);
    } else {
        state_ = Asleep;
        ZVServer::disconnectAllServers(true);
        toggleKeepalive(false);
        avStartSilentPlayback(false);
        AudioSession::shared().setActive(false);
        RemoteControl::shared().endReceivingRemoteControlEvents();
        Log::line(QStringLiteral("should Sleep now, bg time remaining: %1").arg(BackgroundTasks::shared().backgroundTimeRemaining()));
    }
}

void ZVSleepStateMachine::wakeApp()
{
    Log::line(QStringLiteral("wake App"));
    Scheduler& s = Scheduler::instance();
    // A check or forced suspend left from the background would otherwise fire later and act on an
    // application that is in use again.
    s.cancel(this, kForce);
    s.cancel(this, kUpdate);
    once_ = false;
    state_ = Awake;
    AudioSession::shared().setActive(true);
    ZVPlayer::touchAllPlayersOnServers();
    ServerDiscoveryAccess::shared().startDiscovery();
    UdapAccess::shared().callDiscoveryIfSuspended();
    // The first wake skips the reconnect and the library check; startedBefore_ is set just below,
    // so later wakes do both. The check is also booked when there is no current server yet, and is
    // left out only if the current one is a SqueezeNetwork server.
    if (startedBefore_) {
        ZVServer::connectAllServers();
        const ZVServer* current = ZVServer::currentServer();
        if (!(current && current->isSqueezeNetwork())) {
            s.cancel(this, kCheckCache);
            s.after(this, kCheckCache, kRetry, [this] { checkCache(); });
        }
    }
    startedBefore_ = true;
    if (hooks_.nowPlayingWakeup)
        hooks_.nowPlayingWakeup();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoWakeup"), this);
    // One player search at a time, however often the application wakes.
    s.cancel(this, kFindPlayerCall);
    s.after(this, kFindPlayerCall, kFindPlayer, [this] { didAppFindPlayer(); });
    RemoteControl::shared().beginReceivingRemoteControlEvents();
}

// Polls once a second until the current server's stream is connected, then calls the refresh hook
// once and stops. The suspend paths that close connections cancel the job, as it would otherwise
// go on polling for a stream that was just shut.
void ZVSleepStateMachine::checkCache()
{
    if (streamConnected(ZVServer::currentServer())) {
        if (hooks_.refreshLibrary)
            hooks_.refreshLibrary();
        return;
    }
    Scheduler::instance().after(this, kCheckCache, kRetry, [this] { checkCache(); });
}

// Ends as soon as there is a current player or the hook reports that it showed the players page.
// Otherwise, as when another screen is on top, it tries again a second later.
void ZVSleepStateMachine::didAppFindPlayer()
{
    if (ZVPlayer::currentPlayer())
        return;
    if (hooks_.showPlayersPage && hooks_.showPlayersPage())
        return;
    Scheduler::instance().cancel(this, kFindPlayerCall);
    Scheduler::instance().after(this, kFindPlayerCall, kRetry, [this] { didAppFindPlayer(); });
}

// --- The sleep check ---------------------------------------------------------------------------------

void ZVSleepStateMachine::recheck()
{
    Scheduler& s = Scheduler::instance();
    s.cancel(this, kForce);
    s.cancel(this, kUpdate);
    s.after(this, kUpdate, kRecheck, [this] { updateSleepState(); });
    Log::line(QStringLiteral("check timeout launched"));
    once_ = false;
}

// Repeated checks reach this while nothing plays. once_ lets just the first one set the deadline,
// so further checks can't push the suspend back.
void ZVSleepStateMachine::armForcedSuspendOnce()
{
    if (!once_) {
        Scheduler::instance().after(this, kForce, kForcedSuspend, [this] { forceSuspend(); });
        Log::line(QStringLiteral("suspend timeout launched"));
    }
    once_ = true;
}

void ZVSleepStateMachine::updateSleepState()
{
    Log::line(QStringLiteral("update sleep state"));
    switch (state_) {
    case Awake:
        Scheduler::instance().cancel(this, kForce);
        Scheduler::instance().cancel(this, kUpdate);
        once_ = false;
        break;
    case Asleep:
        forceSuspend();
        break;
    case FinishingLoads:
        if (hasRunningTasks()) {
            recheck();
        } else {
            once_ = false;
            forceSuspend();
        }
        break;
    case KeptRunning:
        // KeptRunning depends on the local player alone, while KeepingConnection below looks at
        // the mode of the current player, which may be another device.
        localPlayerPlays() ? recheck() : armForcedSuspendOnce();
        break;
    case KeepingConnection: {
        const ZVPlayer* p = ZVPlayer::currentPlayer();
        p && p->mode() == QLatin1String("play") ? recheck() : armForcedSuspendOnce();
        break;
    }
    }
}

void ZVSleepStateMachine::forceSuspend()
{
    Log::line(QStringLiteral("force suspend"));
    // Cleared before the tasks are looked at: with tasks running and nothing playing in
    // KeptRunning, updateSleepState can then arm a fresh 530 s. With the flag still set, it would
    // set no new deadline.
    once_ = false;
    if (hasRunningTasks()) {
        Log::line(QStringLiteral("running task... force Suspend sent to update"));
        updateSleepState();
        return;
    }
    goToSleep(true);
}

void ZVSleepStateMachine::goToSleep(bool reportTime)
{
    state_ = Asleep;
    ServerDiscoveryAccess::shared().stopDiscovery();
    UdapAccess::shared().suspendDiscovery();
    Scheduler::instance().cancel(this, kCheckCache);
    ZVServer::disconnectAllServers(true);
    toggleKeepalive(false);
    avStartSilentPlayback(false);
    AudioSession::shared().setActive(false);
    RemoteControl::shared().endReceivingRemoteControlEvents();
    if (reportTime)
        Log::line(QStringLiteral("should REALLY Sleep now, bg time remaining: %1").arg(BackgroundTasks::shared().backgroundTimeRemaining()));
}

void ZVSleepStateMachine::runningTasksEnded()
{
    // After the loads the whole decision is made again, since the local player may have started
    // meanwhile; suspendApp then chooses KeptRunning instead of Asleep. In the other states only
    // the background task is given back.
    if (state_ == FinishingLoads)
        suspendApp(false);
    else
        toggleKeepalive(false);
}

// --- Remote control --------------------------------------------------------------------------------

void ZVSleepStateMachine::rcWakeMe()
{
    Log::line(QStringLiteral("wake App RC"));
    if (state_ == Awake)
        return;
    Scheduler::instance().cancel(this, kForce);
    Scheduler::instance().cancel(this, kUpdate);
    // The remote control gets a grace period without a full wake: the state is KeptRunning even if
    // nothing plays yet. If nothing has started at the check after 59 s, the forced suspend
    // follows 530 s later, 589 s after this call.
    state_ = KeptRunning;
    once_ = false;
    Scheduler::instance().after(this, kUpdate, kRecheck, [this] { updateSleepState(); });
}

void ZVSleepStateMachine::rcSleepMe()
{
    Log::line(QStringLiteral("sleep RC"));
    Scheduler::instance().cancel(this, kUpdate);
    Scheduler::instance().after(this, kUpdate, kRecheck, [this] { updateSleepState(); });
}

// --- Keep-alive and the silent sound -------------------------------------------------------------------

void ZVSleepStateMachine::toggleKeepalive(bool on)
{
    BackgroundTasks& tasks = BackgroundTasks::shared();
    if (on) {
        // One background task at most is held, so a second running task shares the first one's.
        if (bgTaskId_ != BackgroundTasks::kInvalid)
            return;
        bgTaskId_ = tasks.begin([this] {
            Log::line(QStringLiteral("expirationHandler"));
            // The loads are cancelled first, so that forceSuspend need not wait for them. The id
            // is invalidated before that call because goToSleep runs toggleKeepalive(false), which
            // would end the same task twice.
            AppDelegate::shared().cancelRunningTasks();
            BackgroundTasks::shared().end(bgTaskId_);
            bgTaskId_ = BackgroundTasks::kInvalid;
            forceSuspend();
        });
        Log::line(QStringLiteral("Background Task started: %1").arg(bgTaskId_));
        return;
    }
    if (bgTaskId_ == BackgroundTasks::kInvalid)
        return;
    tasks.end(bgTaskId_);
    Log::line(QStringLiteral("endBackgroundTask: %1").arg(bgTaskId_));
    bgTaskId_ = BackgroundTasks::kInvalid;
}

void ZVSleepStateMachine::avStartSilentPlayback(bool on)
{
    KeepAliveSound& sound = KeepAliveSound::shared();
    if (!on) {
        sound.stop();
        Log::line(QStringLiteral("avPlayer Stop"));
        return;
    }
    // Silence is not started over another application's audio. The listener reports when that
    // audio stops, and otherAudioPlayingChanged then starts it if the state still calls for it.
    if (AudioSession::shared().isOtherAudioPlaying()) {
        AudioSession::shared().addOtherAudioPlayingListener();
        return;
    }
    if (!sound.isPlaying())
        sound.play();
    Log::line(QStringLiteral("avPlayer Start"));
}

void ZVSleepStateMachine::otherAudioPlayingChanged(bool playing)
{
    if (playing || (state_ != FinishingLoads && state_ != KeepingConnection))
        return;
    AudioSession::shared().removeOtherAudioPlayingListener();
    avStartSilentPlayback(true);
}

void ZVSleepStateMachine::keepAliveDidFinishPlaying()
{
    // Rewound in any state, so the next play starts at the beginning. After a wake the sound is
    // not restarted and simply runs out.
    KeepAliveSound::shared().rewind();
    if (state_ == FinishingLoads || state_ == KeepingConnection)
        KeepAliveSound::shared().play();
}

void ZVSleepStateMachine::keepAliveEndInterruption()
{
    if (state_ == FinishingLoads || state_ == KeepingConnection)
        KeepAliveSound::shared().play();
}

// --- The audio session and interruptions ------------------------------------------------------------------

void ZVSleepStateMachine::registerAudioSession()
{
    AudioSession& session = AudioSession::shared();
    session.initialize(this);
    session.setCategoryPlayback();
}

void ZVSleepStateMachine::audioInterruptionBegan()
{
    // The local player is paused whatever the setting; another current player only with
    // pauseOnCall on. A player that isn't playing is not marked, so the end of the interruption
    // can't start one the user had paused.
    ZVPlayer* own = localPlayerPlays() ? ZVPlayer::findPlayer(AppDelegate::shared().MAC()) : nullptr;
    ZVPlayer* candidate = own ? own : setting(AppStateKey::pauseOnCall) ? ZVPlayer::currentPlayer() : nullptr;
    if (candidate && candidate->mode() == QLatin1String("play")) {
        interrupted_ = true;
        candidate->doPlayPause(false);
        interruptedPlayer_ = candidate->playerID();
        return;
    }
    interrupted_ = false;
    interruptedPlayer_.clear();
}

void ZVSleepStateMachine::audioInterruptionEnded(bool shouldResume)
{
    if (!interrupted_)
        return;
    if (!ZVPlayer::findPlayer(interruptedPlayer_))
        return;  // the mark stays until the next interruption
    if (shouldResume)
        resumePlayPause(interruptedPlayer_);
    interrupted_ = false;
}

void ZVSleepStateMachine::resumePlayPause(const QString& playerID)
{
    ZVPlayer* p = ZVPlayer::findPlayer(playerID);
    if (!p)
        return;
    const LocalPlayerAccess* local = ZVPlayer::localAudioController();
    const bool ready = takesCommands(p->server()) && (!p->isMyself() || (local && local->connected()));
    const double now = Scheduler::instance().now();
    if (ready) {
        resumeStart_.reset();
        p->doPlayPause(true);
        return;
    }
    // The first failed try notes its time and later ones compare with it. With a first try at 100
    // s and one each second, 110 s still retries, as 10 is not above the limit, and 111 s gives
    // up.
    if (resumeStart_ && now - *resumeStart_ > kResumeGiveUp) {
        resumeStart_.reset();
        return;
    }
    if (!resumeStart_)
        resumeStart_ = now;
    Scheduler::instance().cancel(this, kResume);
    Scheduler::instance().after(this, kResume, kRetry, [this, playerID] { resumePlayPause(playerID); });
}
