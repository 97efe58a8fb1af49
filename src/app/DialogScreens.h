// DialogScreens: registers the password prompt, the tutorials, party mode
// (its screen and the settings screen's password question) and the
// per-server settings screen where the system makes them.
#pragma once

namespace DialogScreens {
void registerAll();
}
