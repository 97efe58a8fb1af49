// What the browse and menu screens ask of the Now Playing screen and of the
// player-management page. The screens of Now Playing implement these; a
// screen or navigation controller that does not is simply not one of them.
#pragma once

#include "Geometry.h"

#include <QString>

class NavigationController;

// The one Now Playing screen (NowPlayingViewController).
class NowPlayingScreenAccess {
public:
    virtual ~NowPlayingScreenAccess() = default;
    // Turns the pager to the page of that name ("Now Playing", "Playlist") when there is one.
    virtual void goToPage(const QString& pageName) = 0;
    // Whether the screen is the top screen of that navigation controller.
    virtual bool isVisible4NavigationController(const NavigationController* navigation) const = 0;
    // The string table took new texts: the pages draw their texts again.
    virtual void reInit() {}
};

// The navigation controller of the player-management page (MPRootView): a
// screen inside it uses the darker look and turns the pager instead of
// pushing Now Playing.
class PlayerManagementNavigation {
public:
    virtual ~PlayerManagementNavigation() = default;
    virtual QString pageName() const = 0;
    // The insets a table inside the page uses: 96 points more at the bottom.
    virtual EdgeInsets adaptInsets(const EdgeInsets& insets) const = 0;
    // A title that replaces the screens' own navigation titles; empty: none.
    virtual QString universalPageTitle() const { return QString(); }
};
