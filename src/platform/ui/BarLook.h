// BarLook: how navigation bars, toolbars and their buttons are filled, in the bar's tint.
#pragma once

#include "Geometry.h"

#include <QColor>

class QPainter;
class QPainterPath;

namespace BarLook {
// The side of a bar that borders the content (a navigation bar's bottom, a toolbar's top) gets a dark line.
enum class ContentEdge { Top, Bottom };
// The bar's own fill: its tint (none: the default bar colour), near black when black, see-through when translucent.
void fillBar(QPainter& painter, const Rect& bounds, const QColor& tint, bool black, bool translucent, ContentEdge edge);
// The fill of a bordered button in a bar of this tint (none: the default bar colour).
QColor buttonBase(const QColor& tint);
void fillBordered(QPainter& painter, const QPainterPath& path, const Rect& rect, const QColor& base, bool highlighted);
}
