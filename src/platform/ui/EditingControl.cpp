/*
 * Paints a disc with its bars from insert_, turned_ and the highlight, and keeps the accessibility
 * label in step with insert_.
 */
#include "EditingControl.h"

#include <QPainter>

EditingControl::EditingControl(bool insert) : Control(Rect(0, 0, 32, 44)), insert_(insert)
{
    setAccessibilityLabel(insert ? QStringLiteral("Insert") : QStringLiteral("Delete"));
    setAccessibilityTraits(TraitButton);
}

void EditingControl::setInsert(bool insert)
{
    insert_ = insert;
    setAccessibilityLabel(insert ? QStringLiteral("Insert") : QStringLiteral("Delete"));
    setNeedsDisplay();
}

void EditingControl::setTurned(bool turned)
{
    turned_ = turned;
    setNeedsDisplay();
}

void EditingControl::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const qreal d = 20;
    // An inset of 6 plus half the disc's 20 puts the centre at x 16, the middle of the starting
    // width of 32.
    const QPointF c(b.left() + 6 + d / 2, b.center().y());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(insert_ ? QColor(40, 170, 40) : QColor(210, 30, 30));
    if (isHighlighted())
        p.setBrush(insert_ ? QColor(20, 120, 20) : QColor(150, 20, 20));
    p.drawEllipse(c, d / 2, d / 2);
    p.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap));
    // Insert is tested first, so turned_ has no effect on the plus; for delete it swaps the flat
    // bar for an upright one.
    if (insert_) {
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
    } else if (turned_) {
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
    } else {
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}
