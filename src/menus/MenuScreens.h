// MenuScreens: registers the menu screen in the table of screens by class
// name and installs the album covers for the item cells.
#pragma once

namespace MenuScreens {
void registerAll();
}
