// TouchTracker: turns the mouse into one touch at a time: delivers its phases
// to the view it began in, lets an enclosing scroll view take it over once it
// drags, and counts taps. Timestamps come from the Scheduler's clock.
#pragma once

#include "Event.h"

#include <QObject>
#include <QPointer>

class ScrollView;
class View;

class TouchTracker : public QObject {
public:
    static TouchTracker& shared();

    void press(View* view, const QPointF& globalPixels);
    void move(const QPointF& globalPixels);
    void release(const QPointF& globalPixels);
    // Ends the current touch as cancelled (a window or screen went away under it).
    void cancel();

    bool isTracking() const { return bool(touch_); }
    Touch* currentTouch() const { return touch_.get(); }

    // Before a scroll view delivers a delayed touch.
    static constexpr double kContentTouchDelay = 0.15;
    static constexpr double kMultiTapInterval = 0.35;

private:
    TouchTracker() = default;
    void deliverBegan();
    void send(Touch::Phase phase);
    bool startPanIfDragging();

    TouchPtr touch_;
    QPointer<View> hit_;
    QList<QPointer<ScrollView>> scrollers_;
    QPointer<ScrollView> panning_;
    bool delivered_ = false;
    bool delayed_ = false;
    double lastEnd_ = -1;
    QPointF lastEndGlobal_;
    int lastTapCount_ = 0;
    quint64 nextId_ = 0;
};
