/*
 * Keeps a float within a range, draws it and turns drags of the thumb into new values. Both range
 * setters and the drag go through setValue, which holds value_ inside minimum_ .. maximum_.
 * Drawing uses shownValue_ instead, which trails value_ during an animation and otherwise equals
 * it. thumbRectForBounds maps a value to a place and valueAtX maps a place back, so the two must
 * keep the same travel formula.
 */
#include "Slider.h"

#include "Animation.h"
#include "Color.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {
// Names the slider's animation track, so that cancelTrack stops the one that setValue started.
enum Property { PropValue = 300 };
constexpr qreal kDefaultThumb = 23;
constexpr qreal kTrackHeight = 9;
}

Slider::Slider(const Rect& frame) : Control(frame.isEmpty() ? Rect(0, 0, 118, 23) : frame)
{
    setAccessibilityTraits(TraitAdjustable);
}

void Slider::setMinimumValue(float value)
{
    // Infinity or NaN falls back to 0. A minimum above the maximum pushes the maximum up: with 0
    // .. 1, a minimum of 5 gives 5 .. 5 and the value becomes 5.
    minimum_ = std::isfinite(value) ? value : 0;
    if (maximum_ < minimum_)
        maximum_ = minimum_;
    setValue(value_);
}

void Slider::setMaximumValue(float value)
{
    maximum_ = std::isfinite(value) ? value : 1;
    // The last bound set wins, so a lower maximum drags the minimum down with it; std::clamp needs
    // them in order.
    if (minimum_ > maximum_)
        minimum_ = maximum_;
    setValue(value_);
}

void Slider::setValue(float value, bool animated)
{
    // Must come before the clamp, which would let NaN through. Either infinity also lands on the
    // minimum.
    if (!std::isfinite(value))
        value = minimum_;
    value = std::clamp(value, minimum_, maximum_);
    value_ = value;
    // Starts from what is drawn now, so a new animation that interrupts another goes on without a
    // jump.
    const float from = shownValue_;
    if (animated && from != value) {
        Animation::Options o;
        o.duration = 0.2;
        Animation::animate(o, [&] {
            // The track copies from and value because it runs after these locals are gone. From
            // 0.2 to 0.8, t = 0.5 shows 0.5. When no track is added, the end value is shown at
            // once.
            if (!Animation::addTrack(this, PropValue, [this, from, value](double t) {
                    shownValue_ = float(from + (value - from) * t);
                    update();
                }))
                shownValue_ = value;
        });
    } else {
        // A track still running would overwrite the value shown here.
        Animation::cancelTrack(this, PropValue);
        shownValue_ = value;
    }
    update();
}

void Slider::setThumbImage(const Image& image, quint32 state)
{
    thumbs_.insert(state, image);
    update();
}

Image Slider::thumbImageForState(quint32 state) const { return valueForState(thumbs_, state); }

void Slider::setMinimumTrackImage(const Image& image, quint32 state)
{
    minimumTracks_.insert(state, image);
    update();
}

Image Slider::minimumTrackImageForState(quint32 state) const { return valueForState(minimumTracks_, state); }

void Slider::setMaximumTrackImage(const Image& image, quint32 state)
{
    maximumTracks_.insert(state, image);
    update();
}

Image Slider::maximumTrackImageForState(quint32 state) const { return valueForState(maximumTracks_, state); }

Size Slider::thumbSize() const
{
    const Image t = currentThumbImage();
    return t.isNull() ? Size(kDefaultThumb, kDefaultThumb) : t.size();
}

Rect Slider::trackRectForBounds(const Rect& b) const
{
    const Image track = currentMinimumTrackImage();
    // The minimum track's image sets the height for both parts. Without one, bounds of 118 x 23
    // give a track at x 2, y 7, 114 wide and 9 high.
    const qreal h = track.isNull() ? kTrackHeight : track.size().height();
    return Rect(b.left() + 2, b.center().y() - h / 2, std::max<qreal>(0, b.width() - 4), h);
}

Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, float value) const
{
    const Size s = thumbSize();
    const qreal range = maximum_ - minimum_;
    const qreal f = range > 0 ? (value - minimum_) / range : 0;
    // The thumb's left edge travels the width less the thumb, so it stays inside the bounds. With
    // 118 and a thumb of 23 the travel is 95, and 0.5 of 0 .. 1 puts the left edge at 47.5 and the
    // centre at 59.
    const qreal travel = std::max<qreal>(0, b.width() - s.width());
    return Rect(b.left() + travel * f, track.center().y() - s.height() / 2, s.width(), s.height());
}

