// ZVPlumexButton: the Now Playing shortcut, a small image button that the
// list screens put at the right of their navigation bar; its owner attaches
// the action.
#pragma once

#include "Button.h"

#include <memory>

class ZVPlumexButton : public Button {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 59;
    static constexpr qreal kHeight = 32;

    // createButton: at (0, 0), 59 by 32 points, with its images.
    static std::unique_ptr<ZVPlumexButton> createButton();
    explicit ZVPlumexButton(const Rect& frame = Rect(0, 0, kWidth, kHeight));

    bool isAccessibilityElement() const override { return true; }
    // The string table's text of "NOW_PLAYING".
    QString accessibilityLabel() const override;
};
