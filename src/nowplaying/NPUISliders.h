// The Now Playing sliders beyond the volume slider: the small volume slider
// of the player rows and the song-position slider on it (small skin, which
// tells only muted from not muted), and the sliders on the system volume
// (the own player's volume): large and small.
#pragma once

#include "Label.h"
#include "NPUISlider.h"
#include "SliderLook.h"
#include "VolumeView.h"

#include <QPointer>

class NPUISmallVolumeSlider : public NPUISlider {
    Q_OBJECT
public:
    explicit NPUISmallVolumeSlider(const Rect& frame = Rect());
    void visualize(int value, bool dark = false) override;
};

class NPUIProgressSlider : public NPUISmallVolumeSlider {
    Q_OBJECT
public:
    explicit NPUIProgressSlider(const Rect& frame = Rect());
    // The time text of the value.
    QString accessibilityValue() const override;
    void updateValueText() override;
};

class NPUIMPSlider : public VolumeView {
    Q_OBJECT
public:
    explicit NPUIMPSlider(const Rect& frame = Rect());

    void visualize(int value, bool dark = false);
    View* levelDisplay() const { return levelDisplay_.data(); }
    void setLevelDisplay(View* view) { levelDisplay_ = view; }
    Label* levelText() const { return levelText_.data(); }
    void setLevelText(Label* label) { levelText_ = label; }

    void startSlide();
    void stopSlide();
    // The percentage of the maximum.
    void updateValueText();

protected:
    virtual const SliderSkin& skin() const;
    void resetLook();

private:
    void addActions();

    QPointer<View> levelDisplay_;
    QPointer<Label> levelText_;
    int inverted_ = 2147483647;
    bool dark_ = false;
};

class NPUISmallMPVolumeSlider : public NPUIMPSlider {
    Q_OBJECT
public:
    explicit NPUISmallMPVolumeSlider(const Rect& frame = Rect());

protected:
    const SliderSkin& skin() const override;
};