float Slider::valueAtX(qreal x) const
{
    const Rect b = bounds();
    const Size s = thumbSize();
    // Inverse of thumbRectForBounds for a thumb centre: x = 59 gives (59 - 11.5) / 95 = 0.5. The
    // floor of 1 avoids dividing by zero, and the clamp turns a place past either end into that
    // end's value.
    const qreal travel = std::max<qreal>(1, b.width() - s.width());
    const qreal f = std::clamp((x - b.left() - s.width() / 2) / travel, 0.0, 1.0);
    return float(minimum_ + (maximum_ - minimum_) * f);
}

QString Slider::accessibilityValue() const
{
    // A text set on the view wins over the computed percentage; an empty range reads 0%.
    const QString own = View::accessibilityValue();
    if (!own.isEmpty())
        return own;
    const qreal range = maximum_ - minimum_;
    const int percent = range > 0 ? int(std::lround((value_ - minimum_) / range * 100)) : 0;
    return QStringLiteral("%1%").arg(percent);
}

// Only a touch on the thumb moves it; the track alone does not jump.
bool Slider::beginTrackingWithTouch(const Touch& touch, const Event&)
{
    const Point p = touch.locationInView(this);
    const Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_).adjusted(-10, -10, 10, 10);
    draggingThumb_ = thumb.contains(p);
    // Distance from the thumb's centre to the finger, taken off again while dragging so that the
    // thumb does not jump under an off-centre touch.
    grab_ = p.x() - thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_).center().x();
    valueAtBegin_ = value_;
    return draggingThumb_;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event& event)
{
    if (!draggingThumb_)
        return false;
    const float v = valueAtX(touch.locationInView(this).x() - grab_);
    // A finger moving beyond the end keeps giving the same value and sends nothing.
    if (v != value_) {
        setValue(v);
        if (continuous_)
            sendActionsForControlEvents(ValueChanged, &event);
    }
    return true;
}

void Slider::endTrackingWithTouch(const Touch&, const Event& event)
{
    // Compared with the value at the start, so a drag that comes back to it sends nothing.
    if (draggingThumb_ && !continuous_ && value_ != valueAtBegin_)
        sendActionsForControlEvents(ValueChanged, &event);
    draggingThumb_ = false;
}

void Slider::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const Rect thumb = thumbRectForBounds(b, track, shownValue_);
    const qreal split = thumb.center().x();
    const Image minImage = currentMinimumTrackImage();
    const Image maxImage = currentMaximumTrackImage();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Both parts draw the whole track shape, clipped to their own side of the thumb's centre. The
    // outer ends stay round and the straight join lies under the thumb, which is drawn last.
    auto drawPart = [&](const Image& img, const Rect& part, const Rect& clip, const QColor& fill) {
        p.save();
        p.setClipRect(clip);
        if (!img.isNull()) {
            img.drawInRect(p, part);
        } else {
            QPainterPath path;
            path.addRoundedRect(part, part.height() / 2, part.height() / 2);
            QLinearGradient g(part.topLeft(), part.bottomLeft());
            g.setColorAt(0, fill.darker(115));
            g.setColorAt(1, fill.lighter(120));
            p.fillPath(path, g);
            p.strokePath(path, QPen(QColor(0, 0, 0, 90), 1));
        }
        p.restore();
    };
    // One point wider at the outer end, to leave room for the outline that straddles the edge.
    drawPart(minImage, track, Rect(track.left() - 1, b.top(), split - track.left() + 1, b.height()), Color::rgb255(40, 110, 230));
    drawPart(maxImage, track, Rect(split, b.top(), track.right() - split + 1, b.height()), QColor(245, 245, 245));
    const Image thumbImage = currentThumbImage();
    if (!thumbImage.isNull()) {
        thumbImage.drawInRect(p, thumb);
    } else {
        QRadialGradient g(thumb.center() - QPointF(0, thumb.height() / 4), thumb.width() * 0.7);
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, isHighlighted() ? QColor(190, 190, 190) : QColor(215, 215, 215));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(g);
        p.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}
