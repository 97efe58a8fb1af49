// BrowseScreens: registers the library screens in the table of screens by
// class name, under every initialiser they answer.
#pragma once

namespace BrowseScreens {
void registerAll();
}
