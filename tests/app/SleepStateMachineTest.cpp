// The sleep-state machine on the manual clock: what stays alive on
// resigning and in the background, the 59 s re-check, the one forced suspend
// after 530 s, list loads that keep the application running, the remote
// control's say and the player search after waking; with servers on the
// double: which servers stay connected, the player a call pauses and its
// resume, and the library check after a later activation.
#include "AppDelegate.h"
#include "AudioInterruptions.h"
#include "DesktopAudioSession.h"
#include "ServerDouble.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "AppStateKeys.h"
#include "AppStateStore.h"
#include "BackgroundTasks.h"
#include "Log.h"
#include "MacAddress.h"
#include "NetworkInterfaces.h"
#include "RemoteControl.h"
#include "Scheduler.h"
#include "ZVSleepStateMachine.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class SleepStateMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = &Scheduler::useManualClock();
        Log::setSink([this](const QString& line) { logs_ << line; });
        AppDelegate::install(&state_);
        ZVSleepStateMachine::Hooks hooks;
        hooks.nowPlayingSuspend = [this] { screen_ << "suspend"; };
        hooks.nowPlayingWakeup = [this] { screen_ << "wakeup"; };
        hooks.showPlayersPage = [this] {
            ++playerSearches_;
            return nowPlayingOnTop_;
        };
        hooks.refreshLibrary = [this] { ++libraryChecks_; };
        machine_ = std::make_unique<ZVSleepStateMachine>(hooks);
        AppSleepMachine::install(machine_.get());
        BackgroundTasks::shared().resetForTests();
    }
    void TearDown() override
    {
        AppSleepMachine::install(nullptr);
        machine_.reset();
        AppDelegate::install(nullptr);
        RemoteControl::shared().resetForTests();
        BackgroundTasks::shared().resetForTests();
        Log::setSink({});
        Scheduler::useSystemClock();
    }
    int logged(const QString& line) const { return int(logs_.count(line)); }

    ManualClock* clock_ = nullptr;
    AppStateStore state_;
    std::unique_ptr<ZVSleepStateMachine> machine_;
    QStringList logs_;
    QStringList screen_;
    int playerSearches_ = 0;
    int libraryChecks_ = 0;
    bool nowPlayingOnTop_ = false;
};

}

TEST_F(SleepStateMachineTest, KeepingTheConnectionArmsOneForcedSuspendThatWakingCancels)
{
    state_.addAppState("1", AppStateKey::keepConnection);
    machine_->wakeApp();
    machine_->suspendApp(true);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeepingConnection);
    EXPECT_EQ(logged("suspend timeout launched"), 1);
    machine_->updateSleepState();  // a second check arms no second suspend
    EXPECT_EQ(logged("suspend timeout launched"), 1);
    clock_->advance(529);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeepingConnection);
    clock_->advance(1);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_EQ(logged("force suspend"), 1);

    // Waking within the 530 s cancels it; suspending again arms a new one.
    machine_->wakeApp();
    machine_->suspendApp(true);
    clock_->advance(300);
    machine_->wakeApp();
    clock_->advance(600);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Awake);
    EXPECT_EQ(logged("force suspend"), 1);
    EXPECT_EQ(screen_.count("suspend"), 2);
}

TEST_F(SleepStateMachineTest, ListLoadsKeepTheApplicationRunningUntilTheLastEnds)
{
    QObject load;
    machine_->wakeApp();
    state_.addRunningTask(&load);
    machine_->suspendApp(false);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::FinishingLoads);
    EXPECT_TRUE(machine_->shouldBeSleeping());
    EXPECT_EQ(BackgroundTasks::shared().count(), 1);
    QObject another;
    state_.addRunningTask(&another);  // refused while finishing
    EXPECT_FALSE(state_.isRunningTask(&another));
    state_.removeRunningTask(&load);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_EQ(BackgroundTasks::shared().count(), 0);
}

TEST_F(SleepStateMachineTest, AnExpiredBackgroundTaskDropsTheLoadsAndSleeps)
{
    QObject load;
    machine_->wakeApp();
    state_.addRunningTask(&load);
    machine_->suspendApp(false);
    BackgroundTasks::shared().expireAll();
    EXPECT_EQ(state_.runningTaskCount(), 0);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_EQ(logged("expirationHandler"), 1);
}

