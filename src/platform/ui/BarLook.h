// BarLook: how the buttons of navigation bars and toolbars are filled, in the bar's tint.
#pragma once

#include "Geometry.h"

#include <QColor>

class QPainter;
class QPainterPath;

namespace BarLook {
// The fill of a bordered button in a bar of this tint (none: the default bar colour).
QColor buttonBase(const QColor& tint);
void fillBordered(QPainter& painter, const QPainterPath& path, const Rect& rect, const QColor& base, bool highlighted);
}
