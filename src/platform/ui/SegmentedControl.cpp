/*
 * A row of titled segments drawn by the control itself, with no subviews. The list of segments is
 * joined by two indices into it: selected_, the lasting choice, and touched_, the segment lit
 * under the finger. Touch tracking moves touched_ and commits to selected_ on the lift, which is
 * also the only place ValueChanged is sent. Changes to the list must keep both indices pointing at
 * the right segments.
 */
#include "SegmentedControl.h"

#include "Color.h"
#include "Font.h"
#include "Touch.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SegmentedControl::SegmentedControl(const QStringList& titles, const Rect& frame)
    : Control(frame.isEmpty() ? Rect(frame.topLeft(), Size(std::max<qreal>(1, titles.size()) * 80, kHeight)) : frame)
{
    for (const QString& title : titles)
        segments_.append(Segment{title, true});
    setAccessibilityTraits(TraitButton);
}

void SegmentedControl::insertSegmentWithTitle(const QString& title, int index)
{
    // An index out of range is brought to the nearest end, so a large one appends.
    const int at = std::clamp(index, 0, numberOfSegments());
    segments_.insert(at, Segment{title, true});
    // Keeps the same segment selected: inserting at 1 while 1 is selected moves the selection to
    // 2. This needs kNoSegment to be negative, or "none" would be counted up too.
    if (selected_ >= at)
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    segments_.removeAt(index);
    // Removing segment 1 clears a selection of 1, turns 2 into 1 and leaves 0 alone. No action is
    // sent.
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
    // The lit index could now name another segment, so it is dropped until the touch moves again.
    touched_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    segments_.clear();
    selected_ = kNoSegment;
    touched_ = kNoSegment;
    setNeedsDisplay();
}

QString SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? segments_[index].title : QString();
}

void SegmentedControl::setTitle(const QString& title, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    segments_[index].title = title;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() && segments_[index].enabled;
}

void SegmentedControl::setEnabled(bool enabled, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    segments_[index].enabled = enabled;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range clears the selection, and so does any index while the control is
    // momentary. Setting it from code sends no ValueChanged.
    const int chosen = index >= 0 && index < numberOfSegments() && !momentary_ ? index : kNoSegment;
    if (chosen == selected_)
        return;
    selected_ = chosen;
    setNeedsDisplay();
}

