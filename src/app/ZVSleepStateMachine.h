// ZVSleepStateMachine: how much of the application stays alive while it is
// inactive or in the background: every connection (keep-connection setting),
// only the current server (the local player plays, or list loads finish), or
// nothing; it re-checks every 59 s and forces the suspend 530 s after nothing
// is left, once. It owns the audio session's interruptions and resumes the
// player a call paused.
#pragma once

#include "AppSleepMachine.h"
#include "AudioSession.h"
#include "KeepAliveSound.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ZVSleepStateMachine final : public QObject, public AppSleepMachine, public AudioSession::Listener, public KeepAliveSound::Delegate {
    Q_OBJECT
public:
    enum State { Asleep = -1, Awake = 0, FinishingLoads = 1, KeptRunning = 2, KeepingConnection = 3 };
    static constexpr double kRecheck = 59;
    static constexpr double kForcedSuspend = 530;
    static constexpr double kFindPlayer = 9;
    static constexpr double kRetry = 1;
    static constexpr double kResumeGiveUp = 10;

    // What the machine asks of the screens above it.
    struct Hooks {
        std::function<void()> nowPlayingSuspend;
        std::function<void()> nowPlayingWakeup;
        // Turns Now Playing to its players page when it is the top screen
        // without a modal one over it; false when it is not.
        std::function<bool()> showPlayersPage;
        // The library check: the artists list learns whether the library changed.
        std::function<void()> refreshLibrary;
    };

    explicit ZVSleepStateMachine(Hooks hooks, QObject* parent = nullptr);
    ~ZVSleepStateMachine() override;

    int sleepState() const { return state_; }
    bool isOnce() const { return once_; }

    // AppSleepMachine
    void wakeApp() override;
    void suspendApp(bool resignOnly) override;
    void registerAudioSession() override;
    void rcWakeMe() override;
    void rcSleepMe() override;
    bool shouldBeSleeping() const override { return state_ == Asleep || state_ == FinishingLoads; }
    void runningTaskAdded() override { toggleKeepalive(true); }
    void runningTasksEnded() override;

    void updateSleepState();
    void forceSuspend();
    void toggleKeepalive(bool on);
    void avStartSilentPlayback(bool on);
    void checkCache();
    void didAppFindPlayer();
    void resumePlayPause(const QString& playerID);

    // AudioSession::Listener
    void audioInterruptionBegan() override;
    void audioInterruptionEnded(bool shouldResume) override;
    void otherAudioPlayingChanged(bool playing) override;
    // KeepAliveSound::Delegate
    void keepAliveDidFinishPlaying() override;
    void keepAliveEndInterruption() override;

private:
    void recheck();
    void armForcedSuspendOnce();
    void goToSleep(bool reportTime);
    static bool localPlayerPlays();
    static bool hasRunningTasks();

    Hooks hooks_;
    State state_ = Awake;
    bool startedBefore_ = false;
    bool once_ = false;
    int bgTaskId_ = 0;
    bool interrupted_ = false;
    QString interruptedPlayer_;
    std::optional<double> resumeStart_;
};
