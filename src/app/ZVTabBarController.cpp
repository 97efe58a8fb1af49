/*
 * Puts a relay between the platform's tab bar and the shell's own delegate, which thus receives
 * the shell instead of the bar controller. Rotation hangs on one process-wide flag that, once set,
 * stays set until resetForTests.
 */
#include "ZVTabBarController.h"

#include "AppScreenDelegate.h"

#include <atomic>

namespace {
std::atomic<bool> rotationAllowed{false};
}

ZVTabBarController::ZVTabBarController(QObject* parent) : TabBarController(parent), relay_(this), entries_(this)
{
    TabBarController::setDelegate(&relay_);
}

// relay_ is destroyed before the base class, so the base must let go of it here.
ZVTabBarController::~ZVTabBarController() { TabBarController::setDelegate(nullptr); }

bool ZVTabBarController::shouldAutorotateToInterfaceOrientation(Orientation)
{
    if (rotationAllowed)
        return true;
    if (!AppScreenDelegate::didFinishLaunchingInPortrait())
        return false;
    rotationAllowed = true;
    return true;
}

void ZVTabBarController::resetForTests() { rotationAllowed = false; }

void ZVTabBarController::setViewControllers(const QList<ViewController*>& controllers, bool animated)
{
    // New controllers are kept before the bar gets them, and dropped ones released only after it
    // has switched to the new list.
    entries_.keep(controllers);
    TabBarController::setViewControllers(controllers, animated);
    entries_.releaseAllBut(controllers);
}

bool ZVTabBarController::Relay::tabBarControllerShouldSelectViewController(TabBarController*, ViewController* vc)
{
    TabShellDelegate* d = shell_->shellDelegate();
    // Without a shell delegate, selection is allowed.
    return d ? d->tabBarControllerShouldSelectViewController(shell_, vc) : true;
}

void ZVTabBarController::Relay::tabBarControllerDidSelectViewController(TabBarController*, ViewController* vc)
{
    if (TabShellDelegate* d = shell_->shellDelegate())
        d->tabBarControllerDidSelectViewController(shell_, vc);
}

void ZVTabBarController::Relay::tabBarControllerDidEndCustomizingViewControllers(TabBarController*,
                                                                                 const QList<ViewController*>& vcs, bool changed)
{
    if (TabShellDelegate* d = shell_->shellDelegate())
        d->tabBarControllerDidEndCustomizingViewControllers(shell_, vcs, changed);
}
