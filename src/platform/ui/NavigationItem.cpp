/*
 * Holds what a screen contributes to the navigation bar and reports edits through changed(), on
 * which a bar showing the item rebuilds itself. Bar button items pass through keep(), so their own
 * changes are reported as changes of this item.
 */
#include "NavigationItem.h"

#include "BarButtonItem.h"
#include "View.h"

BarButtonItem* NavigationItem::backBarButtonItem() const { return back_.data(); }
BarButtonItem* NavigationItem::leftBarButtonItem() const { return left_.data(); }
BarButtonItem* NavigationItem::rightBarButtonItem() const { return right_.data(); }

NavigationItem::NavigationItem(const QString& title, QObject* parent) : QObject(parent), title_(title) {}

void NavigationItem::keep(BarButtonItem* item)
{
    if (!item)
        return;
    // Only an item without a parent becomes a child of this one; an item owned elsewhere keeps its
    // owner.
    if (!item->parent())
        item->setParent(this);
    // The unique connection keeps an item that is set twice from signalling twice.
    connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
}

void NavigationItem::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(View* view)
{
    if (titleView_.reset(view))
        Q_EMIT changed();
}

void NavigationItem::setPrompt(const QString& prompt)
{
    prompt_ = prompt;
    Q_EMIT changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItem* item)
{
    keep(item);
    back_ = item;
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item, bool)
{
    keep(item);
    left_ = item;
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item, bool)
{
    keep(item);
    right_ = item;
    Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool)
{
    hidesBack_ = hides;
    Q_EMIT changed();
}
