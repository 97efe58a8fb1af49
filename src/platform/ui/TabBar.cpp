/*
 * Lays the items out in equal slots, draws them and turns touches into calls of the owner's
 * handlers. Indexes count the slots of items_, and itemFrame is the one source of their places for
 * drawing and hit testing. A touch is remembered in pressed_ from its start; it ends as a tap in
 * normal use, or runs as a drag in phases while customizing_ is set. The bar does not change its
 * selection on a tap: the owner does that through setSelectedItem.
 */
#include "TabBar.h"

#include "Color.h"
#include "Font.h"
#include "TabBarItem.h"
#include "Weak.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

TabBar::TabBar(const Rect& frame) : View(frame.isEmpty() ? Rect(0, 0, 320, kHeight) : frame)
{
    // Stretches with its parent and stays at the bottom edge.
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    setIsAccessibilityElement(false);
}

TabBarItem* TabBar::selectedItem() const { return selected_.data(); }

QList<TabBarItem*> TabBar::items() const { return liveObjects(items_); }

void TabBar::setItems(const QList<TabBarItem*>& items, bool)
{
    // Without this, an item that stays in the list would be connected twice, and one that left
    // would still repaint the bar.
    for (const auto& i : items_) {
        if (i)
            disconnect(i, nullptr, this, nullptr);
    }
    items_.clear();
    for (TabBarItem* i : items) {
        // Null entries take no slot, so later items move down one index.
        if (!i)
            continue;
        items_.append(i);
        connect(i, &TabBarItem::changed, this, [this] { update(); });
    }
    // The selection survives a new list if its item is still in it.
    if (selected_ && !items.contains(selected_.data()))
        selected_.clear();
    update();
}

void TabBar::setSelectedItem(TabBarItem* item)
{
    selected_ = item;
    update();
}

Rect TabBar::itemFrame(int index) const
{
    // An item deleted since setItems still counts, so its slot stays empty and the others keep
    // their places and indexes.
    const int n = int(items_.size());
    if (index < 0 || index >= n)
        return Rect();
    const Rect b = bounds();
    const qreal margin = 2;
    // A width of 320 with five items gives 316 / 5 = 63.2 each; item 2 starts at 128.4.
    const qreal w = (b.width() - 2 * margin) / n;
    return Rect(margin + index * w, 1, w, b.height() - 2);
}

int TabBar::itemIndexAtPoint(const Point& point) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (itemFrame(i).contains(point))
            return i;
    }
    return -1;
}

void TabBar::setCustomizing(bool customizing)
{
    customizing_ = customizing;
    dropTarget_ = -1;
    update();
}

void TabBar::setDropTarget(int index)
{
    // Drag moves set this again and again; an unchanged slot costs no repaint.
    if (dropTarget_ == index)
        return;
    dropTarget_ = index;
    update();
}

void TabBar::setTapHandler(QObject* context, std::function<void(int)> handler)
{
    // The handler runs only while the context lives, so it may capture the context itself; a null
    // context turns it off.
    tapContext_ = context;
    tapHandler_ = std::move(handler);
}

void TabBar::setDragHandler(QObject* context, std::function<void(int, int, const Point&)> handler)
{
    dragContext_ = context;
    dragHandler_ = std::move(handler);
}

void TabBar::touchesBegan(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    pressed_ = t ? itemIndexAtPoint(t->locationInView(this)) : -1;
    dragging_ = false;
    // While customising, the drag starts on touch down, without waiting for a move. The More item
    // cannot be dragged.
    if (customizing_ && t && pressed_ >= 0 && items_.value(pressed_) && !items_.value(pressed_)->isMoreItem() && dragHandler_
        && dragContext_) {
        dragging_ = true;
        dragHandler_(0, pressed_, t->locationInView(nullptr));
    }
}

void TabBar::touchesMoved(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    if (dragging_ && t && dragHandler_ && dragContext_)
        dragHandler_(1, pressed_, t->locationInView(nullptr));
}

