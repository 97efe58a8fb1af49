// ZVImageControl: a touchable control that shows one image over its whole
// bounds (artwork, pictures).
#pragma once

#include "Control.h"
#include "Image.h"

class ImageView;

class ZVImageControl : public Control {
    Q_OBJECT
public:
    explicit ZVImageControl(const Rect& frame = Rect());

    Image image() const;
    // The image view takes the control's current size.
    void setImage(const Image& image);
    void setFrame(const Rect& frame) override;
    void setAutoresizingMask(int mask) override;
    void setContentMode(ContentMode mode) override;
    ImageView* imageView() const { return imageView_; }

private:
    ImageView* imageView_;
};
