// TabBar: the bar of tab items at the bottom of the tab bar controller: icon,
// title and badge, the selected one lit; tells its owner which item was tapped.
#pragma once

#include "View.h"

#include <QPointer>

#include <functional>

class TabBarItem;

class TabBar : public View {
    Q_OBJECT
public:
    explicit TabBar(const Rect& frame = Rect());

    QList<TabBarItem*> items() const;
    void setItems(const QList<TabBarItem*>& items, bool animated = false);
    TabBarItem* selectedItem() const;
    void setSelectedItem(TabBarItem* item);
    // Where an item sits, in the bar's bounds.
    Rect itemFrame(int index) const;
    int itemIndexAtPoint(const Point& point) const;

    // Customising: the items that a drop may replace are marked.
    void setCustomizing(bool customizing);
    bool isCustomizing() const { return customizing_; }
    void setDropTarget(int index);

    void setTapHandler(QObject* context, std::function<void(int index)> handler);
    // While customising, an item dragged out of the bar: phase 0 began, 1 moved, 2 ended, 3 cancelled.
    void setDragHandler(QObject* context, std::function<void(int phase, int index, const Point& inWindow)> handler);

    static constexpr qreal kHeight = 49;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void drawItem(QPainter& p, const TabBarItem* item, const Rect& r, bool selected) const;

    QList<QPointer<TabBarItem>> items_;
    QPointer<TabBarItem> selected_;
    int pressed_ = -1;
    int dropTarget_ = -1;
    bool customizing_ = false;
    QPointer<QObject> tapContext_;
    std::function<void(int)> tapHandler_;
    QPointer<QObject> dragContext_;
    std::function<void(int, int, const Point&)> dragHandler_;
    bool dragging_ = false;
};
