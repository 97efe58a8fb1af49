/*
 * Turns touches on the grip into begin, continue and end calls on the table that owns the
 * surrounding cell. It keeps no state of its own: the cell and its table are looked up again for
 * every touch event, and without either the event has no effect.
 */
#include "ReorderControl.h"

#include "TableView.h"
#include "TableViewCell.h"

#include <QPainter>

ReorderControl::ReorderControl() : Control(Rect(0, 0, 32, 44))
{
    setAccessibilityLabel(QStringLiteral("Reorder"));
    setAccessibilityTraits(TraitButton);
}

TableViewCell* ReorderControl::cell() const
{
    // The grip need not be a direct child of the cell, so the search climbs until the first cell,
    // or ends with null at the top.
    for (View* v = superview(); v; v = v->superview()) {
        if (auto* c = qobject_cast<TableViewCell*>(v))
            return c;
    }
    return nullptr;
}

void ReorderControl::touchesBegan(const TouchSet& touches, const Event&)
{
    TableViewCell* c = cell();
    TableView* table = c ? c->tableView() : nullptr;
    if (table && touches.anyObject())
        table->beginReorder(c, *touches.anyObject());
}

void ReorderControl::touchesMoved(const TouchSet& touches, const Event&)
{
    TableViewCell* c = cell();
    TableView* table = c ? c->tableView() : nullptr;
    if (table && touches.anyObject())
        table->continueReorder(*touches.anyObject());
}

void ReorderControl::touchesEnded(const TouchSet&, const Event&)
{
    TableViewCell* c = cell();
    // The flag tells the table whether the drag was cancelled: false for a lifted finger, true
    // from touchesCancelled.
    if (TableView* table = c ? c->tableView() : nullptr)
        table->endReorder(false);
}

void ReorderControl::touchesCancelled(const TouchSet&, const Event&)
{
    TableViewCell* c = cell();
    if (TableView* table = c ? c->tableView() : nullptr)
        table->endReorder(true);
}

void ReorderControl::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const QPointF c = b.center();
    // Three bars of 16 by 2 points, 5 apart, with their tops at 6 and 1 above the centre and 4
    // below it.
    for (int k = -1; k <= 1; ++k)
        p.fillRect(Rect(c.x() - 8, c.y() + k * 5 - 1, 16, 2), QColor(150, 150, 150));
}
