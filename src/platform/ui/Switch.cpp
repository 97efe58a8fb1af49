/*
 * Draws a sliding on/off knob and decides from a touch where it comes to rest. on_ is the state
 * and changes at once, while knob_ is the drawn position and follows by animation or finger.
 * Tracking moves knob_ alone; the end of the touch settles on_ through setOn, and a cancelled
 * touch returns the knob to the unchanged on_.
 */
#include "Switch.h"

#include "Animation.h"
#include "Color.h"
#include "Font.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
enum Property { PropKnob = 310 };
}

// Takes just the origin from the frame; the size is fixed.
Switch::Switch(const Rect& frame) : Control(Rect(frame.topLeft(), Size(kWidth, kHeight)))
{
    setAccessibilityTraits(TraitButton);
}

void Switch::setOn(bool on, bool animated)
{
    on_ = on;
    const qreal from = knob_;
    const qreal to = on ? 1.0 : 0.0;
    Animation::Options o;
    // Without animation the same path runs with zero duration; if no track is added, the knob goes
    // straight to its end.
    o.duration = animated ? 0.2 : 0;
    Animation::animate(o, [&] {
        if (!Animation::addTrack(this, PropKnob, [this, from, to](double t) {
                knob_ = from + (to - from) * t;
                update();
            })) {
            knob_ = to;
        }
    });
    update();
}

QString Switch::accessibilityValue() const
{
    const QString own = View::accessibilityValue();
    return own.isEmpty() ? (on_ ? QStringLiteral("1") : QStringLiteral("0")) : own;
}

bool Switch::beginTrackingWithTouch(const Touch& touch, const Event&)
{
    startX_ = touch.locationInView(this).x();
    // The drag is measured from where the knob is drawn, even halfway through an animation.
    startKnob_ = knob_;
    moved_ = false;
    return true;
}

bool Switch::continueTrackingWithTouch(const Touch& touch, const Event&)
{
    const qreal dx = touch.locationInView(this).x() - startX_;
    // Up to 3 points still counts as a tap. Once passed, it stays a drag even if the finger comes
    // back.
    if (std::abs(dx) > 3)
        moved_ = true;
    // The knob takes 0.45 of the width, so 0.55 is left to travel and the knob keeps pace with the
    // finger. At 94 wide that is 51.7 points: 26 points from off gives about 0.503, which ends as
    // on.
    const qreal travel = bounds().width() * 0.55;
    // A settling animation would pull the knob away from the finger.
    Animation::cancelTrack(this, PropKnob);
    knob_ = std::clamp(startKnob_ + dx / travel, 0.0, 1.0);
    update();
    return true;
}

void Switch::endTrackingWithTouch(const Touch&, const Event& event)
{
    const bool next = moved_ ? knob_ >= 0.5 : !on_;
    const bool changed = next != on_;
    // Called even when the state stays the same, to bring a half-dragged knob back to its end; it
    // also comes before the event, so receivers read the new state.
    setOn(next, true);
    if (changed)
        sendActionsForControlEvents(ValueChanged, &event);
}

void Switch::cancelTrackingWithEvent(const Event&) { setOn(on_, true); }

void Switch::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = 5;
    QPainterPath track;
    track.addRoundedRect(b, r, r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    p.setClipPath(track);
    const qreal knobW = b.width() * 0.45;
    const qreal knobX = b.left() + (b.width() - knobW) * knob_;
    // The ON half to the left of the knob, the OFF half to its right.
    QLinearGradient blue(b.topLeft(), b.bottomLeft());
    blue.setColorAt(0, Color::rgb255(10, 90, 200));
    blue.setColorAt(1, Color::rgb255(70, 150, 240));
    // The two colours meet under the middle of the knob. The white part runs past the right edge,
    // where the clip cuts it off.
    p.fillRect(Rect(b.left(), b.top(), knobX - b.left() + knobW / 2, b.height()), blue);
    QLinearGradient white(b.topLeft(), b.bottomLeft());
    white.setColorAt(0, QColor(220, 220, 220));
    white.setColorAt(1, QColor(252, 252, 252));
    p.fillRect(Rect(knobX + knobW / 2, b.top(), b.right() - knobX, b.height()), white);
    p.setFont(Font::boldSystemFontOfSize(16).qfont());
    p.setPen(QColor(255, 255, 255));
    // The words sit on either side of the knob and slide with it; fully off, ON lies left of the
    // clip and is hidden.
    p.drawText(Rect(knobX - (b.width() - knobW), b.top(), b.width() - knobW, b.height()), Qt::AlignCenter, QStringLiteral("ON"));
    p.setPen(QColor(120, 120, 120));
    p.drawText(Rect(knobX + knobW, b.top(), b.width() - knobW, b.height()), Qt::AlignCenter, QStringLiteral("OFF"));
    QLinearGradient knob(b.topLeft(), b.bottomLeft());
    knob.setColorAt(0, isHighlighted() ? QColor(200, 200, 200) : QColor(235, 235, 235));
    knob.setColorAt(1, QColor(250, 250, 250));
    QPainterPath knobPath;
    knobPath.addRoundedRect(Rect(knobX, b.top(), knobW, b.height()), r, r);
    p.fillPath(knobPath, knob);
    p.strokePath(knobPath, QPen(QColor(150, 150, 150), 1));
    p.restore();
    p.strokePath(track, QPen(QColor(120, 120, 120), 1));
    if (!isEnabled())
        p.fillPath(track, QColor(255, 255, 255, 120));
    p.setRenderHint(QPainter::Antialiasing, false);
}
