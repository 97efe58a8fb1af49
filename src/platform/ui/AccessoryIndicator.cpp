/*
 * Draws a chevron or a check mark as an open stroked path whose points are taken from the bounds.
 * The kind fixes the initial size and the shape, while highlighting only turns the stroke white.
 * It takes no touches itself.
 */
#include "AccessoryIndicator.h"

#include "Color.h"

#include <QPainter>
#include <QPainterPath>

AccessoryIndicator::AccessoryIndicator(Kind kind)
    : View(kind == Kind::Disclosure ? Rect(0, 0, 10, 14) : Rect(0, 0, 14, 14)), kind_(kind)
{
    setUserInteractionEnabled(false);
}

void AccessoryIndicator::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void AccessoryIndicator::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    if (kind_ == Kind::Disclosure) {
        path.moveTo(b.left() + 2, b.top() + 2);
        path.lineTo(b.right() - 2, b.center().y());
        path.lineTo(b.left() + 2, b.bottom() - 2);
        p.setPen(QPen(highlighted_ ? QColor(255, 255, 255) : QColor(128, 128, 128), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    } else {
        path.moveTo(b.left() + 1, b.center().y());
        // The low point of the check mark lies 40 percent across: 5.6 from the left at a width of
        // 14.
        path.lineTo(b.left() + b.width() * 0.4, b.bottom() - 2);
        path.lineTo(b.right() - 1, b.top() + 1);
        p.setPen(QPen(highlighted_ ? QColor(255, 255, 255) : Color::tableCellBlue(), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    // Without a brush the open path is only stroked; a fill would close it into a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);
}
