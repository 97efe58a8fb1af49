// Color: the colours the layer and its screens name, as QColor values.
#pragma once

#include <QColor>

namespace Color {
// Red, green and blue out of 255, alpha from 0 to 1.
inline QColor rgb255(int r, int g, int b, qreal alpha = 1.0)
{
    // Channels are whole numbers out of 255 while alpha is a fraction, so alpha needs its own
    // setter: rgb255(5, 140, 245, 0.5) is half see-through.
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}
inline QColor rgbF(qreal r, qreal g, qreal b, qreal alpha = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(alpha)); }
// A grey level from 0 for black to 1 for white, not only white itself.
inline QColor white(qreal w, qreal alpha = 1.0) { return rgbF(w, w, w, alpha); }
inline QColor clear() { return QColor(0, 0, 0, 0); }
// A default QColor is invalid yet reports an alpha of 255, so the alpha test alone would take it
// for a visible colour.
inline bool isClear(const QColor& c) { return !c.isValid() || c.alpha() == 0; }
inline QColor darkText() { return QColor(0, 0, 0); }
inline QColor lightText() { return white(1.0, 0.6); }
inline QColor groupTableViewBackground() { return rgb255(197, 204, 212); }
inline QColor tableCellBlue() { return rgb255(56, 84, 135); }     // detail text of value cells
inline QColor selectionBlue() { return rgb255(5, 140, 245); }
inline QColor separatorGrey() { return rgb255(224, 224, 224); }
inline QColor groupedSeparator() { return rgb255(171, 171, 171); }
inline QColor barDefault() { return rgb255(109, 132, 162); }
// Each channel and alpha move separately, and t is not clamped. Since clear() is black with no
// alpha, half way from white(1) to clear() is mid grey at half alpha, not white at half alpha.
inline QColor blend(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
}
