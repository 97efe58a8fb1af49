/*
 * Free functions that let a table screen reach the Now Playing screen through its navigation stack
 * and get from a control to its row.
 */
#include "TableViewControllerZorvo.h"

#include "AppScreenDelegate.h"
#include "NavigationController.h"
#include "TableViewCell.h"

namespace TableViewControllerZorvo {

void showNowPlaying(ViewController* controller)
{
    ViewController* nowPlaying = AppScreenDelegate::shared().getNowPlaying();
    if (!controller || !nowPlaying)
        return;
    // Set before the stack is examined, so it is also applied when nothing gets pushed.
    nowPlaying->setHidesBottomBarWhenPushed(true);
    NavigationController* nav = controller->navigationController();
    if (!nav || nav->topViewController() == nowPlaying)
        return;
    if (nav->viewControllers().contains(nowPlaying))
        nav->popToViewController(nowPlaying, true);
    else
        nav->pushViewController(nowPlaying, true);
}

TableViewCell* cellForSubview(View* view)
{
    // A view that is itself a cell is its own answer; a null view skips the loop.
    for (View* v = view; v; v = v->superview()) {
        if (auto* cell = qobject_cast<TableViewCell*>(v))
            return cell;
    }
    return nullptr;
}

}
