#include "BarLook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace BarLook {

QColor buttonBase(const QColor& tint) { return tint.isValid() ? tint.darker(110) : QColor(60, 80, 110); }

void fillBordered(QPainter& p, const QPainterPath& path, const Rect& r, const QColor& base, bool highlighted)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, highlighted ? base.darker(160) : base.lighter(115));
    g.setColorAt(1, highlighted ? base.darker(200) : base.darker(115));
    p.fillPath(path, g);
    p.strokePath(path, QPen(QColor(0, 0, 0, 110), 1));
}
}
