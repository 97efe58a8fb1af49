/*
 * Holds the process-wide pointer to the application delegate and the portrait launch flag, with a
 * default-constructed delegate answering while none is installed.
 */
#include "AppScreenDelegate.h"

#include <atomic>

namespace {
AppScreenDelegate* installed = nullptr;
std::atomic<bool> launchedInPortrait{false};

AppScreenDelegate& standIn()
{
    static AppScreenDelegate delegate;
    return delegate;
}
}

AppScreenDelegate& AppScreenDelegate::shared() { return installed ? *installed : standIn(); }

// The pointer is not owned, so a delegate has to be uninstalled before it is destroyed, or
// shared() would return a dangling reference.
void AppScreenDelegate::install(AppScreenDelegate* delegate) { installed = delegate; }

bool AppScreenDelegate::didFinishLaunchingInPortrait() { return launchedInPortrait.load(); }

void AppScreenDelegate::setFinishedLaunchingInPortrait() { launchedInPortrait = true; }

void AppScreenDelegate::resetForTests() { launchedInPortrait = false; }
