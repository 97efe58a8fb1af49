/*
 * Moves the content by a single offset, which drags, animations, coasting and the wheel all change
 * through applyOffset. A pan passes through panBegan, panMoved and panEnded; the last hands over
 * to settleAt for page stops and bounces, or to a timer that coasts until the speed fades or an
 * edge is met. decelerating_ is set during both. Offsets are in points, so touch distances are
 * divided by Screen::scale() first. The indicators are subviews, placed again when the offset,
 * content size or content inset changes.
 */
#include "ScrollView.h"

#include "Animation.h"
#include "Control.h"
#include "Scheduler.h"
#include "Screen.h"

#include <QWheelEvent>

#include <cmath>

namespace {
// The key of the offset animation, shared by setContentOffset and settleAt, so one cancelTrack
// call stops either.
enum Property { PropContentOffset = 100 };
constexpr double kFrame = 1.0 / 60.0;
// The share of speed kept per millisecond: about 0.967 over a 60th of a second and 0.135 over a
// whole one.
constexpr double kDecelerationPerMs = 0.998;
constexpr qreal kIndicatorWidth = 3;
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {}

void ScrollView::setContentSize(const Size& size)
{
    contentSize_ = Size(std::max<qreal>(0, size.width()), std::max<qreal>(0, size.height()));
    placeIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    inset_ = inset;
    placeIndicators();
}

Point ScrollView::minimumContentOffset() const { return Point(-inset_.left, -inset_.top); }

Point ScrollView::maximumContentOffset() const
{
    const Size s = frame().size();
    // With a content height of 1000, a frame of 480 and insets of 20 above and 50 below, y runs
    // from -20 to 570. For content that fits, the maximum falls back to the minimum, which also
    // keeps the range valid for std::clamp in clamped().
    const qreal maxX = std::max(-inset_.left, contentSize_.width() + inset_.right - s.width());
    const qreal maxY = std::max(-inset_.top, contentSize_.height() + inset_.bottom - s.height());
    return Point(maxX, maxY);
}

Point ScrollView::clamped(const Point& o) const
{
    const Point lo = minimumContentOffset();
    const Point hi = maximumContentOffset();
    return Point(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));
}

bool ScrollView::canScrollVertically() const
{
    // Content that fits has equal limits and so scrolls only when always bouncing is switched on.
    return alwaysBounceVertical_ || maximumContentOffset().y() > minimumContentOffset().y();
}

bool ScrollView::canScrollHorizontally() const
{
    return alwaysBounceHorizontal_ || maximumContentOffset().x() > minimumContentOffset().x();
}

// Stores the offset, moves subviews and indicators, then notifies. It does not clamp, because
// bouncing needs offsets beyond the limits; callers clamp where they want to.
void ScrollView::applyOffset(const Point& o)
{
    // A NaN or infinite coordinate becomes 0, so it cannot spread into the subview geometry.
    const Point offset(std::isfinite(o.x()) ? o.x() : 0, std::isfinite(o.y()) ? o.y() : 0);
    if (offset == offset_)
        return;
    offset_ = offset;
    applySubviewGeometry();
    update();
    placeIndicators();
    // didScroll may lead to the deletion of this view, so the delegate is reached only if the view
    // still exists.
    QPointer<ScrollView> self = this;
    didScroll();
    if (self && scrollDelegate_)
        scrollDelegate_->scrollViewDidScroll(this);
}

