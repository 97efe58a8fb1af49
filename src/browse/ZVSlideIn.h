// ZVSlideIn: the base of the small controllers that a browse screen lays
// over its content: a strip as wide as the orientation (480 points in
// landscape, 320 otherwise) that slides down into place, slides out beyond
// the top edge and then frees itself. It owns itself once made: its creator
// adds the view to a view of its own and never frees it. It also goes at once
// when the scheduler drops a call it was waiting for (the banner's timer, the
// release after the exit) with a clock a test switches; without one it stays.
#pragma once

#include "ViewController.h"

class ZVSlideIn : public ViewController {
    Q_OBJECT
public:
    static constexpr double kSlideDuration = 0.5;
    static constexpr double kFreeAfter = 0.7;
    static constexpr qreal kExitOvershoot = 10;
    static constexpr qreal kPortraitWidth = 320;
    static constexpr qreal kLandscapeWidth = 480;

    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    bool isLeaving() const { return leaving_; }
    qreal orientationWidth() const;

protected:
    explicit ZVSlideIn(qreal height);
    ~ZVSlideIn() override;

    // The view starts just above the top edge at the orientation's width and
    // moves down to y; resizing: the autoresizing it keeps once in place.
    void slideIn(qreal y, int resizing = View::AutoresizingNone);
    // The view moves beyond the top edge; the controller is freed 0.7 s after.
    // Only the first call does anything.
    bool slideOut();

private:
    qreal height_;
    bool leaving_ = false;
};
