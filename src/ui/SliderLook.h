// SliderLook: what the volume-like sliders share: their skins (large and
// small, by the tri-state mute value and the dark flag) and the level
// overlay that fades in while the finger is on them.
#pragma once

#include "Image.h"

class Slider;
class View;

struct SliderSkin {
    Image thumb, thumbMuted, thumbMixed;  // no mixed thumb: mixed looks unmuted
    Image left, leftDark, leftMuted;
    Image right, rightMuted;

    // "HandleGr.png" and the wide tracks.
    static const SliderSkin& large();
    // "Handle.png" and the narrow tracks.
    static const SliderSkin& small();

    // The images for the normal state of the slider.
    void apply(Slider& slider, int muteValue, bool dark) const;
};

namespace LevelOverlay {
constexpr double kFade = 0.15;
// Shown at alpha 0, brought to the front and faded in ("volume overlay").
void show(View* overlay);
// Faded out, then hidden unless a new slide took the fade over.
void hide(View* overlay);
}
