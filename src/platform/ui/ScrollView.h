// ScrollView: a view whose subviews lie on a larger content area, moved by
// dragging, the mouse wheel or programmatically; drags begin after 10 points
// along a scrollable axis, rubber-band past the edges and decelerate after
// the finger lifts. A drag takes the touch from the content it began in,
// except from controls.
#pragma once

#include "ScrollViewDelegate.h"
#include "View.h"
#include "Weak.h"

class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(const Rect& frame = Rect());

    Size contentSize() const { return contentSize_; }
    void setContentSize(const Size& size);
    Point contentOffset() const { return offset_; }
    void setContentOffset(const Point& offset, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInset_; }
    void setScrollIndicatorInsets(const EdgeInsets& inset) { indicatorInset_ = inset; }
    // The offsets the content may rest at (from the insets and sizes).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    // Paging: a drag or a wheel turn comes to rest on a multiple of the view's
    // size, at most one page from where it began.
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    // Content touches wait 0.15 s to see whether they become a drag (off by
    // default here: a pointer has no such doubt).
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool can) { canCancelContentTouches_ = can; }
    // Whether a drag may take the touch from this content view (not from a control).
    virtual bool touchesShouldCancelInContentView(View* view);

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    void scrollRectToVisible(const Rect& rect, bool animated);
    void flashScrollIndicators();

    ScrollViewDelegate* scrollDelegate() const { return scrollDelegate_.get(); }
    void setScrollDelegate(ScrollViewDelegate* delegate) { scrollDelegate_.reset(delegate); }

    Point boundsOrigin() const override { return offset_; }

    // Dragging, from the touch tracker.
    void touchWillBegin();
    bool panShouldBegin(const Touch& touch) const;
    void panBegan(const Touch& touch);
    void panMoved(const Touch& touch);
    void panEnded(const Touch& touch);

    static constexpr qreal kDragThreshold = 10;
    // A lift faster than this (points per second) turns the page.
    static constexpr qreal kPageFlickSpeed = 300;
    static constexpr double kScrollAnimationDuration = 0.3;

protected:
    // After the offset moved (each step of an animation too), before the delegate hears of it.
    virtual void didScroll() {}
    void wheelEvent(QWheelEvent* event) override;
    void layoutSubviews() override;
    void didAddSubview(View* subview) override;
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;
    Point clamped(const Point& offset) const;

private:
    void applyOffset(const Point& offset);
    void startDeceleration(const QPointF& velocity);
    void stopDeceleration();
    void decelerationStep();
    void bounceBack();
    // Moves to the offset in a settling animation and reports the end of the deceleration.
    void settleAt(const Point& to);
    Point pageStop(const Point& velocity) const;
    void showIndicators();
    void placeIndicators();

    Size contentSize_;
    Point offset_;
    EdgeInsets inset_;
    EdgeInsets indicatorInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool pagingEnabled_ = false;
    bool delaysContentTouches_ = false;
    bool canCancelContentTouches_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    Weak<ScrollViewDelegate> scrollDelegate_;

    Point panStartOffset_;
    QPointF panStartGlobal_;
    double lastSampleTime_ = 0;
    Point lastSampleOffset_;
    QPointF velocity_;  // points per second
    double lastStepTime_ = 0;
    View* verticalIndicator_ = nullptr;
    View* horizontalIndicator_ = nullptr;
};
