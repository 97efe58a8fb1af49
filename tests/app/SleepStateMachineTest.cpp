// The sleep-state machine on the manual clock: what stays alive on
// resigning and in the background, the 59 s re-check, the one forced suspend
// after 530 s, list loads that keep the application running, the remote
// control's say and the player search after waking.
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "AppStateStore.h"
#include "BackgroundTasks.h"
#include "Log.h"
#include "RemoteControl.h"
#include "Scheduler.h"
#include "ZVSleepStateMachine.h"

#include <gtest/gtest.h>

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
