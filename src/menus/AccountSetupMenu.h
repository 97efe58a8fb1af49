// AccountSetupMenu: the online service's account set-up, a modal menu of the
// service's "register" command behind a note on what registering tells the
// service about this device.
#pragma once

class NavigationController;
class ViewController;

namespace AccountSetupMenu {
// The menu in its own navigation controller (dark blue bar); the caller owns it.
NavigationController* make();
// Presents it on the host, animated; false (nothing shown) while the host
// presents another screen, so the caller tries again later. True without a host.
bool present(ViewController* host);
}
