// MoreNavigationController: the navigation controller of the More tab; it
// tells its tab bar controller when its stack changes, so that a tab whose
// screens it shows gets them back.
#pragma once

#include "NavigationController.h"

class TabBarController;

class MoreNavigationController : public NavigationController {
    Q_OBJECT
public:
    MoreNavigationController(ViewController* root, TabBarController* owner);

protected:
    void stackDidChange() override;

private:
    QPointer<TabBarController> owner_;
};
