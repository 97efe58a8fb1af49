// Geometry: points, sizes and rectangles in points, and edge insets.
#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

using Point = QPointF;
using Size = QSizeF;
using Rect = QRectF;

// Distances inward from each edge of a rectangle.
struct EdgeInsets {
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;

    bool operator==(const EdgeInsets&) const = default;
    Rect inset(const Rect& r) const { return r.adjusted(left, top, -right, -bottom); }
};

namespace Geometry {
inline Point center(const Rect& r) { return r.center(); }
// Linear interpolation between two rectangles (t from 0 to 1).
inline Rect lerp(const Rect& a, const Rect& b, qreal t)
{
    return Rect(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                a.height() + (b.height() - a.height()) * t);
}
inline Point lerp(const Point& a, const Point& b, qreal t) { return a + (b - a) * t; }
}
