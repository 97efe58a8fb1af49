// ContextMenuScreens: registers the context menus, the track menus and the
// image viewer in the table of screens by class name.
#pragma once

namespace ContextMenuScreens {
void registerAll();
}
