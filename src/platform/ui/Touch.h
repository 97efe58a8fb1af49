// Touch: one finger (here: the mouse) from press to release, with its
// positions and timestamps from the shared clock; the same object is handed
// to every phase, so a view can recognise it again.
#pragma once

#include "Geometry.h"

#include <QList>
#include <QPointer>

#include <memory>

class View;
class Window;

class Touch {
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    quint64 identifier() const { return id_; }
    Phase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }  // Scheduler clock, seconds
    int tapCount() const { return tapCount_; }
    View* view() const;  // the view the touch began in
    Window* window() const;

    // In a view's coordinates (its bounds); none: the window's.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

private:
    friend class TouchTracker;
    friend class ScrollView;
    quint64 id_ = 0;
    Phase phase_ = Phase::Began;
    double timestamp_ = 0;
    int tapCount_ = 1;
    QPointer<View> view_;
    QPointF global_;          // pixels, screen coordinates
    QPointF previousGlobal_;
    QPointF startGlobal_;
};

using TouchPtr = std::shared_ptr<Touch>;
