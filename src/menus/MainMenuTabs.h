// What the application delegate and the menu subsystem's tab operations ask
// of each other: the delegate runs the launch sequence and the handlers and
// hands the shell's events on; the tabs build the shell's entries from the
// main menu. The menu subsystem installs its tabs into the delegate.
#pragma once

#include "TabShell.h"

#include <QString>

class NavigationController;
class ViewController;

// What the tabs ask of the delegate.
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    virtual TabShell* tabBarController() const = 0;
    virtual ViewController* getNowPlaying() = 0;
    // The Now Playing screen once it was made, else none (nothing is made).
    virtual ViewController* NPviewController() const = 0;
    virtual void showNowPlayingOnController(NavigationController* navigation, bool animated) = 0;
    // The More list's shortcut.
    virtual void showNowPlaying(QObject* sender) = 0;
};

// What the delegate does with the main menu and the tabs.
class MainMenuTabs : public TabShellDelegate {
public:
    // initZorvoMenuItems: with the application's flags, then the current server's.
    virtual void registerBuiltInItems() = 0;
    // menusMaster: the main-menu model, subscribing once the server's stream is connected.
    virtual void createMainMenuModel() = 0;
    // makeMainMenu: builds the tabs; with a tab id selects it (Now Playing shown on a saved one).
    virtual void makeMainMenu(const QString& tabId) = 0;
    // Registers for menu changes (event 16).
    virtual void followMenuChanges() = 0;
    // storeTabState: the open tab's id under "openTab", not saved at once.
    virtual void storeTabState() = 0;
};
