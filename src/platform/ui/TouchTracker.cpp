/*
 * Turns mouse presses, moves and releases into the phases of a single touch, sent to the view that
 * was pressed. press() gathers the scroll views around that view and either delivers the start at
 * once or puts it off with a timer. Until a pan begins, a move first asks those scroll views
 * whether one wants to take over; the one that does then receives the movement in place of the
 * view. Handlers may end or replace the touch, so touch_ is tested again after some sends.
 */
#include "TouchTracker.h"

#include "Scheduler.h"
#include "Screen.h"
#include "ScrollView.h"
#include "View.h"

TouchTracker& TouchTracker::shared()
{
    static TouchTracker* t = new TouchTracker();  // lives for the process
    return *t;
}

void TouchTracker::press(View* view, const QPointF& global)
{
    if (touch_)
        cancel();
    const double now = Scheduler::instance().now();
    touch_ = std::make_shared<Touch>();
    touch_->id_ = ++nextId_;
    touch_->phase_ = Touch::Phase::Began;
    touch_->timestamp_ = now;
    touch_->view_ = view;
    touch_->global_ = touch_->previousGlobal_ = touch_->startGlobal_ = global;
    const qreal slop = Screen::toPixels(20);
    // A negative lastEnd_ means no touch has ended yet. After a single tap released at 10.0 s, a
    // press nearby at 10.3 s counts as tap 2, while one at 10.4 s starts again at 1.
    const bool again = lastEnd_ >= 0 && now - lastEnd_ <= kMultiTapInterval && QLineF(global, lastEndGlobal_).length() <= slop;
    touch_->tapCount_ = again ? lastTapCount_ + 1 : 1;
    hit_ = view;
    panning_.clear();
    scrollers_.clear();
    delivered_ = false;
    delayed_ = false;
    // Walks outwards, so scrollers_ runs from the innermost scroll view to the outermost. A scroll
    // view that was itself pressed does not delay the touch, only one around the pressed view
    // does.
    for (View* v = view; v; v = v->superview()) {
        if (auto* sv = qobject_cast<ScrollView*>(v); sv && sv->isScrollEnabled()) {
            scrollers_.append(sv);
            if (sv->delaysContentTouches() && sv != view)
                delayed_ = true;
        }
    }
    if (!scrollers_.isEmpty())
        scrollers_.first()->touchWillBegin();
    if (delayed_) {
        // The name lets release(), cancel() and a starting pan call the timer off.
        Scheduler::instance().after(this, QStringLiteral("deliver"), kContentTouchDelay, [this] {
            if (touch_ && !delivered_ && !panning_)
                deliverBegan();
        });
        return;
    }
    deliverBegan();
}

void TouchTracker::deliverBegan()
{
    delivered_ = true;
    touch_->phase_ = Touch::Phase::Began;
    send(Touch::Phase::Began);
}

void TouchTracker::send(Touch::Phase phase)
{
    // hit_ turns null when the view is destroyed during the touch; its phases are then dropped.
    if (!touch_ || !hit_)
        return;
    const TouchPtr keep = touch_;  // a handler may start another touch
    QPointer<View> view = hit_;
    TouchSet set(keep);
    Event event(keep->timestamp_, set);
    switch (phase) {
    case Touch::Phase::Began:
        view->touchesBegan(set, event);
        break;
    case Touch::Phase::Moved:
    case Touch::Phase::Stationary:
        view->touchesMoved(set, event);
        break;
    case Touch::Phase::Ended:
        view->touchesEnded(set, event);
        break;
    case Touch::Phase::Cancelled:
        view->touchesCancelled(set, event);
        break;
    }
}

// True means the move is dealt with: a pan began, or the cancel handler ended the touch. False
// leaves the move to the view.
bool TouchTracker::startPanIfDragging()
{
    for (const auto& sv : scrollers_) {
        if (!sv || !sv->isScrollEnabled())
            continue;
        if (!sv->panShouldBegin(*touch_))
            continue;
        if (delivered_) {
            // Content that already has the touch gives it up only where the scroll view may take it.
            if (!sv->canCancelContentTouches() || !sv->touchesShouldCancelInContentView(hit_))
                return false;
            touch_->phase_ = Touch::Phase::Cancelled;
            send(Touch::Phase::Cancelled);
            // The handler may have ended the touch itself, which leaves nothing to pan with.
            if (!touch_)
                return true;
        }
        Scheduler::instance().cancel(this, QStringLiteral("deliver"));
        delivered_ = false;
        panning_ = sv;
        touch_->phase_ = Touch::Phase::Moved;
        sv->panBegan(*touch_);
        return true;
    }
    return false;
}

void TouchTracker::move(const QPointF& global)
{
    if (!touch_)
        return;
    // Repeated positions are dropped, so previousGlobal_ keeps the last position that differed.
    if (touch_->global_ == global)
        return;
    touch_->previousGlobal_ = touch_->global_;
    touch_->global_ = global;
    touch_->timestamp_ = Scheduler::instance().now();
    touch_->phase_ = Touch::Phase::Moved;
    if (panning_) {
        panning_->panMoved(*touch_);
        return;
    }
    if (startPanIfDragging())
        return;
    if (delivered_)
        send(Touch::Phase::Moved);
}

void TouchTracker::release(const QPointF& global)
{
    if (!touch_)
        return;
    if (touch_->global_ != global) {
        touch_->previousGlobal_ = touch_->global_;
        touch_->global_ = global;
    }
    const double now = Scheduler::instance().now();
    touch_->timestamp_ = now;
    Scheduler::instance().cancel(this, QStringLiteral("deliver"));
    const TouchPtr ending = touch_;
    if (panning_) {
        ending->phase_ = Touch::Phase::Ended;
        QPointer<ScrollView> sv = panning_;
        // Cleared before panEnded(), so code run from there sees no touch in progress.
        touch_.reset();
        panning_.clear();
        if (sv)
            sv->panEnded(*ending);
    } else {
        if (!delivered_) {
            // A quick tap inside a delaying scroll view still gets both phases.
            deliverBegan();
            // touchesBegan may have cancelled or replaced this touch; then no end is sent and the
            // tap record stays as it was.
            if (touch_ != ending)
                return;
        }
        ending->phase_ = Touch::Phase::Ended;
        send(Touch::Phase::Ended);
        if (touch_ == ending)
            touch_.reset();
    }
    lastEnd_ = now;
    lastEndGlobal_ = global;
    lastTapCount_ = ending->tapCount_;
}

void TouchTracker::cancel()
{
    if (!touch_)
        return;
    Scheduler::instance().cancel(this, QStringLiteral("deliver"));
    const TouchPtr ending = touch_;
    ending->phase_ = Touch::Phase::Cancelled;
    if (panning_) {
        QPointer<ScrollView> sv = panning_;
        touch_.reset();
        panning_.clear();
        if (sv)
            sv->panEnded(*ending);
        return;
    }
    // A touch still waiting for its delay ends silently, as the view has not seen it begin.
    if (delivered_)
        send(Touch::Phase::Cancelled);
    touch_.reset();
}
