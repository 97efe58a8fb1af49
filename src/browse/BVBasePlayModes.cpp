// BVBase: the play-mode tutorial of the screens that play in a mode (track
// lists and track menus).
#include "BVBase.h"

#include "AppDelegate.h"
#include "ScreenClasses.h"

namespace {
bool modeTutorialShown = false;
}

bool BVBase::didShowModeHelp(bool set)
{
    static const QString key = QStringLiteral("ModeHelp");
    if (set) {
        modeTutorialShown = true;
        return true;
    }
    if (!modeTutorialShown && AppDelegate::shared().getAppStateForKey(key).toString() == QLatin1String("1.0"))
        modeTutorialShown = true;
    return modeTutorialShown;
}

void BVBase::resetModeTutorialForTests() { modeTutorialShown = false; }

void BVBase::showModeHelp()
{
    if (ViewController* help = ScreenClasses::make(QStringLiteral("ZVHMode"), ScreenClasses::kPlainInit))
        presentModalViewController(help, true);
    didShowModeHelp(true);
}
