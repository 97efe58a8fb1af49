/*
 * Paints a filled and outlined rectangle with rounded corners over the whole bounds. The setters
 * store a value and request a redraw, and drawRect builds the path afresh from the current bounds.
 */
#include "RoundedRectView.h"

#include "Color.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QColor RoundedRectView::defaultColor() { return Color::rgb255(23, 59, 102, 0.6); }

RoundedRectView::RoundedRectView(const Rect& frame) : View(frame) {}

void RoundedRectView::setStrokeColor(const QColor& color)
{
    strokeColor_ = color;
    setNeedsDisplay();
}

void RoundedRectView::setRectColor(const QColor& color)
{
    rectColor_ = color;
    setNeedsDisplay();
}

void RoundedRectView::setStrokeWidth(qreal width)
{
    strokeWidth_ = width;
    setNeedsDisplay();
}

void RoundedRectView::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void RoundedRectView::drawRect(QPainter& painter, const Rect&)
{
    const Rect b = bounds();
    // Limits the radius to half the shorter side so that neighbouring arcs cannot overlap: a 60 by
    // 20 view with radius 15 uses 10.
    const qreal r = std::min({cornerRadius_, b.width() / 2, b.height() / 2});
    // From the middle of the left edge, clockwise, one arc per corner tangent to both edges.
    QPainterPath path;
    path.moveTo(b.left(), b.center().y());
    // Qt counts angles counter-clockwise from the right, so 180 is the left edge and a sweep of
    // -90 runs clockwise to the top.
    path.arcTo(Rect(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(b.center().x(), b.top());
    path.arcTo(Rect(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(b.right(), b.center().y());
    path.arcTo(Rect(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(b.center().x(), b.bottom());
    path.arcTo(Rect(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(strokeColor_, strokeWidth_));
    painter.setBrush(rectColor_);
    painter.drawPath(path);
    painter.restore();
}