// Takes the offset as given, without clamping, and ends any coasting first so that the timer does
// not keep moving the content.
void ScrollView::setContentOffset(const Point& offset, bool animated)
{
    stopDeceleration();
    if (!animated) {
        // A running animation would overwrite the new offset at its next step.
        Animation::cancelTrack(this, PropContentOffset);
        applyOffset(offset);
        return;
    }
    const Point from = offset_;
    QPointer<ScrollView> self = this;
    Animation::Options o;
    o.duration = kScrollAnimationDuration;
    Animation::animate(o, [&] {
        if (!Animation::addTrack(this, PropContentOffset, [this, from, offset](double t) { applyOffset(Geometry::lerp(from, offset, t)); }))
            applyOffset(offset);
    }, [self](bool finished) {
        // The end is reported only for an animation that finished, and only while the view lives.
        if (self && finished && self->scrollDelegate_)
            self->scrollDelegate_->scrollViewDidEndScrollingAnimation(self);
    });
    showIndicators();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    const Size s = frame().size();
    Point o = offset_;
    // The bottom is fitted first and the top last, so the top wins for a rectangle taller than the
    // view. In a 480 point view without insets, a rectangle from 100 to 1100 first gives 620, then
    // 100.
    if (rect.bottom() > o.y() + s.height() - inset_.bottom)
        o.setY(rect.bottom() - s.height() + inset_.bottom);
    if (rect.top() < o.y() + inset_.top)
        o.setY(rect.top() - inset_.top);
    if (rect.right() > o.x() + s.width())
        o.setX(rect.right() - s.width());
    if (rect.left() < o.x())
        o.setX(rect.left());
    o = clamped(o);
    // Nothing moves when the rectangle is already in view.
    if (o != offset_)
        setContentOffset(o, animated);
}

// False for a Control or a subclass of it, true for other views.
bool ScrollView::touchesShouldCancelInContentView(View* view) { return !qobject_cast<Control*>(view); }

// ---- dragging -------------------------------------------------------------

void ScrollView::touchWillBegin()
{
    tracking_ = true;
    if (decelerating_) {
        stopDeceleration();
        // stopDeceleration tells nobody, so the end of the motion that this touch interrupted is
        // reported here.
        if (scrollDelegate_)
            scrollDelegate_->scrollViewDidEndDecelerating(this);
    }
}

bool ScrollView::panShouldBegin(const Touch& touch) const
{
    if (!scrollEnabled_)
        return false;
    const QPointF d = (touch.global_ - touch.startGlobal_) / Screen::scale();
    // Only a direction that can scroll counts, so a sideways drag over content that scrolls just
    // vertically does not start a pan.
    return (canScrollVertically() && std::abs(d.y()) >= kDragThreshold)
           || (canScrollHorizontally() && std::abs(d.x()) >= kDragThreshold);
}

void ScrollView::panBegan(const Touch& touch)
{
    stopDeceleration();
    // A running offset animation would pull against the finger. It is cancelled before the start
    // offset is taken below.
    Animation::cancelTrack(this, PropContentOffset);
    tracking_ = true;
    dragging_ = true;
    panStartOffset_ = offset_;
    // The drag counts from where it took over, so the content does not jump.
    panStartGlobal_ = touch.global_;
    lastSampleTime_ = touch.timestamp();
    lastSampleOffset_ = offset_;
    // A null velocity marks that there is no sample yet; panMoved then takes the first one
    // unsmoothed.
    velocity_ = QPointF();
    if (scrollDelegate_)
        scrollDelegate_->scrollViewWillBeginDragging(this);
    showIndicators();
}

// Computes the offset from the start of the pan, not from the previous move, so the halving past
// an edge does not add up from move to move.
void ScrollView::panMoved(const Touch& touch)
{
    const QPointF d = (touch.global_ - panStartGlobal_) / Screen::scale();
    Point target = panStartOffset_;
    if (canScrollHorizontally())
        target.rx() -= d.x();
    if (canScrollVertically())
        target.ry() -= d.y();
    const Point c = clamped(target);
    // Past an edge the content follows at half the speed, or not at all without bouncing.
    const Point over = target - c;
    // Pulled 100 points past the top, a target of -100 with a limit of 0 shows -50.
    Point shown = bounces_ ? c + over * 0.5 : c;
    const double dt = touch.timestamp() - lastSampleTime_;
    // Moves less than a millisecond apart would divide by almost nothing. They are skipped as
    // samples, and their distance counts in the next one.
    if (dt > 0.001) {
        const QPointF v = (shown - lastSampleOffset_) / dt;
        // The newest sample weighs 0.7, which evens out jitter: 400 after 200 gives 0.3 * 200 +
        // 0.7 * 400 = 340. The speed is that of the offset, so it is positive when the finger
        // moves left or up.
        velocity_ = velocity_.isNull() ? v : velocity_ * 0.3 + v * 0.7;
        lastSampleTime_ = touch.timestamp();
        lastSampleOffset_ = shown;
    }
    applyOffset(shown);
    showIndicators();
}

