// RoundedRectView: a translucent panel with curved corners, drawn by the view
// itself, placed behind overlays and labels. It keeps the background and
// opacity it was made with, also when a highlighted row tries to change them.
#pragma once

#include "View.h"

#include <QColor>

class RoundedRectView : public View {
    Q_OBJECT
public:
    static QColor defaultColor();  // red 23, green 59, blue 102 of 255, alpha 0.6
    static constexpr qreal kDefaultStrokeWidth = 1;
    static constexpr qreal kDefaultCornerRadius = 30;

    explicit RoundedRectView(const Rect& frame = Rect());

    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& color);
    QColor rectColor() const { return rectColor_; }
    void setRectColor(const QColor& color);
    qreal strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(qreal width);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    void setBackgroundColor(const QColor&) override {}
    void setOpaque(bool) override {}
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    QColor strokeColor_ = defaultColor();
    QColor rectColor_ = defaultColor();
    qreal strokeWidth_ = kDefaultStrokeWidth;
    qreal cornerRadius_ = kDefaultCornerRadius;
};
