/*
 * Delegates to three screens' own registration functions, the welcome screen included.
 */
#include "AppScreens.h"

#include "BVHelp.h"
#include "BVSettings.h"

namespace AppScreens {
void registerAll()
{
    BVSettings::registerScreen();
    BVHelp::registerScreen();
    ZVSplashHelp::registerScreen();
}
}
