/*
 * Hands four registrations to the screens' own classes in a fixed order and keeps no state.
 */
#include "DialogScreens.h"

#include "BVSPartyMode.h"
#include "ZVHTutorials.h"
#include "ZVServerConfig.h"
#include "ZVUIPassword.h"

namespace DialogScreens {
void registerAll()
{
    ZVUIPassword::registerScreen();
    Tutorials::registerScreens();
    BVSPartyMode::registerScreen();
    ZVServerConfig::install();
}
}