void ScrollView::panEnded(const Touch& touch)
{
    tracking_ = false;
    dragging_ = false;
    // A finger that rested before lifting leaves no speed.
    if (touch.timestamp() - lastSampleTime_ > 0.1)
        velocity_ = QPointF();
    const bool beyond = clamped(offset_) != offset_;
    const bool fast = std::hypot(velocity_.x(), velocity_.y()) > 50;
    // Tells the delegate whether the content will go on moving after the finger has left.
    const bool willDecelerate = beyond || fast;
    QPointer<ScrollView> self = this;
    if (pagingEnabled_) {
        // Paging needs no bounce of its own, since pageStop clamps its answer and so also leads
        // back from beyond an edge.
        const Point stop = pageStop(velocity_);
        if (scrollDelegate_)
            scrollDelegate_->scrollViewDidEndDragging(this, stop != offset_);
        if (self && stop != offset_)
            settleAt(stop);
        return;
    }
    if (scrollDelegate_)
        scrollDelegate_->scrollViewDidEndDragging(this, willDecelerate);
    // The delegate may have deleted the view in the call above.
    if (!self)
        return;
    // Bouncing back comes before coasting, because the first coasting step would clamp the offset
    // and snap the content to the edge.
    if (beyond) {
        bounceBack();
        return;
    }
    if (fast) {
        startDeceleration(velocity_);
        return;
    }
}

Point ScrollView::pageStop(const Point& velocity) const
{
    const Size page = frame().size();
    // The nearest page, or the next one in the direction of a flick; never
    // more than one page from where the drag began.
    auto stop = [](qreal offset, qreal start, qreal size, qreal speed) {
        if (size <= 0)
            return offset;
        // The page where the drag began. The result stays within one page of it.
        const qreal home = std::round(start / size);
        qreal target = std::round(offset / size);
        // With pages of 320, a drag from 320 to 400 is at 1.25 pages. Let go slowly it returns to
        // page 1, a forward flick goes to page 2, a backward one to page 1. Dragged on to 1000, it
        // rounds to 3 but is held at page 2.
        if (speed > kPageFlickSpeed)
            target = std::floor(offset / size) + 1;
        else if (speed < -kPageFlickSpeed)
            target = std::ceil(offset / size) - 1;
        return std::clamp(target, home - 1, home + 1) * size;
    };
    Point to = offset_;
    if (canScrollHorizontally())
        to.setX(stop(offset_.x(), panStartOffset_.x(), page.width(), velocity.x()));
    if (canScrollVertically())
        to.setY(stop(offset_.y(), panStartOffset_.y(), page.height(), velocity.y()));
    // The last stop may fall short of a whole page when the content is no multiple of the page
    // size.
    return clamped(to);
}

void ScrollView::bounceBack() { settleAt(clamped(offset_)); }

// Glides to a stop with a fixed duration, as opposed to coasting on speed. It reports itself as a
// deceleration, so the delegate sees the same begin and end for both.
void ScrollView::settleAt(const Point& to)
{
    const Point from = offset_;
    decelerating_ = true;
    if (scrollDelegate_)
        scrollDelegate_->scrollViewWillBeginDecelerating(this);
    QPointer<ScrollView> self = this;
    Animation::Options o;
    o.duration = kScrollAnimationDuration;
    o.curve = Animation::Curve::EaseOut;
    Animation::animate(o, [&] {
        if (!Animation::addTrack(this, PropContentOffset, [this, from, to](double t) { applyOffset(Geometry::lerp(from, to, t)); }))
            applyOffset(to);
    }, [self](bool) {
        // A touch that interrupts the glide clears decelerating_ and reports the end itself in
        // touchWillBegin, so it must not be reported again here.
        if (!self || !self->decelerating_)
            return;
        self->decelerating_ = false;
        if (self->scrollDelegate_)
            self->scrollDelegate_->scrollViewDidEndDecelerating(self);
    });
}

