// Switch: an on/off control; a tap flips it, a drag of the knob sets it, and a change is sent as value changed.
#pragma once

#include "Control.h"

class Switch : public Control {
    Q_OBJECT
public:
    explicit Switch(const Rect& frame = Rect());

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    QString accessibilityValue() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

    static constexpr qreal kWidth = 94;
    static constexpr qreal kHeight = 27;

protected:
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;
    void cancelTrackingWithEvent(const Event& event) override;

private:
    bool on_ = false;
    qreal knob_ = 0;  // 0 off .. 1 on, as drawn
    qreal startX_ = 0;
    qreal startKnob_ = 0;
    bool moved_ = false;
};
