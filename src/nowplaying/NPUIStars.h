// NPUIStars: the five-star rating. Dragging across it sets the rating,
// releasing it (or dragging out) reports the rating to its target.
#pragma once

#include "Action.h"
#include "Control.h"

class ImageView;

class NPUIStars : public Control {
    Q_OBJECT
public:
    static constexpr qreal kStarWidth = 40;
    static constexpr qreal kStarHeight = 30;

    explicit NPUIStars(const Rect& frame = Rect(0, 0, 5 * kStarWidth, kStarHeight));

    float value() const { return value_; }
    // The whole part gives the number of full stars.
    void setValue(float value);
    bool inverted() const { return inverted_; }
    // The images for dark backgrounds.
    void setInverted(bool inverted);
    // Told starsSelected with this control as sender.
    void setTarget(const Action& action) { target_ = action; }
    int fullStars() const;

    bool isAccessibilityElement() const override { return true; }
    quint32 accessibilityTraits() const override { return TraitSummaryElement; }
    QString accessibilityLabel() const override;
    QString accessibilityHint() const override;
    QString accessibilityValue() const override;

private:
    void enter(Control* sender, const Event* event);
    void exit(Control* sender, const Event* event);
    void showStars();

    float value_ = 0;
    bool inverted_ = false;
    Action target_;
};
