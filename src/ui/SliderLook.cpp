/*
 * Dresses sliders in one of two shared image sets and fades a level overlay in and out. Showing
 * and hiding use the same animation name, so that a new fade can take over a running one.
 */
#include "SliderLook.h"

#include "Animation.h"
#include "Slider.h"
#include "View.h"

#include <QPointer>

namespace {
constexpr int kMuteOn = 2147483647;
constexpr int kMuteMixed = 1;
const QString kOverlayAnimation = QStringLiteral("volume overlay");

Image track(const char* name) { return Image::named(QString::fromLatin1(name)).stretchableImage(10, 0); }
Image handle(const char* name) { return Image::named(QString::fromLatin1(name)); }
}

const SliderSkin& SliderSkin::large()
{
    // Built on the first call and shared afterwards. The values follow the order of the struct's
    // fields, so a new field must be added here in the same place. The inverted white track serves
    // both sides when muted.
    static const SliderSkin s{handle("HandleGr.png"), handle("HandleMuteGr.png"), handle("HandleHalfMuteGr.png"),
                              track("slider_blue.png"), track("slider_blue_inverted.png"), track("slider_white_inverted.png"),
                              track("slider_white.png"), track("slider_white_inverted.png")};
    return s;
}

const SliderSkin& SliderSkin::small()
{
    // The empty third image is what makes apply treat the mixed state as unmuted.
    static const SliderSkin s{handle("Handle.png"), handle("HandleMute.png"), Image(),
                              track("slider_smallblue.png"), track("slider_smallblue_inv.png"), track("slider_smallwhite_inv.png"),
                              track("slider_smallwhite.png"), track("slider_smallwhite_inv.png")};
    return s;
}

void SliderSkin::apply(Slider& slider, int muteValue, bool dark) const
{
    // With the large skin a mute value of 1 gives the mixed thumb, a muted left track and a normal
    // right one. With the small skin it falls through to the last branch, the only one where the
    // dark flag counts.
    const bool mixed = muteValue == kMuteMixed && !thumbMixed.isNull();
    if (mixed) {
        slider.setThumbImage(thumbMixed, 0);
        slider.setMinimumTrackImage(leftMuted, 0);
        slider.setMaximumTrackImage(right, 0);
    } else if (muteValue == kMuteOn) {
        slider.setThumbImage(thumbMuted, 0);
        slider.setMinimumTrackImage(leftMuted, 0);
        slider.setMaximumTrackImage(rightMuted, 0);
    } else {
        slider.setThumbImage(thumb, 0);
        slider.setMinimumTrackImage(dark ? leftDark : left, 0);
        slider.setMaximumTrackImage(right, 0);
    }
}

namespace LevelOverlay {

void show(View* overlay)
{
    if (!overlay)
        return;
    // Made transparent before it is unhidden, and outside the animation, so the overlay does not
    // flash at full strength before fading in.
    overlay->setAlpha(0);
    overlay->setHidden(false);
    if (View* parent = overlay->superview())
        parent->bringSubviewToFront(overlay);
    Animation::begin(kOverlayAnimation);
    Animation::setDuration(kFade);
    overlay->setAlpha(1);
    Animation::commit();
}

void hide(View* overlay)
{
    if (!overlay)
        return;
    // The overlay may be destroyed while it fades, so the completion holds a guarded pointer.
    QPointer<View> guard = overlay;
    Animation::begin(kOverlayAnimation);
    Animation::setDuration(kFade);
    // A new slide that takes the fade over keeps the overlay.
    Animation::setCompletion([guard](bool finished) {
        if (guard && finished)
            guard->setHidden(true);
    });
    overlay->setAlpha(0);
    Animation::commit();
}

}