void SegmentedControl::setMomentary(bool momentary)
{
    momentary_ = momentary;
    // Turning momentary off later does not bring the old selection back.
    if (momentary)
        selected_ = kNoSegment;
    setNeedsDisplay();
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const
{
    const int n = numberOfSegments();
    // With no segments every index fails this test, so the division below never meets zero.
    if (index < 0 || index >= n)
        return Rect();
    const Rect b = bounds();
    const qreal w = b.width() / n;
    return Rect(b.x() + index * w, b.y(), w, b.height());
}

int SegmentedControl::segmentAtPoint(const Point& point) const
{
    const Rect b = bounds();
    const int n = numberOfSegments();
    if (n == 0 || !b.contains(point))
        return kNoSegment;
    // In a control 320 wide with four segments, x = 250 gives 250 / 80, so segment 3. A point
    // right on the far edge would give 4, and the clamp keeps it in the last segment.
    return std::clamp(int((point.x() - b.x()) / (b.width() / n)), 0, n - 1);
}

bool SegmentedControl::beginTrackingWithTouch(const Touch& touch, const Event&)
{
    const int index = segmentAtPoint(touch.locationInView(this));
    // A touch that starts on a disabled segment is refused and never tracked.
    if (!isEnabledForSegmentAtIndex(index))
        return false;
    touched_ = index;
    setNeedsDisplay();
    return true;
}

bool SegmentedControl::continueTrackingWithTouch(const Touch& touch, const Event&)
{
    const int index = segmentAtPoint(touch.locationInView(this));
    // Sliding onto a disabled segment or off the control puts the light out, but tracking goes on,
    // so sliding back lights a segment again.
    const int lit = isEnabledForSegmentAtIndex(index) ? index : kNoSegment;
    if (lit != touched_) {
        touched_ = lit;
        setNeedsDisplay();
    }
    return true;
}

void SegmentedControl::endTrackingWithTouch(const Touch& touch, const Event& event)
{
    // The segment under the lift counts, not the one first touched: pressing 0 and lifting over 2
    // chooses 2.
    const int index = segmentAtPoint(touch.locationInView(this));
    touched_ = kNoSegment;
    setNeedsDisplay();
    if (!isEnabledForSegmentAtIndex(index))
        return;
    // A momentary control reports every lift over an enabled segment, repeated ones included.
    if (momentary_) {
        sendActionsForControlEvents(ValueChanged, &event);
        return;
    }
    if (index == selected_)
        return;
    // Set before the actions go out, so that their handlers read the new selection.
    selected_ = index;
    sendActionsForControlEvents(ValueChanged, &event);
}

// Only the light goes out; the selection is untouched, since it changes only on a lift.
void SegmentedControl::cancelTrackingWithEvent(const Event&)
{
    touched_ = kNoSegment;
    setNeedsDisplay();
}

// A value set on the view itself wins; otherwise the selected segment's title is spoken.
QString SegmentedControl::accessibilityValue() const
{
    const QString own = View::accessibilityValue();
    if (!own.isEmpty())
        return own;
    return titleForSegmentAtIndex(selected_);
}

void SegmentedControl::drawRect(QPainter& p, const Rect&)
{
    // The half-point inset keeps the outline, 1 wide and centred on its path, inside the bounds.
    const Rect b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = 6;
    QPainterPath outline;
    outline.addRoundedRect(b, r, r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.save();
    // Clipping rounds off the square fills of the end segments. It is lifted before the outline is
    // stroked, or the outer half of that line would be cut away.
    p.setClipPath(outline);
    QLinearGradient plain(b.topLeft(), b.bottomLeft());
    plain.setColorAt(0, QColor(254, 254, 254));
    plain.setColorAt(1, QColor(222, 222, 222));
    p.fillRect(b, plain);
    const Font font = Font::boldSystemFontOfSize(13);
    p.setFont(font.qfont());
    for (int i = 0; i < numberOfSegments(); ++i) {
        const Rect seg = rectForSegmentAtIndex(i).adjusted(0.5, 0.5, -0.5, -0.5);
        // While a finger is on another segment, both that one and the selected one are blue.
        const bool chosen = i == selected_ || i == touched_;
        if (chosen) {
            QLinearGradient blue(seg.topLeft(), seg.bottomLeft());
            blue.setColorAt(0, Color::rgb255(70, 140, 230));
            blue.setColorAt(1, Color::rgb255(20, 90, 200));
            p.fillRect(seg, blue);
        }
        // The divider belongs to a segment's left edge, so the first has none. It is drawn after
        // the fill, which would otherwise cover it.
        if (i > 0) {
            p.setPen(QPen(QColor(140, 140, 140), 1));
            p.drawLine(seg.topLeft(), seg.bottomLeft());
        }
        const bool usable = isEnabled() && segments_[i].enabled;
        p.setPen(chosen ? QColor(255, 255, 255) : (usable ? QColor(60, 60, 60) : QColor(160, 160, 160)));
        // The 8 taken from the width matches the 4 points of margin on each side: a segment 80
        // wide is drawn as 79 and leaves 71 for the title before it is elided.
        p.drawText(seg.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(segments_[i].title, Qt::ElideRight, int(seg.width() - 8)));
    }
    p.restore();
    p.strokePath(outline, QPen(QColor(120, 120, 120), 1));
    // Painted last, so that it pales the fills and titles of a disabled control alike.
    if (!isEnabled())
        p.fillPath(outline, QColor(255, 255, 255, 120));
    p.setRenderHint(QPainter::Antialiasing, false);
}
