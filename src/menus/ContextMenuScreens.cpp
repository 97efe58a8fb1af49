/*
 * Calls the three screen classes in turn so that each registers its own screens.
 */
#include "ContextMenuScreens.h"

#include "BVContextMenu.h"
#include "BVTracksMenu.h"
#include "ZVSplashImage.h"

namespace ContextMenuScreens {
void registerAll()
{
    BVContextMenu::registerScreens();
    BVTracksMenu::registerScreens();
    ZVSplashImage::registerScreens();
}
}
