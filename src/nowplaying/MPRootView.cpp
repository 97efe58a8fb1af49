/*
 * Forwards the pager's calls to the root page while it is alone on the stack. Once a second
 * controller is pushed, back and home act on the stack instead, while the name, title and edit
 * calls still go to the root page. Stack changes are posted as a notification with this object as
 * the sender.
 */
#include "MPRootView.h"

#include "NotificationCenter.h"

MPRootView::MPRootView(ViewController* page, QObject* parent) : NavigationController(page, parent), root_(page)
{
    setNavigationBarHidden(true);
}

// Null once the page is destroyed, which clears the QPointer, or when it does not implement the
// protocol, so callers test the result before using it.
ZVNowPlayingPage* MPRootView::page() const { return dynamic_cast<ZVNowPlayingPage*>(root_.data()); }

QString MPRootView::pageName() const { return page() ? page()->pageName() : QString(); }

QString MPRootView::pageTitle() const { return page() ? page()->pageTitle() : QString(); }

bool MPRootView::hasToggleEdit() const { return page() && page()->hasToggleEdit(); }

void MPRootView::doToggleEdit(QObject* sender)
{
    if (hasToggleEdit())
        page()->doToggleEdit(sender);
}

QString MPRootView::getEditLabel() const { return page() ? page()->getEditLabel() : QString(); }

bool MPRootView::canGoBack() const
{
    if (somethingPushed())
        return true;
    return page() && page()->canGoBack();
}

bool MPRootView::goBackAnimated(bool animated)
{
    if (!somethingPushed())
        return page() && page()->goBackAnimated(animated);
    popViewControllerAnimated(animated);
    return true;
}

void MPRootView::goHomeAnimated(bool animated)
{
    if (!somethingPushed()) {
        if (page() && page()->hasGoHome())
            page()->goHomeAnimated(animated);
        return;
    }
    popToRootViewControllerAnimated(animated);
}

EdgeInsets MPRootView::adaptInsets(const EdgeInsets& insets) const
{
    EdgeInsets adapted = insets;
    // A bottom inset of 10 becomes 106; the other three sides pass through.
    adapted.bottom += kControlsInset;
    return adapted;
}

void MPRootView::viewWillDisappear(bool animated)
{
    NavigationController::viewWillDisappear(animated);
    // Leaving the page always brings it back to its root.
    if (somethingPushed())
        popToRootViewControllerAnimated(true);
}

void MPRootView::stackDidChange() { NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoMainMenuButtonChanged"), this); }
