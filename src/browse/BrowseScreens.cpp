#include "BrowseScreens.h"

#include "BVMusicFolder.h"
#include "BVRadios.h"
#include "BVXML.h"

namespace BrowseScreens {

void registerAll()
{
    BVXML::registerScreens();
    BVRadios::registerScreens();
    BVMusicFolder::registerScreens();
}

}
