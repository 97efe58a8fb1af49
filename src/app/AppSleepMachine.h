// AppSleepMachine: what the application's life-cycle handlers ask of the
// sleep-state machine, the keep-alive and the audio session. That part
// installs itself; until then the stand-in does nothing and says so once.
#pragma once

#include "Installable.h"

class AppSleepMachine : public Installable<AppSleepMachine> {
public:
    virtual ~AppSleepMachine() = default;
    // _wakeApp: on every activation (the first one included).
    virtual void wakeApp();
    // _suspendApp: resignOnly for becoming inactive, false on entering the background.
    virtual void suspendApp(bool resignOnly);
    // Once, one run-loop pass after launch.
    virtual void registerAudioSession();
    // After a remote-control command: stay awake, or let the application sleep.
    virtual void rcWakeMe() {}
    virtual void rcSleepMe() {}
    // Asleep, or only finishing list loads in the background.
    virtual bool shouldBeSleeping() const { return false; }
    // A list load registered itself, or the last one ended.
    virtual void runningTaskAdded() {}
    virtual void runningTasksEnded() {}
};
