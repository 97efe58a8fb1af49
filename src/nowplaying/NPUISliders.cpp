/*
 * Applies skins to the volume and position sliders and keeps their level texts current. Each
 * visualize() remembers the last value and dark flag and skips the skin when neither changed, so
 * constructors first record a differing look to force the initial one. On the system volume
 * sliders, touches show and hide the level display and value changes rewrite the percentage.
 */
#include "NPUISliders.h"

#include "NPTimeText.h"
#include "Slider.h"
#include "SliderLook.h"

#include <cmath>

namespace {
constexpr int kMuteOn = 2147483647;

// The small skin tells only muted from the rest.
int smallSkinValue(int value) { return value == kMuteOn ? kMuteOn : 0; }
}

NPUISmallVolumeSlider::NPUISmallVolumeSlider(const Rect& frame) : NPUISlider(frame)
{
    // Differs from the look requested next, so visualize() does not return early.
    setApplied(kMuteOn, false);
    visualize(0, false);
}

void NPUISmallVolumeSlider::visualize(int value, bool dark)
{
    // Compares the raw value, so going from 30 to 40 reapplies the same small skin.
    if (isApplied(value, dark))
        return;
    SliderSkin::small().apply(*this, smallSkinValue(value), dark);
    setApplied(value, dark);
}

NPUIProgressSlider::NPUIProgressSlider(const Rect& frame) : NPUISmallVolumeSlider(frame) {}

QString NPUIProgressSlider::accessibilityValue() const { return NPTimeText::text(int64_t(value())); }

void NPUIProgressSlider::updateValueText()
{
    if (Label* text = levelText())
        text->setText(accessibilityValue());
}

NPUIMPSlider::NPUIMPSlider(const Rect& frame) : VolumeView(frame)
{
    // During this constructor skin() resolves to the large one, even for a small slider.
    resetLook();
    addActions();
}

void NPUIMPSlider::resetLook()
{
    // The next look is applied whatever it is.
    inverted_ = kMuteOn;
    visualize(0, false);
}

const SliderSkin& NPUIMPSlider::skin() const { return SliderSkin::large(); }

void NPUIMPSlider::visualize(int value, bool dark)
{
    if (value == inverted_ && dark == dark_)
        return;
    skin().apply(*slider(), value, dark);
    inverted_ = value;
    dark_ = dark;
}

void NPUIMPSlider::addActions()
{
    Slider* inner = slider();
    inner->addTarget(Action(this, &NPUIMPSlider::startSlide), Control::TouchDown);
    // Cancelled touches count too, or the display would stay up.
    inner->addTarget(Action(this, &NPUIMPSlider::stopSlide), Control::TouchUpInside | Control::TouchUpOutside | Control::TouchCancel);
    inner->addTarget(Action(this, &NPUIMPSlider::updateValueText), Control::ValueChanged);
}

void NPUIMPSlider::startSlide()
{
    LevelOverlay::show(levelDisplay_.data());
    updateValueText();
}

void NPUIMPSlider::stopSlide() { LevelOverlay::hide(levelDisplay_.data()); }

void NPUIMPSlider::updateValueText()
{
    Label* text = levelText_.data();
    const Slider* inner = slider();
    // Also keeps the division below from a zero maximum; 0.25 of 1 reads "25".
    if (!text || inner->maximumValue() <= 0)
        return;
    text->setText(QString::number(double(inner->value() / inner->maximumValue() * 100), 'f', 0));
}

// Without this second reset, visualize(0) would find its look already recorded and leave the large
// skin on.
NPUISmallMPVolumeSlider::NPUISmallMPVolumeSlider(const Rect& frame) : NPUIMPSlider(frame) { resetLook(); }

const SliderSkin& NPUISmallMPVolumeSlider::skin() const { return SliderSkin::small(); }
