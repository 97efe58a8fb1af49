// BrowseScreens: registers the library screens in the table of screens by
// class name, under every initialiser they answer, and attaches the cover
// service to the albums lists.
#pragma once

#include "ZVBrowseLists.h"

namespace BrowseScreens {
void registerAll();
}

// The library lists as the life-cycle handlers ask for them, the New Music screens included.
class BrowseScreenLists : public ZVBrowseLists {
public:
    // rePopulateMenu of every live New Music screen.
    void rePopulateNewMusic() override;
};
