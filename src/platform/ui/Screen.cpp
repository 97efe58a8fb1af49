/*
 * Holds one scale and one device idiom for the whole process and derives the screen rectangles and
 * pixel conversions from them.
 */
#include "Screen.h"

#include <QtGlobal>

#include <cmath>
#include <optional>

namespace {
std::optional<qreal>& scaleSetting()
{
    static std::optional<qreal> s;
    return s;
}
Screen::Idiom& idiomSetting()
{
    static Screen::Idiom i = Screen::Idiom::Phone;
    return i;
}
}

qreal Screen::scale()
{
    // The environment is read only while no scale is stored. An earlier setScale therefore wins
    // over it, and text that is no number or out of range gives 1.
    if (!scaleSetting()) {
        bool ok = false;
        const qreal env = qEnvironmentVariable("KALVEX_UI_SCALE").toDouble(&ok);
        scaleSetting() = (ok && env >= 0.25 && env <= 8) ? env : 1.0;
    }
    return *scaleSetting();
}

void Screen::setScale(qreal scale)
{
    // A value out of range, or NaN, leaves the scale as it was.
    if (scale >= 0.25 && scale <= 8)
        scaleSetting() = scale;
}

Screen::Idiom Screen::idiom() { return idiomSetting(); }

void Screen::setIdiom(Idiom idiom) { idiomSetting() = idiom; }

Rect Screen::bounds()
{
    return idiom() == Idiom::Tablet ? Rect(0, 0, 768, 1024) : Rect(0, 0, 320, 480);
}

Rect Screen::applicationFrame()
{
    const Rect b = bounds();
    return Rect(0, statusBarHeight(), b.width(), b.height() - statusBarHeight());
}

QRect Screen::toPixels(const Rect& r)
{
    const qreal s = scale();
    // At scale 1.5 two adjoining rectangles 5 points wide meet at pixel 8 and end at 15. Rounding
    // their widths instead would give 8 + 8 = 16.
    const int left = int(std::lround(r.left() * s));
    const int top = int(std::lround(r.top() * s));
    const int right = int(std::lround(r.right() * s));
    const int bottom = int(std::lround(r.bottom() * s));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
