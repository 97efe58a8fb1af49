// PlayerManagementPage: a navigation controller that answers as the
// player-management page's does (its page name, 96 points more at the
// bottom), for screens that take another look inside that page.
#pragma once

#include "NavigationController.h"
#include "NowPlayingAccess.h"

class PageNavigation : public NavigationController, public PlayerManagementNavigation {
public:
    using NavigationController::NavigationController;
    QString pageName() const override { return QStringLiteral("Multi Player"); }
    EdgeInsets adaptInsets(const EdgeInsets& insets) const override
    {
        EdgeInsets adapted = insets;
        adapted.bottom += 96;
        return adapted;
    }
};
