#include "ZVSlideIn.h"

#include "Animation.h"
#include "Scheduler.h"
#include "View.h"

ZVSlideIn::ZVSlideIn(qreal height) : ViewController(nullptr), height_(height)
{
    // Only tests switch clocks. One whose timer or release goes with the old clock would stay
    // for good: it goes now. One that waits for no call (a shown overlay) stays as it is.
    connect(&Scheduler::instance(), &Scheduler::aboutToDropPending, this, [this] {
        if (Scheduler::instance().hasPending(this))
            delete this;
    });
}

ZVSlideIn::~ZVSlideIn() { Scheduler::instance().cancelAll(this); }

qreal ZVSlideIn::orientationWidth() const
{
    return Window::isLandscape(interfaceOrientation()) ? kLandscapeWidth : kPortraitWidth;
}

void ZVSlideIn::slideIn(qreal y, int resizing)
{
    View* strip = view();
    Rect frame = strip->frame();
    frame.setHeight(height_);
    frame.moveTop(-height_);
    frame.setWidth(orientationWidth());
    strip->setFrame(frame);
    Animation::Options options;
    options.duration = kSlideDuration;
    options.curve = Animation::Curve::EaseInOut;
    Animation::animate(options, [strip, frame, y] {
        Rect shown = frame;
        shown.moveTop(y);
        strip->setFrame(shown);
    });
    strip->setAutoresizingMask(resizing);
}

bool ZVSlideIn::slideOut()
{
    if (leaving_)
        return false;
    leaving_ = true;
    if (View* strip = isViewLoaded() ? view() : nullptr) {
        Animation::Options options;
        options.duration = kSlideDuration;
        options.curve = Animation::Curve::EaseInOut;
        options.beginFromCurrentState = true;
        const qreal width = orientationWidth();
        Animation::animate(options, [strip, width] {
            Rect gone = strip->frame();
            gone.moveTop(-kExitOvershoot - gone.height());
            gone.setWidth(width);
            strip->setFrame(gone);
        });
    }
    // Freeing removes the view from wherever it was added.
    Scheduler::instance().after(this, QStringLiteral("release"), kFreeAfter, [this] { deleteLater(); });
    return true;
}
