/*
 * Builds the notification payload that describes a keyboard sliding at the bottom edge of a
 * window, and posts it. Rectangles and points travel as plain number lists, with matching readers
 * for receivers. For an edit, the window, or the screen without one, gives the keyboard's width
 * and the edge it slides from.
 */
#include "Keyboard.h"

#include "Animation.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "Window.h"

namespace Keyboard {

Value rectValue(const Rect& r) { return Value(List{r.x(), r.y(), r.width(), r.height()}); }

Value pointValue(const Point& p) { return Value(List{p.x(), p.y()}); }

Rect rectFromValue(const Value& v)
{
    const List l = v.toList();
    // A missing or short list gives a default rectangle; elements after the fourth are ignored.
    if (l.isNull() || l.size() < 4)
        return Rect();
    return Rect(l.at(0).toDouble(), l.at(1).toDouble(), l.at(2).toDouble(), l.at(3).toDouble());
}

Point pointFromValue(const Value& v)
{
    const List l = v.toList();
    if (l.isNull() || l.size() < 2)
        return Point();
    return Point(l.at(0).toDouble(), l.at(1).toDouble());
}

Dict userInfo(const Size& keyboard, qreal windowHeight, bool showing)
{
    const qreal w = keyboard.width();
    const qreal h = keyboard.height();
    // Centres, with y growing downwards: a 320x216 keyboard in a 480-point window moves between y
    // 588 hidden and 372 shown, so its frame top goes between 480 and 264.
    const Point hidden(w / 2, windowHeight + h / 2);
    const Point shown(w / 2, windowHeight - h / 2);
    const Point begin = showing ? hidden : shown;
    const Point end = showing ? shown : hidden;
    Dict d;
    d.insert(kAnimationCurveKey, Value(int(Animation::Curve::EaseInOut)));
    d.insert(kAnimationDurationKey, Value(0.3));
    d.insert(kBoundsKey, rectValue(Rect(0, 0, w, h)));
    d.insert(kCenterBeginKey, pointValue(begin));
    d.insert(kCenterEndKey, pointValue(end));
    d.insert(kFrameBeginKey, rectValue(Rect(0, begin.y() - h / 2, w, h)));
    d.insert(kFrameEndKey, rectValue(Rect(0, end.y() - h / 2, w, h)));
    return d;
}

void post(const QString& name, QObject* object, const Dict& info) { NotificationCenter::defaultCenter().post(name, object, info); }

void postForEditing(const QString& name, const Window* window, qreal keyboardHeight, bool showing)
{
    const Size size = window ? window->logicalSize() : Screen::bounds().size();
    post(name, nullptr, userInfo(Size(size.width(), keyboardHeight), size.height(), showing));
}
}
