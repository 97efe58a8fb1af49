// AccessoryIndicator: the disclosure chevron or check mark at the right of a row.
#pragma once

#include "View.h"

class AccessoryIndicator : public View {
    Q_OBJECT
public:
    enum class Kind { Disclosure, Checkmark };
    explicit AccessoryIndicator(Kind kind);
    Kind kind() const { return kind_; }
    void setHighlighted(bool highlighted);
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Kind kind_;
    bool highlighted_ = false;
};
