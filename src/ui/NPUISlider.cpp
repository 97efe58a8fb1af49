/*
 * Adds a level overlay, mute looks and double-tap detection to a slider. Touch events drive the
 * overlay through the slider's own targets, while the touch overrides compare the time of the last
 * lift with the next touch down.
 */
#include "NPUISlider.h"

#include "Animation.h"
#include "Image.h"
#include "Label.h"
#include "Scheduler.h"
#include "SliderLook.h"

NPUISlider::NPUISlider(const Rect& frame) : Slider(frame)
{
    // inverted_ starts as kMuteOn, so this first call is not taken as already applied and the skin
    // is really set.
    visualize(kMuteOff, false);
    addActions();
}

void NPUISlider::addActions()
{
    addTarget(Action(this, &NPUISlider::startSlide), TouchDown);
    addTarget(Action(this, &NPUISlider::stopSlide), TouchUpInside | TouchUpOutside | TouchCancel);
    addTarget(Action(this, &NPUISlider::updateValueText), ValueChanged);
}

void NPUISlider::zvAddTarget(const Action& action, quint32 events)
{
    if (events == TouchDown)
        doubleclick_ = action;
}

void NPUISlider::visualize(int value, bool dark)
{
    if (isApplied(value, dark))
        return;
    SliderSkin::large().apply(*this, value, dark);
    setApplied(value, dark);
}

void NPUISlider::startSlide()
{
    LevelOverlay::show(levelDisplay_.data());
    // Refreshes the text at once, as no ValueChanged may have come since it was last written.
    updateValueText();
}

void NPUISlider::stopSlide() { LevelOverlay::hide(levelDisplay_.data()); }

void NPUISlider::updateValueText()
{
    if (Label* text = levelText_.data())
        text->setText(QString::number(double(value()), 'f', 0));
}

void NPUISlider::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Handlers run by the base call may delete the slider; the guarded pointer shows whether
    // members can still be used.
    QPointer<NPUISlider> self = this;
    Slider::touchesEnded(touches, event);
    if (!self)
        return;
    Touch* touch = touches.anyObject();
    if (!touch)
        return;
    const Point at = touch->locationInView(this);
    if (at.x() >= 0 && at.x() <= bounds().width() && at.y() >= 0 && at.y() <= bounds().height())
        lastTouch_ = Scheduler::instance().now();
}

void NPUISlider::touchesBegan(const TouchSet& touches, const Event& event)
{
    QPointer<NPUISlider> self = this;
    Slider::touchesBegan(touches, event);
    if (!self)
        return;
    // After a lift at 10.0, a touch at 10.15 calls the receiver; one at 10.3 clears the stored
    // time.
    if (lastTouch_ && Scheduler::instance().now() - *lastTouch_ <= kDoubleTapWindow) {
        if (doubleclick_)
            doubleclick_(this);
        return;
    }
    lastTouch_.reset();
}
