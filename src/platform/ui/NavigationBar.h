// NavigationBar: the bar above a navigation stack: the top item's title (or
// title view) in the middle, its left item or a back button titled after the
// item below on the left, its right item on the right, in the bar's tint.
#pragma once

#include "View.h"

#include <QPointer>

#include <functional>

class BackButtonView;
class BarButtonItem;
class Label;
class NavigationItem;

class NavigationBar : public View {
    Q_OBJECT
public:
    enum class Style { Default, Black, BlackTranslucent };

    explicit NavigationBar(const Rect& frame = Rect());
    ~NavigationBar() override;

    Style barStyle() const { return style_; }
    void setBarStyle(Style style);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);
    bool isTranslucent() const { return translucent_ || style_ == Style::BlackTranslucent; }
    void setTranslucent(bool translucent);

    QList<NavigationItem*> items() const;
    void setItems(const QList<NavigationItem*>& items, bool animated = false);
    void pushNavigationItem(NavigationItem* item, bool animated);
    NavigationItem* popNavigationItemAnimated(bool animated);
    NavigationItem* topItem() const;
    NavigationItem* backItem() const;

    // The back button's title: the back item's own back item title, else its title, else "Back".
    QString backButtonTitle() const;
    View* backButton() const;
    View* leftView() const { return left_.data(); }
    View* rightView() const { return right_.data(); }
    Label* titleLabel() const { return titleLabel_; }
    // What a tap on the back button does (the navigation controller pops).
    void setBackHandler(QObject* context, std::function<void()> handler);

    static constexpr qreal kHeight = 44;

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void rebuild();
    void detachItemViews();
    View* makeItemView(BarButtonItem* item);

    Style style_ = Style::Default;
    QColor tint_;
    bool translucent_ = false;
    QList<QPointer<NavigationItem>> items_;
    QPointer<View> left_;
    QPointer<View> right_;
    QPointer<View> titleView_;
    QPointer<BackButtonView> back_;
    Label* titleLabel_ = nullptr;
    QPointer<QObject> backContext_;
    std::function<void()> backHandler_;
};
