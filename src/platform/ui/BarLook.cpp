/*
 * Paints bars and bordered buttons as top-to-bottom gradients derived from one base colour,
 * finished with a translucent black line.
 */
#include "BarLook.h"

#include "Color.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace BarLook {

void fillBar(QPainter& p, const Rect& b, const QColor& tint, bool black, bool translucent, ContentEdge edge)
{
    QColor base = tint.isValid() ? tint : Color::barDefault();
    // Black replaces any tint, and translucency then sets the alpha on whichever colour won; the
    // lighter and darker stops inherit it.
    if (black)
        base = QColor(20, 20, 20);
    if (translucent)
        base.setAlphaF(0.8f);
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, base.lighter(130));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(110));
    p.fillRect(b, g);
    // The line lies inside the bar: with a top of 0 and a height of 44, a bottom edge is drawn at
    // y 43.
    const qreal lineY = edge == ContentEdge::Top ? b.top() : b.bottom() - 1;
    p.fillRect(Rect(b.left(), lineY, b.width(), 1), QColor(0, 0, 0, 140));
}

QColor buttonBase(const QColor& tint) { return tint.isValid() ? tint.darker(110) : QColor(60, 80, 110); }

void fillBordered(QPainter& p, const QPainterPath& path, const Rect& r, const QColor& base, bool highlighted)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // A press darkens both stops below the base; darker(200) halves its brightness.
    g.setColorAt(0, highlighted ? base.darker(160) : base.lighter(115));
    g.setColorAt(1, highlighted ? base.darker(200) : base.darker(115));
    p.fillPath(path, g);
    p.strokePath(path, QPen(QColor(0, 0, 0, 110), 1));
}
}