void ScrollView::startDeceleration(const QPointF& velocity)
{
    velocity_ = velocity;
    decelerating_ = true;
    // Taken from the scheduler's clock, not from the touch, because decelerationStep measures its
    // intervals with the same clock.
    lastStepTime_ = Scheduler::instance().now();
    if (scrollDelegate_)
        scrollDelegate_->scrollViewWillBeginDecelerating(this);
    Scheduler::instance().every(this, QStringLiteral("decelerate"), kFrame, [this] { decelerationStep(); });
}

// Stops the coasting timer and clears the flag without telling the delegate; callers that end a
// visible motion report it themselves.
void ScrollView::stopDeceleration()
{
    Scheduler::instance().cancel(this, QStringLiteral("decelerate"));
    decelerating_ = false;
}

void ScrollView::decelerationStep()
{
    const double now = Scheduler::instance().now();
    // Distance and slowing both follow the time that really passed, so a late tick moves the
    // content further instead of making it lag.
    const double dt = std::max(0.0, now - lastStepTime_);
    lastStepTime_ = now;
    const Point next = offset_ + velocity_ * dt;
    velocity_ *= std::pow(kDecelerationPerMs, dt * 1000.0);
    const Point c = clamped(next);
    // Meeting an edge in either direction ends the motion in both, without a bounce.
    const bool hitEdge = c != next;
    applyOffset(c);
    // Coasting starts above 50 points per second and ends below 10, since the speed decays towards
    // zero without reaching it.
    if (hitEdge || std::hypot(velocity_.x(), velocity_.y()) < 10) {
        stopDeceleration();
        if (scrollDelegate_)
            scrollDelegate_->scrollViewDidEndDecelerating(this);
    }
}

void ScrollView::wheelEvent(QWheelEvent* e)
{
    if (!scrollEnabled_) {
        e->ignore();
        return;
    }
    // A notch of 120 makes 40 points, scaled up to pixels here because the lines below divide both
    // kinds of delta by the scale.
    QPointF delta = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 120.0 * 40.0 * Screen::scale() : QPointF(e->pixelDelta());
    if (e->inverted())
        delta = -delta;
    Point o = offset_;
    if (canScrollVertically())
        o.ry() -= delta.y() / Screen::scale();
    if (canScrollHorizontally())
        o.rx() -= delta.x() / Screen::scale();
    if (pagingEnabled_) {
        // One notch turns one page, like a flick.
        if (decelerating_) {
            // Further events are swallowed while a page is still turning, so a burst from the
            // wheel does not skip pages.
            e->accept();
            return;
        }
        // pageStop limits the move to one page from this offset, which must be the present one and
        // not that of an earlier drag.
        panStartOffset_ = offset_;
        const Point towards = o - offset_;
        // Scaled up to look like a flick: the 40 points of a notch become 80 times the flick
        // speed, and anything over half a point is enough.
        const Point stop = pageStop(Point(towards.x() * kPageFlickSpeed * 2, towards.y() * kPageFlickSpeed * 2));
        if (stop == offset_) {
            e->ignore();
            return;
        }
        e->accept();
        settleAt(stop);
        return;
    }
    const Point c = clamped(o);
    if (c == offset_) {
        // At the end of the range the event is left unaccepted, so that Qt offers it to the
        // parent, which may scroll instead.
        e->ignore();
        return;
    }
    e->accept();
    stopDeceleration();
    applyOffset(c);
    showIndicators();
}

// ---- indicators -----------------------------------------------------------

void ScrollView::didAddSubview(View* subview)
{
    View::didAddSubview(subview);
    // New content would cover the indicators, so they are raised again. The check leaves out the
    // indicators themselves.
    if (subview != verticalIndicator_ && subview != horizontalIndicator_) {
        if (verticalIndicator_)
            verticalIndicator_->raise();
        if (horizontalIndicator_)
            horizontalIndicator_->raise();
    }
}

void ScrollView::layoutSubviews() { placeIndicators(); }