TEST_F(SleepStateMachineTest, TheRemoteControlKeepsASleepingApplicationRunningButLeavesAnAwakeOneAlone)
{
    machine_->wakeApp();
    machine_->rcWakeMe();
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Awake);
    EXPECT_EQ(Scheduler::instance().isPending(machine_.get(), "updateSleepState"), false);
    machine_->suspendApp(false);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_FALSE(RemoteControl::shared().isReceiving());
    machine_->rcWakeMe();
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeptRunning);
    // Nothing plays here: 59 s later the forced suspend is armed, 530 s after that it comes.
    clock_->advance(59);
    EXPECT_EQ(logged("suspend timeout launched"), 1);
    clock_->advance(530);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
}

TEST_F(SleepStateMachineTest, WakingTwiceLooksForAPlayerOnceAndTurnsNowPlayingOnceItIsOnTop)
{
    machine_->wakeApp();
    clock_->advance(5);
    machine_->wakeApp();  // the first search is cancelled, not doubled
    clock_->advance(9);
    EXPECT_EQ(playerSearches_, 1);
    clock_->advance(3);
    EXPECT_EQ(playerSearches_, 4);  // once a second while Now Playing is not on top
    nowPlayingOnTop_ = true;
    clock_->advance(1);
    clock_->advance(5);
    EXPECT_EQ(playerSearches_, 5);
    EXPECT_TRUE(RemoteControl::shared().isReceiving());
    EXPECT_EQ(screen_.count("wakeup"), 2);
}

// --- With servers on the double --------------------------------------------------------------------

namespace {

const QString kKitchenID = QStringLiteral("00:04:20:00:00:01");
const QString kBedroomID = QStringLiteral("00:04:20:00:00:02");

// The own player's id: the MAC the stream learns from the machine's interface.
QString ownPlayerID()
{
    const QString mac = MacAddress::toUpperText(NetworkInterfaces::ownHardwareAddress().hardwareAddress).toLower();
    return mac.isEmpty() ? QStringLiteral("00:00:00:00:00:00") : mac;
}
const QString kOwnID = ownPlayerID();

// The built-in player's client as the machine sees it.
class LocalPlayer : public LocalPlayerAccess {
public:
    bool playing = false;
    bool isPlaying() const override { return playing; }
    void disconnect() override {}
    bool connected() const override { return true; }
};

// Two servers: the current one lists the handheld's own player and Kitchen,
// both playing; the other one lists Bedroom. Kitchen is the current player.
class SleepWithServersTest : public SleepStateMachineTest {
protected:
    void SetUp() override
    {
        SleepStateMachineTest::SetUp();
        state_.addAppState(kKitchenID, AppStateKey::currentPlayer);
        current_.players().addPlayer(kOwnID, QStringLiteral("This Handheld")).mode = QStringLiteral("play");
        current_.players().addPlayer(kKitchenID, QStringLiteral("Kitchen")).mode = QStringLiteral("play");
        other_.players().addPlayer(kBedroomID, QStringLiteral("Bedroom"));
        ASSERT_TRUE(current_.start());
        ASSERT_TRUE(other_.start());
        ZVServer::setLocalPlayer(&local_);
        AudioSession::install(&session_);
        machine_->registerAudioSession();
        currentServer_ = ZVServer::initWithURLString(current_.address());
        ZVServer::setCurrentServer(currentServer_);
        otherServer_ = ZVServer::initWithURLString(other_.address());
        ASSERT_TRUE(waitFor([&] { return connected(currentServer_) && connected(otherServer_); }));
        ASSERT_TRUE(waitFor([&] { return playing(kOwnID) && playing(kKitchenID) && ZVPlayer::currentPlayer() == ZVPlayer::findPlayer(kKitchenID); }));
        machine_->wakeApp();  // the first activation
    }
    void TearDown() override
    {
        ZVServer::resetForTests();
        ZVServer::setLocalPlayer(nullptr);
        AudioSession::install(nullptr);
        SleepStateMachineTest::TearDown();
    }
    static bool connected(const ZVServer* server) { return server->notificationStream()->sState() == ZVNotificationStream::Subscribed; }
    static bool closed(const ZVServer* server) { return server->notificationStream()->sState() == ZVNotificationStream::Closed; }
    static bool playing(const QString& id)
    {
        const ZVPlayer* p = ZVPlayer::findPlayer(id);
        return p && p->mode() == QLatin1String("play");
    }
    // Real traffic and the run loop, with the clock's due calls, until the condition holds.
    bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            clock_->advance(0);
            return condition();
        }, ms);
    }
    // The clock runs on in steps, each with the run loop's traffic.
    void run(double seconds, double step = 0.25)
    {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            clock_->advance(step);
            QTest::qWait(1);
        }
    }
    int sent(const QString& id, const QString& command) { return int(current_.players().commands(id, command).size()); }
    // Which of the two servers still hold their connection (once the traffic settled).
    QList<bool> connections()
    {
        waitFor([&] { return (connected(currentServer_) || closed(currentServer_)) && (connected(otherServer_) || closed(otherServer_)); });
        return {connected(currentServer_), connected(otherServer_)};
    }
    void interruption(AudioInterruptions::Kind kind) { AudioInterruptions::report(kind); QTest::qWait(2); }

    ServerDouble current_;
    ServerDouble other_;
    ZVServer* currentServer_ = nullptr;
    ZVServer* otherServer_ = nullptr;
    LocalPlayer local_;
    DesktopAudioSession session_;
};

}

