/*
 * Wraps an image view as the control's subview and passes image, size, resizing mask and content
 * mode on to it.
 */
#include "ZVImageControl.h"

#include "ImageView.h"

ZVImageControl::ZVImageControl(const Rect& frame) : Control(frame), imageView_(new ImageView(Rect(0, 0, frame.width(), frame.height())))
{
    addSubview(imageView_);
}

Image ZVImageControl::image() const { return imageView_->image(); }

void ZVImageControl::setImage(const Image& image)
{
    imageView_->setImage(image);
    imageView_->setFrame(Rect(0, 0, frame().width(), frame().height()));
}

void ZVImageControl::setFrame(const Rect& frame)
{
    Control::setFrame(frame);
    // The child's origin is in the control's own coordinates: a control at (20, 30) of 100 by 50
    // gives it (0, 0, 100, 50).
    imageView_->setFrame(Rect(0, 0, frame.width(), frame.height()));
}

void ZVImageControl::setAutoresizingMask(int mask)
{
    Control::setAutoresizingMask(mask);
    imageView_->setAutoresizingMask(mask);
}

void ZVImageControl::setContentMode(ContentMode mode)
{
    Control::setContentMode(mode);
    imageView_->setContentMode(mode);
}
