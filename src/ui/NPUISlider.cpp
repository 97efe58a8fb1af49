#include "NPUISlider.h"

#include "Animation.h"
#include "Image.h"
#include "Label.h"
#include "Scheduler.h"

namespace {
struct Looks {
    Image thumb, thumbMuted, thumbHalfMuted;
    Image blue, blueInverted, white, whiteInverted;
};

Image track(const char* name) { return Image::named(QString::fromLatin1(name)).stretchableImage(10, 0); }

const Looks& looks()
{
    static const Looks l{
        Image::named(QStringLiteral("HandleGr.png")),
        Image::named(QStringLiteral("HandleMuteGr.png")),
        Image::named(QStringLiteral("HandleHalfMuteGr.png")),
        track("slider_blue.png"),
        track("slider_blue_inverted.png"),
        track("slider_white.png"),
        track("slider_white_inverted.png"),
    };
    return l;
}

const QString kOverlayAnimation = QStringLiteral("volume overlay");
}

NPUISlider::NPUISlider(const Rect& frame) : Slider(frame)
{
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
    const Looks& l = looks();
    if (value == inverted_ && dark == dark_)
        return;
    if (value == kMuteMixed) {
        setThumbImage(l.thumbHalfMuted, Normal);
        setMinimumTrackImage(l.whiteInverted, Normal);
        setMaximumTrackImage(l.white, Normal);
    } else if (value == kMuteOn) {
        setThumbImage(l.thumbMuted, Normal);
        setMinimumTrackImage(l.whiteInverted, Normal);
        setMaximumTrackImage(l.whiteInverted, Normal);
    } else {
        setThumbImage(l.thumb, Normal);
        setMinimumTrackImage(dark ? l.blueInverted : l.blue, Normal);
        setMaximumTrackImage(l.white, Normal);
    }
    inverted_ = value;
    dark_ = dark;
}

void NPUISlider::startSlide()
{
    if (View* overlay = levelDisplay_.data()) {
        overlay->setAlpha(0);
        overlay->setHidden(false);
        if (View* parent = overlay->superview())
            parent->bringSubviewToFront(overlay);
        Animation::begin(kOverlayAnimation);
        Animation::setDuration(kOverlayFade);
        overlay->setAlpha(1);
        Animation::commit();
    }
    updateValueText();
}

void NPUISlider::stopSlide()
{
    View* overlay = levelDisplay_.data();
    if (!overlay)
        return;
    QPointer<NPUISlider> self = this;
    Animation::begin(kOverlayAnimation);
    Animation::setDuration(kOverlayFade);
    // A new slide that takes the fade over keeps the overlay.
    Animation::setCompletion([self](bool finished) {
        if (self && finished)
            self->finalizeOverlayHiding();
    });
    overlay->setAlpha(0);
    Animation::commit();
}

void NPUISlider::finalizeOverlayHiding()
{
    if (View* overlay = levelDisplay_.data())
        overlay->setHidden(true);
}

void NPUISlider::updateValueText()
{
    if (Label* text = levelText_.data())
        text->setText(QString::number(double(value()), 'f', 0));
}

void NPUISlider::touchesEnded(const TouchSet& touches, const Event& event)
{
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
    if (lastTouch_ && Scheduler::instance().now() - *lastTouch_ <= kDoubleTapWindow) {
        if (doubleclick_)
            doubleclick_(this);
        return;
    }
    lastTouch_.reset();
}