void ScrollView::showIndicators()
{
    // Content that fits can still bounce, but it gets no indicator.
    if (showsVertical_ && canScrollVertically() && contentSize_.height() > frame().height()) {
        // Made at first need and then kept. The member is set before the view is added, so
        // didAddSubview can tell it from content.
        if (!verticalIndicator_) {
            verticalIndicator_ = new View();
            verticalIndicator_->setBackgroundColor(QColor(0, 0, 0, 110));
            verticalIndicator_->setCornerRadius(kIndicatorWidth / 2);
            verticalIndicator_->setUserInteractionEnabled(false);
            View::addSubview(verticalIndicator_);
        }
        verticalIndicator_->setAlpha(1);
        verticalIndicator_->setHidden(false);
    }
    if (showsHorizontal_ && canScrollHorizontally() && contentSize_.width() > frame().width()) {
        if (!horizontalIndicator_) {
            horizontalIndicator_ = new View();
            horizontalIndicator_->setBackgroundColor(QColor(0, 0, 0, 110));
            horizontalIndicator_->setCornerRadius(kIndicatorWidth / 2);
            horizontalIndicator_->setUserInteractionEnabled(false);
            View::addSubview(horizontalIndicator_);
        }
        horizontalIndicator_->setAlpha(1);
        horizontalIndicator_->setHidden(false);
    }
    placeIndicators();
    // Each call restarts the half second, so the indicators disappear only after the last
    // movement.
    Scheduler::instance().cancel(this, QStringLiteral("hideIndicators"));
    Scheduler::instance().after(this, QStringLiteral("hideIndicators"), 0.5, [this] {
        // Still held or moving when the time is up: show them again, which also sets the next
        // timer.
        if (dragging_ || decelerating_) {
            showIndicators();
            return;
        }
        if (verticalIndicator_)
            verticalIndicator_->setHidden(true);
        if (horizontalIndicator_)
            horizontalIndicator_->setHidden(true);
    });
}

void ScrollView::flashScrollIndicators() { showIndicators(); }

void ScrollView::placeIndicators()
{
    const Size s = frame().size();
    if (verticalIndicator_ && contentSize_.height() > 0) {
        const qreal track = s.height() - indicatorInset_.top - indicatorInset_.bottom - 4;
        // The visible share of the content including insets. A 480 point frame over 960 points
        // gives 0.5, so the bar takes half of its 476 point track, 238.
        const qreal visible = s.height() / std::max<qreal>(1, contentSize_.height() + inset_.top + inset_.bottom);
        const qreal len = std::clamp(track * visible, 12.0, track);
        const qreal range = std::max<qreal>(1, maximumContentOffset().y() - minimumContentOffset().y());
        // How far the offset has come between its limits, from 0 to 1. The clamp keeps the bar on
        // its track while the content bounces past an edge.
        const qreal pos = std::clamp((offset_.y() - minimumContentOffset().y()) / range, 0.0, 1.0);
        // The indicator is a subview and scrolls along with the content, so the offset is added to
        // hold it still on the screen.
        verticalIndicator_->setFrame(Rect(offset_.x() + s.width() - kIndicatorWidth - 2, offset_.y() + indicatorInset_.top + 2 + (track - len) * pos,
                                          kIndicatorWidth, len));
    }
    if (horizontalIndicator_ && contentSize_.width() > 0) {
        const qreal track = s.width() - indicatorInset_.left - indicatorInset_.right - 4;
        const qreal visible = s.width() / std::max<qreal>(1, contentSize_.width() + inset_.left + inset_.right);
        const qreal len = std::clamp(track * visible, 12.0, track);
        const qreal range = std::max<qreal>(1, maximumContentOffset().x() - minimumContentOffset().x());
        const qreal pos = std::clamp((offset_.x() - minimumContentOffset().x()) / range, 0.0, 1.0);
        horizontalIndicator_->setFrame(Rect(offset_.x() + indicatorInset_.left + 2 + (track - len) * pos, offset_.y() + s.height() - kIndicatorWidth - 2,
                                            len, kIndicatorWidth));
    }
}
