// Slider: a float value between a minimum and a maximum, set by dragging the
// thumb along the track; custom thumb and track images per state; value
// changes are sent while dragging (continuous) or once at the end.
#pragma once

#include "Control.h"
#include "Image.h"

#include <QHash>

// Holds two values: value_, which callers read and events report, and shownValue_, which is drawn.
// The setters keep minimum_ <= value_ <= maximum_, moving the other bound if needed. A drag lives
// in draggingThumb_, grab_ and valueAtBegin_, filled when tracking begins.
class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(const Rect& frame = Rect());

    float value() const { return value_; }
    // Sends no event itself; value() gives the new value at once, even while the thumb is still
    // moving.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    void setThumbImage(const Image& image, quint32 state);
    Image thumbImageForState(quint32 state) const;
    void setMinimumTrackImage(const Image& image, quint32 state);
    Image minimumTrackImageForState(quint32 state) const;
    void setMaximumTrackImage(const Image& image, quint32 state);
    Image maximumTrackImageForState(quint32 state) const;
    Image currentThumbImage() const { return thumbImageForState(state()); }
    Image currentMinimumTrackImage() const { return minimumTrackImageForState(state()); }
    Image currentMaximumTrackImage() const { return maximumTrackImageForState(state()); }

    Rect trackRectForBounds(const Rect& bounds) const;
    // The value is not clamped here; one outside the range gives a thumb outside the travel.
    Rect thumbRectForBounds(const Rect& bounds, const Rect& track, float value) const;

    QString accessibilityValue() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;

private:
    // Takes the thumb's centre, not the finger's place.
    float valueAtX(qreal x) const;
    Size thumbSize() const;

    float value_ = 0;
    // Runs towards value_ during an animation.
    float shownValue_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    // Keyed by control state; a second image for the same state replaces the first.
    QHash<quint32, Image> thumbs_;
    QHash<quint32, Image> minimumTracks_;
    QHash<quint32, Image> maximumTracks_;
    bool draggingThumb_ = false;
    qreal grab_ = 0;
    // Lets a non-continuous slider tell at the end whether anything changed.
    float valueAtBegin_ = 0;
};
