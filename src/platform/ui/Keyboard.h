// Keyboard: the names and user information of the keyboard notifications
// ("UIKeyboardWillShowNotification" and the rest), posted when a text field
// starts or ends editing and by fields that bring their own input view.
#pragma once

#include "Geometry.h"
#include "Value.h"

#include <QObject>
#include <QString>

class Window;

namespace Keyboard {
inline const QString kWillShow = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString kDidShow = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString kWillHide = QStringLiteral("UIKeyboardWillHideNotification");
inline const QString kDidHide = QStringLiteral("UIKeyboardDidHideNotification");

// User information keys; rectangles are [x, y, width, height], points [x, y], in window points.
inline const QString kAnimationCurveKey = QStringLiteral("UIKeyboardAnimationCurveUserInfoKey");
inline const QString kAnimationDurationKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
inline const QString kBoundsKey = QStringLiteral("UIKeyboardBoundsUserInfoKey");
inline const QString kCenterBeginKey = QStringLiteral("UIKeyboardCenterBeginUserInfoKey");
inline const QString kCenterEndKey = QStringLiteral("UIKeyboardCenterEndUserInfoKey");
inline const QString kFrameBeginKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");
inline const QString kFrameEndKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");

Value rectValue(const Rect& r);
Value pointValue(const Point& p);
Rect rectFromValue(const Value& v);
Point pointFromValue(const Value& v);

// The user information of a keyboard (or input view) of a size sliding in or
// out at the bottom of a window of a height, over 0.3 s with ease-in-out.
Dict userInfo(const Size& keyboard, qreal windowHeight, bool showing);

// Posts on the default notification centre; the platform's own keyboard posts with no object.
void post(const QString& name, QObject* object, const Dict& userInfo);
// Posts for an edit in a window (the screen's size without one): the
// machine's own keyboard takes no room (height 0), an input view its height.
void postForEditing(const QString& name, const Window* window, qreal keyboardHeight, bool showing);
}
