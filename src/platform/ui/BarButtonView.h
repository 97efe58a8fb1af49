// BarButtonView: the button a navigation bar or toolbar shows for a bar
// button item: bordered, done or plain, titled or with a system glyph, in the
// bar's tint; a tap sends the item's action.
#pragma once

#include "Button.h"

#include <QPointer>

class BarButtonItem;

class BarButtonView : public Button {
    Q_OBJECT
public:
    enum class Place { NavigationBar, Toolbar };
    BarButtonView(BarButtonItem* item, Place place, const QColor& tint);

    BarButtonItem* item() const { return item_.data(); }
    // The width it wants at a height of 30 points (a fixed space: its own width).
    qreal preferredWidth() const;
    bool isBordered() const;

    QString accessibilityLabel() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void refreshFromItem();
    void drawGlyph(QPainter& p, const Rect& r) const;

    QPointer<BarButtonItem> item_;
    Place place_;
    QColor tint_;
};
