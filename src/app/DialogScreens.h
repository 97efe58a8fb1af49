// DialogScreens: registers the password prompt, the tutorials, party mode
// and the per-server settings screen where the system makes them by name.
#pragma once

namespace DialogScreens {
void registerAll();
}
