// BackButtonView: the back button of a navigation bar: arrow-shaped and bordered, titled after the screen below.
#pragma once

#include "Button.h"

class BackButtonView : public Button {
    Q_OBJECT
public:
    BackButtonView(const QString& title, const QColor& tint);
    qreal preferredWidth() const;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    QColor tint_;
};
