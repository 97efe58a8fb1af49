// NPUIBackButton: the back button of the screens pushed from Now Playing.
#pragma once

#include "Button.h"

class NPUIBackButton : public Button {
    Q_OBJECT
public:
    explicit NPUIBackButton(const Rect& frame = Rect(0, 0, 42, 30));
};
