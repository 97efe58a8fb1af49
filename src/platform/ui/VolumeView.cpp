/*
 * Keeps a slider and the shared system volume in step both ways: moving the slider sets the level,
 * and a level change from elsewhere moves the slider.
 */
#include "VolumeView.h"

#include "Slider.h"
#include "SystemVolume.h"

VolumeView::VolumeView(const Rect& frame) : View(frame)
{
    slider_ = new Slider(bounds());
    slider_->setMinimumValue(0);
    slider_->setMaximumValue(1);
    slider_->setValue(SystemVolume::shared().level());
    slider_->setAutoresizingMask(FlexibleWidth);
    slider_->addTarget(Action(this, &VolumeView::sliderMoved), Control::ValueChanged);
    addSubview(slider_);
    connect(&SystemVolume::shared(), &SystemVolume::levelChanged, this, &VolumeView::volumeChanged);
}

// The constructor makes the slider, so it exists before a layout pass can run.
void VolumeView::layoutSubviews() { slider_->setFrame(bounds()); }

void VolumeView::volumeChanged(float level)
{
    // The finger on the slider wins over the echo of its own change.
    if (!slider_->isTracking())
        slider_->setValue(level);
}

void VolumeView::sliderMoved() { SystemVolume::shared().setLevel(slider_->value()); }