TEST_F(SleepWithServersTest, AnInterruptionPausesTheOwnPlayerOrWithPauseOnCallTheCurrentOneAndItsEndResumesIt)
{
    const struct {
        const char* what;
        bool localPlays;
        bool pauseOnCall;
        QString paused;  // empty: none
    } cases[] = {
        {"the own player while it plays", true, false, kOwnID},
        {"the own player before the current one", true, true, kOwnID},
        {"the current player with pause on call", false, true, kKitchenID},
        {"nothing without pause on call", false, false, QString()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(waitFor([&] { return playing(kOwnID) && playing(kKitchenID); })) << c.what;
        local_.playing = c.localPlays;
        state_.addAppState(c.pauseOnCall ? "1" : "0", AppStateKey::pauseOnCall);
        const int ownPauses = sent(kOwnID, "pause"), kitchenPauses = sent(kKitchenID, "pause");
        const int ownPlays = sent(kOwnID, "play"), kitchenPlays = sent(kKitchenID, "play");

        interruption(AudioInterruptions::Kind::Began);
        EXPECT_TRUE(waitFor([&] { return c.paused.isEmpty() || !playing(c.paused); })) << c.what;
        EXPECT_EQ(sent(kOwnID, "pause") - ownPauses, c.paused == kOwnID ? 1 : 0) << c.what;
        EXPECT_EQ(sent(kKitchenID, "pause") - kitchenPauses, c.paused == kKitchenID ? 1 : 0) << c.what;

        interruption(AudioInterruptions::Kind::Ended);
        EXPECT_TRUE(waitFor([&] { return playing(kOwnID) && playing(kKitchenID); })) << c.what;
        EXPECT_EQ(sent(kOwnID, "play") - ownPlays, c.paused == kOwnID ? 1 : 0) << c.what;
        EXPECT_EQ(sent(kKitchenID, "play") - kitchenPlays, c.paused == kKitchenID ? 1 : 0) << c.what;
        EXPECT_EQ(connections(), (QList<bool>{true, true})) << c.what;
    }
}

TEST_F(SleepWithServersTest, ThePausedPlayersMarkStaysWhileItIsGone)
{
    state_.addAppState("1", AppStateKey::pauseOnCall);
    interruption(AudioInterruptions::Kind::Began);
    ASSERT_TRUE(waitFor([&] { return !playing(kKitchenID); }));

    // The server no longer lists Kitchen: the end of the call resumes nothing.
    current_.players().removePlayer(kKitchenID);
    ASSERT_TRUE(current_.cometd().pushSubscription(QStringLiteral("serverstatus")));
    ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(kKitchenID) == nullptr; }));
    interruption(AudioInterruptions::Kind::Ended);
    run(2);
    EXPECT_EQ(sent(kKitchenID, "play"), 0);

    // Back again: the mark was kept, so the next end resumes it.
    current_.players().addPlayer(kKitchenID, QStringLiteral("Kitchen")).mode = QStringLiteral("pause");
    ASSERT_TRUE(current_.cometd().pushSubscription(QStringLiteral("serverstatus")));
    ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(kKitchenID) != nullptr; }));
    interruption(AudioInterruptions::Kind::Ended);
    EXPECT_TRUE(waitFor([&] { return sent(kKitchenID, "play") == 1; }));
}

