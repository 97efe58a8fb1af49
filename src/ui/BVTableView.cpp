/*
 * Turns raw touches on a table into holds, swipes and ordinary taps. touchesBegan arms a timer for
 * the hold, touchesMoved cancels it once the finger drifts and may report a swipe, and
 * touchesEnded passes the touch on as a tap only if no hold fired. touchStore_ and swiped_
 * remember what a touch has already caused until it ends or is cancelled. Delegate callbacks are
 * optional and may destroy the table, so the touch handlers check for that before going on.
 */
#include "BVTableView.h"

#include "Scheduler.h"

#include <QStringList>

#include <cmath>

BVTableView::BVTableView(const Rect& frame, Style style) : TableView(frame, style) {}

// Hold and unhighlight timers capture this and must not fire after the table is gone.
BVTableView::~BVTableView() { Scheduler::instance().cancelAll(this); }

void BVTableView::addSubview(View* view)
{
    if (!view)
        return;
    if (view->tag() == kSpinnerTag) {
        spinner_ = view;
        TableView::addSubview(view);
        return;
    }
    TableView::addSubview(view);
    // A view just added would cover the indicator, so the indicator is raised again, provided it
    // is still a direct child of this table.
    if (spinner_ && spinner_->superview() == this)
        bringSubviewToFront(spinner_);
}

void BVTableView::willRemoveSubview(View* view)
{
    if (view && view->tag() == kSpinnerTag)
        spinner_.clear();
    TableView::willRemoveSubview(view);
}

QString BVTableView::holdName(const TouchSet& touches)
{
    QStringList ids;
    for (const TouchPtr& t : touches)
        ids.append(QString::number(t->identifier()));
    // The identifiers make the name, so cancelHold can find the timer that touchesBegan armed:
    // touches 3 and 5 give "directPlay:3,5".
    return QStringLiteral("directPlay:") + ids.join(QLatin1Char(','));
}

void BVTableView::cancelHold(const TouchSet& touches) { Scheduler::instance().cancel(this, holdName(touches)); }

bool BVTableView::forgetTouches(const TouchSet& touches)
{
    bool held = false;
    // The loop runs to the end even after a match, so no identifier is left behind in either set.
    for (const TouchPtr& t : touches) {
        swiped_.remove(t->identifier());
        if (touchStore_.containsObject(t.get())) {
            touchStore_.remove(t.get());
            held = true;
        }
    }
    return held;
}

void BVTableView::touchesBegan(const TouchSet& touches, const Event& event)
{
    Touch* touch = touches.anyObject();
    if (!touch)
        return;
    // The timer needs its own copy, because the caller's set is only a reference and may be gone
    // when the hold fires.
    const TouchSet held = touches;
    Scheduler::instance().after(this, holdName(touches), kHoldDelay, [this, held] { directPlay(held); });

    // The delegate may close the screen in its callback; the guard stops the code from touching a
    // deleted table.
    QPointer<BVTableView> self = this;
    if (auto* d = delegateAs<BVHitNotification>())
        d->hitNotification(touches, event);
    if (!self)
        return;
    startTouchPosition_ = touch->locationInView(this);
    TableView::touchesBegan(touches, event);
}

void BVTableView::touchesMoved(const TouchSet& touches, const Event& event)
{
    Touch* touch = touches.anyObject();
    if (!touch)
        return;
    const Point at = touch->locationInView(this);
    const qreal dx = std::abs(startTouchPosition_.x() - at.x());
    const qreal dy = std::abs(startTouchPosition_.y() - at.y());
    if (dx >= kHoldSlop || dy >= kHoldSlop)
        cancelHold(touches);
    // From (100, 50) to (88, 52) gives dx 12 and dy 2, a swipe to the left. A move of 4 sideways
    // has only cancelled the hold, as the slop is 3 and a swipe needs 10.
    if (dx >= kSwipeMinimumX && dy <= kSwipeMaximumY && !swiped_.contains(touch->identifier())) {
        // A drag that keeps going sideways stays one swipe: going back twice would skip a screen.
        swiped_.insert(touch->identifier());
        QPointer<BVTableView> self = this;
        swipe(startTouchPosition_.x() >= at.x() ? kSwipeLeft : kSwipeRight, event);
        if (!self)
            return;
    }
    TableView::touchesMoved(touches, event);
}

void BVTableView::touchesEnded(const TouchSet& touches, const Event& event)
{
    cancelHold(touches);
    // The end of a touch that fired a hold is not a tap as well.
    if (forgetTouches(touches))
        return;
    TableView::touchesEnded(touches, event);
}

void BVTableView::touchesCancelled(const TouchSet& touches, const Event& event)
{
    cancelHold(touches);
    // The result is ignored: a cancelled touch goes to the base class even if its hold fired.
    forgetTouches(touches);
    TableView::touchesCancelled(touches, event);
}

void BVTableView::directPlay(const TouchSet& touches)
{
    Touch* touch = touches.anyObject();
    if (!touch)
        return;
    const IndexPath path = indexPathForRowAtPoint(touch->locationInView(this));
    if (path.isValid()) {
        // The row's highlight is taken off a little later than its selection, through a timer that
        // doUnhighlight serves.
        Scheduler::instance().after(this, QStringLiteral("doUnhighlight:"), kUnhighlightDelay, [this, path] { doUnhighlight(path); });
        deselectRowAtIndexPath(path, true);
    }
    // Touches are recorded even when no row lies under them, so the end of a long press on empty
    // space is not a tap either. It happens before the delegate call, after which no member is
    // used.
    for (const TouchPtr& t : touches) {
        if (!touchStore_.containsObject(t.get()))
            touchStore_.add(t);
    }
    if (!path.isValid())
        return;
    if (auto* d = delegateAs<BVDirectPlay>())
        d->directPlayWithIndexPath(path);
}

void BVTableView::doUnhighlight(const IndexPath& indexPath)
{
    // There may be no cell for the row any more by the time the delay has passed.
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setHighlighted(false, true);
}

void BVTableView::swipe(int direction, const Event& event)
{
    // A delegate that does not implement BVWillSwipe vetoes nothing, so the swipe goes ahead.
    if (auto* gate = delegateAs<BVWillSwipe>(); gate && !gate->willSwipe(direction, event))
        return;
    if (direction == kSwipeRight) {
        if (auto* d = delegateAs<BVBackOut>())
            d->backOut();
        return;
    }
    if (direction == kSwipeLeft) {
        if (auto* d = delegateAs<BVShowNowPlaying>())
            d->showNowPlaying(this);
    }
}
