// Toolbar: a bar of items laid out left to right; fixed spaces keep their
// width and flexible spaces share what is left.
#pragma once

#include "View.h"

#include <QPointer>

class BarButtonItem;

class Toolbar : public View {
    Q_OBJECT
public:
    enum class Style { Default, Black, BlackTranslucent };

    explicit Toolbar(const Rect& frame = Rect());
    ~Toolbar() override;

    QList<BarButtonItem*> items() const;
    // Items without an owner are kept by the toolbar.
    void setItems(const QList<BarButtonItem*>& items, bool animated = false);
    Style barStyle() const { return style_; }
    void setBarStyle(Style style);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);
    bool isTranslucent() const { return translucent_ || style_ == Style::BlackTranslucent; }
    void setTranslucent(bool translucent);
    // The view shown for an item (its custom view or our button), none when not shown.
    View* viewForItem(const BarButtonItem* item) const;

    static constexpr qreal kHeight = 44;

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void rebuild();

    struct Slot {
        QPointer<BarButtonItem> item;
        QPointer<View> view;
    };
    QList<Slot> slots_;
    Style style_ = Style::Default;
    QColor tint_;
    bool translucent_ = false;
};
