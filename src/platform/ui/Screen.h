// Screen: the device's logical size in points and the one factor that maps points to pixels.
#pragma once

#include "Geometry.h"

#include <QRect>

class Screen {
public:
    enum class Idiom { Phone, Tablet };

    // Pixels per point: KALVEX_UI_SCALE when set, else 1. Set before the window is made.
    static qreal scale();
    static void setScale(qreal scale);

    // Phone 320 by 480 points, tablet 768 by 1024 (portrait). The application sets it from the device.
    static Idiom idiom();
    static void setIdiom(Idiom idiom);

    static Rect bounds();            // portrait, at the origin
    static qreal statusBarHeight() { return 20; }
    static Rect applicationFrame();  // the bounds below the status bar

    static qreal toPixels(qreal points) { return points * scale(); }
    static qreal toPoints(qreal pixels) { return pixels / scale(); }
    // Edges rounded separately, so that adjoining rectangles stay adjoining.
    static QRect toPixels(const Rect& points);
    static Point toPoints(const QPointF& pixels) { return pixels / scale(); }
};
