// VolumeView: the system volume as a slider (0 to 1) that follows the
// machine's volume and sets it while dragged. Owners find the inner slider
// and dress it.
#pragma once

#include "View.h"

class Slider;

class VolumeView : public View {
    Q_OBJECT
public:
    explicit VolumeView(const Rect& frame = Rect());

    Slider* slider() const { return slider_; }

    void layoutSubviews() override;

private:
    void volumeChanged(float level);
    void sliderMoved();

    Slider* slider_ = nullptr;
};
