/*
 * Lays out bar button items in a row and paints the bar behind them. Each item is held in a slot
 * beside the view that shows it: the item's custom view, a BarButtonView made here, or none for a
 * space. Setting items rebuilds the slots and retires views that are no longer used, and an item's
 * changed signal asks for a new layout. Items can be destroyed elsewhere, so the slots are checked
 * for null as they are read.
 */
#include "Toolbar.h"

#include "BarButtonItem.h"
#include "BarButtonView.h"
#include "BarLook.h"

#include <QPainter>

Toolbar::Toolbar(const Rect& frame) : View(frame.isEmpty() ? Rect(0, 0, 320, kHeight) : frame)
{
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
}

Toolbar::~Toolbar()
{
    // Custom views are taken out so that they are not destroyed as children of the toolbar. One
    // that has since moved to another superview is left alone.
    for (const auto& s : slots_) {
        if (s.view && !qobject_cast<BarButtonView*>(s.view.data()) && s.view->superview() == this)
            s.view->removeFromSuperview();
    }
}

QList<BarButtonItem*> Toolbar::items() const
{
    QList<BarButtonItem*> out;
    for (const auto& s : slots_) {
        if (s.item)
            out.append(s.item.data());
    }
    return out;
}

void Toolbar::setItems(const QList<BarButtonItem*>& items, bool)
{
    // Old views are kept aside until the new slots exist, so a custom view in both lists can be
    // recognised and stay in place.
    QList<QPointer<View>> old;
    for (const auto& s : slots_) {
        old.append(s.view);
        // An item that is set again would otherwise be connected twice.
        if (s.item)
            disconnect(s.item, nullptr, this, nullptr);
    }
    slots_.clear();
    for (BarButtonItem* item : items) {
        if (!item)
            continue;
        // An item without a parent is adopted by the toolbar; one with a parent keeps it.
        if (!item->parent())
            item->setParent(this);
        Slot slot{item, nullptr};
        if (View* custom = item->customView()) {
            slot.view = custom;
            addSubview(custom);
        } else if (!item->isSpace()) {
            auto* v = new BarButtonView(item, BarButtonView::Place::Toolbar, tint_);
            slot.view = v;
            addSubview(v);
        }
        connect(item, &BarButtonItem::changed, this, [this] { setNeedsLayout(); });
        slots_.append(slot);
    }
    for (const auto& v : old) {
        if (!v || std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.view == v; }))
            continue;
        if (qobject_cast<BarButtonView*>(v.data())) {
            // Deletion waits for the event loop, since this may run from the button's own handler;
            // hiding it removes it from sight meanwhile.
            v->setHidden(true);
            v->deleteLater();
        } else if (v->superview() == this) {
            v->removeFromSuperview();
        }
    }
    layoutSubviews();
}

void Toolbar::rebuild() { setItems(items()); }

void Toolbar::setBarStyle(Style style)
{
    style_ = style;
    update();
}

void Toolbar::setTintColor(const QColor& color)
{
    // A BarButtonView receives the tint when it is constructed, so the views are made anew.
    tint_ = color;
    rebuild();
    update();
}

void Toolbar::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    update();
}

// Null for a space as well as for an item that is not in the bar.
View* Toolbar::viewForItem(const BarButtonItem* item) const
{
    for (const auto& s : slots_) {
        if (s.item == item)
            return s.view.data();
    }
    return nullptr;
}

// Measures first, then places, sharing the spare width equally among flexible spaces. In a bar 320
// wide with items of 40 and 60 around one flexible space, fixed is 100 and gaps 6, so spare is 320
// - 12 - 100 - 6 = 202. The items land at x 6 and 254, and the second ends at 314, one margin from
// the edge.
void Toolbar::layoutSubviews()
{
    const Rect b = bounds();
    const qreal margin = 6;
    const qreal gap = 6;
    qreal fixed = 0;
    int flexible = 0;
    QList<qreal> widths;
    for (const auto& s : slots_) {
        qreal w = 0;
        if (!s.item) {
            // Keeps widths in step with slots_, as the second pass uses one index for both.
            widths.append(0);
            continue;
        }
        if (s.item->isSystemItem() && s.item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            ++flexible;
        } else if (s.item->isSystemItem() && s.item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            w = s.item->width();
        } else if (s.view) {
            w = BarButtonView::sizeInBar(s.view).width();
        }
        widths.append(w);
        fixed += w;
    }
    const int visible = int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.item && !s.item->isSpace(); }));
    const qreal gaps = gap * std::max(0, visible - 1);
    // When the items do not fit, flexible spaces shrink to nothing and the row runs on past the
    // right edge.
    const qreal spare = std::max<qreal>(0, b.width() - 2 * margin - fixed - gaps);
    const qreal each = flexible > 0 ? spare / flexible : 0;
    qreal x = margin;
    for (int i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.item)
            continue;
        if (s.item->isSystemItem() && s.item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += each;
            continue;
        }
        const qreal w = widths[i];
        if (s.view) {
            const qreal h = BarButtonView::sizeInBar(s.view).height();
            s.view->setFrame(Rect(x, (b.height() - h) / 2, w, h));
        }
        x += w;
        if (!s.item->isSpace())
            x += gap;
    }
}

void Toolbar::drawRect(QPainter& p, const Rect&)
{
    BarLook::fillBar(p, bounds(), tint_, style_ != Style::Default, isTranslucent(), BarLook::ContentEdge::Top);
}
