/*
 * Turns a horizontal touch into a number of full stars and draws it with five tagged image views.
 * Touches go through enter, which changes the value with setValue; setValue redraws and tells
 * accessibility. The target hears nothing during the drag: exit calls it, with this control as the
 * argument.
 */
#include "NPUIStars.h"

#include "Event.h"
#include "Image.h"
#include "ImageView.h"

#include <cmath>

namespace {
struct StarImages {
    Image empty, full, emptyDark, fullDark;
};
const StarImages& stars()
{
    // Loaded on the first call and shared by all instances, so a redraw only picks images.
    static const StarImages s{Image::named(QStringLiteral("nostar.png")), Image::named(QStringLiteral("fullstar.png")),
                              Image::named(QStringLiteral("nostar_db.png")), Image::named(QStringLiteral("fullstar_db.png"))};
    return s;
}
}

NPUIStars::NPUIStars(const Rect& frame) : Control(frame)
{
    for (int i = 0; i < 5; ++i) {
        auto* star = new ImageView(Rect(i * kStarWidth, 0, kStarWidth, kStarHeight));
        // Tags start at 1, so a star is full when its tag is at most the number of full stars.
        star->setTag(i + 1);
        star->setContentMode(ContentMode::Center);
        addSubview(star);
    }
    showStars();
    addTarget(Action(this, &NPUIStars::enter), TouchDown | TouchDragInside | TouchDragEnter);
    addTarget(Action(this, &NPUIStars::exit), TouchDragExit | TouchUpInside);
}

// NaN and infinity count as no stars, since converting them to int is undefined.
int NPUIStars::fullStars() const { return std::isfinite(value_) ? int(std::floor(value_)) : 0; }

void NPUIStars::setValue(float value)
{
    value_ = value;
    showStars();
    postAccessibilityLayoutChanged();
}

void NPUIStars::setInverted(bool inverted)
{
    inverted_ = inverted;
    showStars();
}

void NPUIStars::showStars()
{
    const StarImages& s = stars();
    const int k = fullStars();
    for (int tag = 1; tag <= 5; ++tag) {
        if (auto* star = qobject_cast<ImageView*>(viewWithTag(tag)))
            star->setImage(tag <= k ? (inverted_ ? s.fullDark : s.full) : (inverted_ ? s.emptyDark : s.empty));
    }
}

void NPUIStars::enter(Control*, const Event* event)
{
    const Touch* touch = event ? event->allTouches().anyObject() : nullptr;
    if (!touch)
        return;
    const qreal q = touch->locationInView(this).x() / kStarWidth;
    // Touching a star includes it: x = 50 gives q = 1.25 and v = 2.25, so two full stars. Just
    // left of the control v stays below 1, which clears the rating.
    const float v = q >= 4 ? 5.0f : q <= -1 ? 0.0f : float(q + 1);
    if (std::floor(v) != std::floor(value_))
        setValue(v);
}

void NPUIStars::exit(Control*, const Event*) { target_(this); }

QString NPUIStars::accessibilityLabel() const { return QStringLiteral("Rating -"); }

QString NPUIStars::accessibilityHint() const { return QStringLiteral("Double tap and hold. Then move left or right to change rating"); }

QString NPUIStars::accessibilityValue() const
{
    const int k = fullStars();
    return k == 1 ? QStringLiteral("1 star.") : QStringLiteral("%1 stars.").arg(k);
}
