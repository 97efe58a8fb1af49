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

    static constexpr qreal kHeight = 30;

    BarButtonItem* item() const { return item_.data(); }
    // The width it wants at its height (an item given a width: that width).
    qreal preferredWidth() const;
    // The size an item's view takes in a bar: ours at its preferred width and
    // height, a custom view its own frame (our height when it has none).
    static Size sizeInBar(const View* view);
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
