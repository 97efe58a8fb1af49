#include "AppSleepMachine.h"

#include "Log.h"

namespace {
void notThere() { Log::once(QStringLiteral("Sleep-state machine: not there")); }
}

void AppSleepMachine::wakeApp() { notThere(); }
void AppSleepMachine::suspendApp(bool) { notThere(); }
void AppSleepMachine::registerAudioSession() { notThere(); }
