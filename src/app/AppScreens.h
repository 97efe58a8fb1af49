// AppScreens: registers the application's own screens (settings, help) in
// the table of screens by class name.
#pragma once

namespace AppScreens {
void registerAll();
}