TEST_F(SleepWithServersTest, TheResumeWaitsForTheStreamAndGivesUpAfterTenSeconds)
{
    state_.addAppState("1", AppStateKey::pauseOnCall);
    const struct {
        const char* what;
        double streamBackAfter;  // seconds after the end of the call
        bool resumed;
    } cases[] = {
        // Refused for 2 s, the stream's back-off (0.5, 1, then 2 s, each up to a quarter
        // longer) has it back by about 4.5 s; refused for 4 s, the next try could come as late as
        // 8.75 s and leave the resume's 10 s to chance.
        {"back after 2 s", 2, true},
        {"back after 12 s", 12, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(waitFor([&] { return playing(kKitchenID) && connected(currentServer_); })) << c.what;
        const int plays = sent(kKitchenID, "play");
        interruption(AudioInterruptions::Kind::Began);
        ASSERT_TRUE(waitFor([&] { return !playing(kKitchenID); })) << c.what;

        // The server's stream is lost and refused until it comes back.
        current_.cometd().setHandshakeSuccessful(false);
        current_.cometd().setHandshakeAdvice(Dict{{"reconnect", "retry"}, {"interval", 500}});
        current_.http().dropConnections();
        ASSERT_TRUE(waitFor([&] { return !currentServer_->notificationStream()->isConnected(); })) << c.what;
        interruption(AudioInterruptions::Kind::Ended);
        run(c.streamBackAfter);
        EXPECT_EQ(sent(kKitchenID, "play"), plays) << c.what;
        current_.cometd().setHandshakeSuccessful(true);
        ASSERT_TRUE(waitFor([&] {
            clock_->advance(0.1);
            return connected(currentServer_);
        })) << c.what;
        run(2);
        // The resume travels over real sockets: wait for it to arrive (or, where none is due, for
        // as long as one would take) before counting.
        waitFor([&] { return sent(kKitchenID, "play") > plays; }, c.resumed ? 5000 : 300);
        EXPECT_EQ(sent(kKitchenID, "play") - plays, c.resumed ? 1 : 0) << c.what;
        if (!c.resumed)
            ZVPlayer::findPlayer(kKitchenID)->doPlayPause(true);  // playing again for a case that may follow
    }
}

TEST_F(SleepWithServersTest, TheOwnPlayerPlayingInTheBackgroundKeepsOnlyTheCurrentServerUntilItStops)
{
    local_.playing = true;
    machine_->suspendApp(false);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeptRunning);
    EXPECT_EQ(connections(), (QList<bool>{true, false}));
    EXPECT_EQ(logged("check timeout launched"), 1);
    run(59 * 2, 1);
    EXPECT_EQ(logged("check timeout launched"), 3);  // re-checked every 59 s while it plays
    EXPECT_EQ(logged("suspend timeout launched"), 0);

    // It stops: the next check arms the forced suspend once, 530 s later everything goes.
    local_.playing = false;
    run(59, 1);
    EXPECT_EQ(logged("suspend timeout launched"), 1);
    EXPECT_EQ(connections(), (QList<bool>{true, false}));
    run(529, 1);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeptRunning);
    run(1);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_EQ(connections(), (QList<bool>{false, false}));
}

TEST_F(SleepWithServersTest, KeepingTheConnectionWhileThePlayerPlaysReChecksEvery59Seconds)
{
    state_.addAppState("1", AppStateKey::keepConnection);
    machine_->suspendApp(true);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::KeepingConnection);
    run(59 * 3, 1);
    EXPECT_EQ(logged("check timeout launched"), 4);
    EXPECT_EQ(logged("suspend timeout launched"), 0);
    EXPECT_EQ(connections(), (QList<bool>{true, true}));

    // Paused: the forced suspend comes 530 s after the next check.
    ZVPlayer::findPlayer(kKitchenID)->doPlayPause(false);
    ASSERT_TRUE(waitFor([&] { return !playing(kKitchenID); }));
    run(59, 1);
    EXPECT_EQ(logged("suspend timeout launched"), 1);
    run(529, 1);
    EXPECT_EQ(connections(), (QList<bool>{true, true}));
    run(1);
    EXPECT_EQ(machine_->sleepState(), ZVSleepStateMachine::Asleep);
    EXPECT_EQ(connections(), (QList<bool>{false, false}));
}

TEST_F(SleepWithServersTest, ALaterActivationChecksTheLibraryOnceTheCurrentServerIsBack)
{
    EXPECT_FALSE(Scheduler::instance().isPending(machine_.get(), "checkCache"));  // not on the first activation
    machine_->suspendApp(false);
    ASSERT_EQ(connections(), (QList<bool>{false, false}));
    machine_->wakeApp();
    // One second later (no traffic yet) the stream is still opening: the check comes again a second later, and so on.
    clock_->advance(1);
    EXPECT_EQ(libraryChecks_, 0);
    EXPECT_TRUE(Scheduler::instance().isPending(machine_.get(), "checkCache"));
    ASSERT_TRUE(waitFor([&] { return connected(currentServer_) && connected(otherServer_); }));
    EXPECT_EQ(libraryChecks_, 0);
    clock_->advance(1);
    EXPECT_EQ(libraryChecks_, 1);
    run(5);
    EXPECT_EQ(libraryChecks_, 1);
}