void TabBar::touchesEnded(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    const int index = t ? itemIndexAtPoint(t->locationInView(this)) : -1;
    const int pressed = pressed_;
    // The touch state is cleared before the handlers run, so they find the bar at rest.
    pressed_ = -1;
    if (dragging_) {
        dragging_ = false;
        if (t && dragHandler_ && dragContext_)
            dragHandler_(2, pressed, t->locationInView(nullptr));
        return;
    }
    // A tap must end on the item where it began, and counts for nothing while customising.
    if (customizing_ || index < 0 || index != pressed)
        return;
    TabBarItem* item = items_.value(index);
    if (!item || !item->isEnabled())
        return;
    if (tapHandler_ && tapContext_)
        tapHandler_(index);
}

void TabBar::touchesCancelled(const TouchSet&, const Event&)
{
    // A cancelled drag has no place to drop, so the point passed with phase 3 means nothing.
    if (dragging_ && dragHandler_ && dragContext_)
        dragHandler_(3, pressed_, Point());
    dragging_ = false;
    pressed_ = -1;
}

void TabBar::drawItem(QPainter& p, const TabBarItem* item, const Rect& r, bool selected) const
{
    const Rect icon(r.center().x() - 15, r.top() + 3, 30, 30);
    if (selected) {
        QPainterPath bg;
        bg.addRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
        p.fillPath(bg, QColor(255, 255, 255, 38));
    }
    const QColor ink = selected ? Color::rgb255(60, 170, 255) : QColor(150, 150, 150);
    if (item->isMoreItem()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Three dots, 8 points apart, stand in for an icon.
        for (int k = -1; k <= 1; ++k)
            p.drawEllipse(icon.center() + QPointF(k * 8, 0), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else if (!item->image().isNull()) {
        // A tab icon is drawn as a shape in the bar's colours, from its alpha.
        const Size s = item->image().size();
        // Shrinks to fit 30 x 30 but does not enlarge: 60 x 40 gives 0.5 and is drawn 30 x 20. The
        // inner maximum of 1 keeps an empty size from dividing by zero.
        const qreal f = std::min({1.0, 30.0 / std::max<qreal>(1, s.width()), 30.0 / std::max<qreal>(1, s.height())});
        const Size d(s.width() * f, s.height() * f);
        const Rect ir(icon.center().x() - d.width() / 2, icon.center().y() - d.height() / 2, d.width(), d.height());
        item->image().drawShapeInRect(p, ir, ink);
    }
    p.setPen(selected ? QColor(255, 255, 255) : QColor(160, 160, 160));
    p.setFont(Font::boldSystemFontOfSize(10).qfont());
    p.drawText(Rect(r.left(), r.bottom() - 15, r.width(), 14), Qt::AlignHCenter | Qt::AlignTop, item->title());
    if (!item->badgeValue().isEmpty()) {
        const Font f = Font::boldSystemFontOfSize(13);
        // At least as wide as it is high, so a short text sits in a circle of radius 9; a text 20
        // wide gives a pill of 30.
        const qreal w = std::max<qreal>(18, f.widthOfText(item->badgeValue()) + 10);
        const Rect badge(icon.right() - 8, r.top() + 1, w, 18);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(badge, 9, 9);
        p.fillPath(path, QColor(220, 20, 20));
        p.strokePath(path, QPen(QColor(255, 255, 255), 1.5));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(255, 255, 255));
        p.setFont(f.qfont());
        p.drawText(badge, Qt::AlignCenter, item->badgeValue());
    }
}

void TabBar::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, QColor(60, 60, 60));
    g.setColorAt(0.5, QColor(22, 22, 22));
    g.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(b, g);
    for (int i = 0; i < items_.size(); ++i) {
        const TabBarItem* item = items_[i].data();
        if (!item)
            continue;
        const Rect r = itemFrame(i);
        // Painted before the item, so that icon and title stay on top of the mark.
        if (customizing_ && i == dropTarget_) {
            p.fillRect(r, QColor(60, 170, 255, 90));
        }
        // While customising no item is lit, so the drop mark stands out alone.
        drawItem(p, item, r, item == selected_ && !customizing_);
    }
}
