/*
 * Forwards each stack change to the tab bar controller, which is held weakly and may be gone.
 */
#include "MoreNavigationController.h"

#include "TabBarController.h"

MoreNavigationController::MoreNavigationController(ViewController* root, TabBarController* owner)
    : NavigationController(root, owner), owner_(owner)
{
}

void MoreNavigationController::stackDidChange()
{
    if (owner_)
        owner_->moreStackChanged();
}
