// ZVShowBriefly: a brief message: a strip in the error banner's look that
// slides in from the top edge and leaves by itself after 15 s (dismissMe
// sends it earlier, once). It owns itself; its creator adds the view to a
// screen. Nothing in the system shows one.
#pragma once

#include "Image.h"
#include "ZVError.h"

class ZVShowBriefly : public ZVError {
    Q_OBJECT
public:
    // initWithString:andImage: (the image is not used).
    static ZVShowBriefly* initWithString(const QString& text, const Image& image = Image());
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override { return Window::isPortrait(orientation); }

private:
    explicit ZVShowBriefly(const QString& text) : ZVError(text) {}
};
