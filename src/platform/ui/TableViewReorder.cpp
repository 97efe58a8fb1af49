// The table view's reordering of rows by drag, with autoscroll near its edges.
#include "TableView.h"

#include "Animation.h"
#include "Log.h"
#include "Scheduler.h"

#include <algorithm>

namespace {
// Measured in the viewport: in a table 480 high, a finger above 30 or below 450 scrolls it.
constexpr qreal kAutoscrollEdge = 30;
constexpr double kFrame = 1.0 / 60.0;
}

// Starts a drag if the cell is shown and the table is being edited. From here until endReorder,
// reorderCell_ marks the drag as running, reorderFrom_ stays fixed and reorderTarget_ follows the
// finger.
void TableView::beginReorder(TableViewCell* cell, const Touch& touch)
{
    const IndexPath p = indexPathForCell(cell);
    if (!p.isValid() || !editing_)
        return;
    hideDeleteConfirmation();
    reorderCell_ = cell;
    reorderFrom_ = reorderTarget_ = p;
    // Keeps the finger on the same spot of the row: a touch at 130 on a row at 100 gives 30, so a
    // finger at 200 later puts the row at 170.
    grabOffset_ = touch.locationInView(this).y() - cell->frame().y();
    lastReorderInWindow_ = touch.locationInView(nullptr);
    cell->raise();
    cell->setAlpha(0.85);
}

// Turns a height in the content into the path the dragged row would have after the move, counted
// as if it had already been taken out of its old place.
IndexPath TableView::proposedDestination(qreal y) const
{
    const int sections = geometry_.sectionCount();
    if (sections == 0)
        return reorderFrom_;
    // A point below the last section falls to that section.
    int s = sections - 1;
    for (int k = 0; k < sections; ++k) {
        if (y < geometry_.sectionBottom(k)) {
            s = k;
            break;
        }
    }
    const bool same = s == reorderFrom_.section();
    const int rows = geometry_.rowCount(s);
    const int slots = same ? rows - 1 : rows;  // the last place a row can take in the section
    // On or above the header's lower edge means the first place, from the footer on means the
    // last; between them the middle of the row under the point decides.
    if (y <= geometry_.sectionTop(s) + geometry_.headerHeight(s))
        return IndexPath(s, 0);
    if (y >= geometry_.footerTop(s))
        return IndexPath(s, std::max(0, slots));
    int r = 0;
    const IndexPath at = geometry_.rowAtY(y);
    if (at.isValid()) {
        const qreal mid = geometry_.rowTop(at) + geometry_.rowHeight(at) / 2;
        r = y < mid ? at.row() : at.row() + 1;
    }
    // Taking the row out moves those after it up by one. Dragging row 1 to the lower half of row 3
    // gives 4, then 3 once row 1 is gone.
    if (same && r > reorderFrom_.row())
        --r;
    return IndexPath(s, std::clamp(r, 0, std::max(0, slots)));
}

// Says where a row lands when the one at from moves to to: first the gap closes, then a new one
// opens. Moving row 1 to 3 in one section turns 2 into 1, 3 into 2 and 1 into 3. With from equal
// to to, paths stay as they are, which endReorder relies on for a cancelled drag.
IndexPath TableView::previewPathFor(const IndexPath& original, const IndexPath& from, const IndexPath& to) const
{
    if (original == from)
        return to;
    IndexPath p = original;
    if (p.section() == from.section() && p.row() > from.row())
        p = IndexPath(p.section(), p.row() - 1);
    if (p.section() == to.section() && p.row() >= to.row())
        p = IndexPath(p.section(), p.row() + 1);
    return p;
}

void TableView::showReorderPreview()
{
    // Where every row would be with the dragged one at its target.
    const IndexPath from = reorderFrom_;
    const IndexPath to = reorderTarget_;
    TableGeometry preview;
    TableGeometry::Outline outline;
    const TableGeometry& g = geometry_;
    outline.sections = [&g] { return g.sectionCount(); };
    // Moving within one section takes one away and adds one, so the count stays the same.
    outline.rows = [&](int s) { return g.rowCount(s) - (s == from.section() ? 1 : 0) + (s == to.section() ? 1 : 0); };
    outline.rowHeight = [&](const IndexPath& p) {
        if (p == to)
            return g.rowHeight(from);
        // The reverse of previewPathFor, from the new place back to the old one, with the steps in
        // the opposite order. For a move from 1 to 3, new row 2 has the height of old row 3.
        IndexPath o = p;
        if (o.section() == to.section() && o.row() > to.row())
            o = IndexPath(o.section(), o.row() - 1);
        if (o.section() == from.section() && o.row() >= from.row())
            o = IndexPath(o.section(), o.row() + 1);
        return g.rowHeight(o);
    };
    outline.headerHeight = [&g](int s) { return g.headerHeight(s); };
    outline.footerHeight = [&g](int s) { return g.footerHeight(s); };
    outline.tableHeader = g.tableHeaderHeight();
    outline.tableFooter = g.contentHeight() - g.tableFooterTop();
    preview.build(outline);
    Animation::Options o;
    o.duration = 0.2;
    // The block refers to local variables, preview among them, so it has to run before this method
    // returns.
    Animation::animate(o, [&] {
        for (const auto& [path, cell] : visible_) {
            // The dragged cell stays under the finger; the others make room for it.
            if (!cell || cell == reorderCell_)
                continue;
            cell->setFrame(rowRectIn(preview, previewPathFor(path, from, to)));
        }
    });
}

void TableView::continueReorder(const Touch& touch)
{
    if (!reorderCell_)
        return;
    lastReorderInWindow_ = touch.locationInView(nullptr);
    dragReorderedRowTo(touch.locationInView(this));
}

// Shared by finger movement and autoscroll. Moves the cell, works out its target and starts or
// stops the scrolling; the data source hears nothing until endReorder.
void TableView::dragReorderedRowTo(const Point& at)
{
    const Rect f = reorderCell_->frame();
    // The row cannot leave the content at either end.
    const qreal y = std::clamp(at.y() - grabOffset_, 0.0, std::max<qreal>(0, geometry_.contentHeight() - f.height()));
    reorderCell_->setFrame(Rect(f.x(), y, f.width(), f.height()));
    // The middle of the dragged row, not the finger, decides the target.
    const IndexPath proposed = proposedDestination(y + f.height() / 2);
    IndexPath target = delegate_ ? delegate_->tableViewTargetIndexPathForMoveFromRowAtIndexPath(this, reorderFrom_, proposed) : proposed;
    // A redirection outside the table keeps the row where it was.
    const bool sameSection = target.section() == reorderFrom_.section();
    const int rows = geometry_.rowCount(target.section());
    // In its own section of five rows the row can go to 4 at most; in another section of five it
    // can also be appended as 5.
    if (target.section() < 0 || target.section() >= geometry_.sectionCount() || target.row() < 0
        || target.row() > (sameSection ? rows - 1 : rows))
        target = reorderFrom_;
    // The other rows are animated when the target changes, not on each movement.
    if (target != reorderTarget_) {
        reorderTarget_ = target;
        showReorderPreview();
    }
    // Near the top or bottom edge the table scrolls along.
    const qreal inView = at.y() - contentOffset().y();
    const bool nearEdge = inView < kAutoscrollEdge || inView > frame().height() - kAutoscrollEdge;
    // The pending test keeps a timer that is already running, since autoscrollStep comes through
    // here as well.
    if (nearEdge && !Scheduler::instance().isPending(this, QStringLiteral("autoscroll")))
        Scheduler::instance().every(this, QStringLiteral("autoscroll"), kFrame, [this] { autoscrollStep(); });
    else if (!nearEdge)
        Scheduler::instance().cancel(this, QStringLiteral("autoscroll"));
}

void TableView::autoscrollStep()
{
    if (!reorderCell_) {
        Scheduler::instance().cancel(this, QStringLiteral("autoscroll"));
        return;
    }
    // The finger is remembered in window coordinates because its place in the content changes with
    // each scroll step, even when it rests.
    const Point at = convertPointFromView(lastReorderInWindow_, nullptr);
    const qreal inView = at.y() - contentOffset().y();
    const qreal step = inView < kAutoscrollEdge ? -6 : (inView > frame().height() - kAutoscrollEdge ? 6 : 0);
    const Point next = clamped(contentOffset() + Point(0, step));
    // The finger has left the edge, or the content has reached its end and clamping gave back the
    // same offset.
    if (step == 0 || next == contentOffset()) {
        Scheduler::instance().cancel(this, QStringLiteral("autoscroll"));
        return;
    }
    setContentOffset(next, false);
    // The finger stays where it is on the screen while the rows move under it.
    if (reorderCell_)
        dragReorderedRowTo(convertPointFromView(lastReorderInWindow_, nullptr));
}

void TableView::endReorder(bool cancelled)
{
    Scheduler::instance().cancel(this, QStringLiteral("autoscroll"));
    if (!reorderCell_)
        return;
    QPointer<TableViewCell> cell = reorderCell_;
    // Cleared before the data source is called, so that a nested endReorder finds no drag and
    // returns.
    reorderCell_.clear();
    const IndexPath from = reorderFrom_;
    const IndexPath to = cancelled ? from : reorderTarget_;
    cell->setAlpha(1);
    QPointer<TableView> self = this;
    if (to != from && dataSource_)
        dataSource_->tableViewMoveRowAtIndexPath(this, from, to);
    if (!self)
        return;
    // The old counts are needed to check whether the data source really moved the row: sections of
    // 3 and 2 rows have to become 2 and 3 after a move from the first to the second.
    const TableGeometry before = geometry_;
    rebuildGeometry();
    bool consistent = before.sectionCount() == geometry_.sectionCount();
    for (int s = 0; consistent && s < geometry_.sectionCount(); ++s) {
        const int expected = before.rowCount(s) - (s == from.section() ? 1 : 0) + (s == to.section() ? 1 : 0);
        consistent = expected == geometry_.rowCount(s);
    }
    if (!consistent) {
        Log::line(QStringLiteral("the table's data source did not take the moved row; it reloads"));
        reloadData();
        return;
    }
    // The cells stay the same and are filed under their new paths; the selection follows its row
    // in the same way.
    std::map<IndexPath, QPointer<TableViewCell>> moved;
    for (const auto& [path, c] : visible_) {
        if (c)
            moved[previewPathFor(path, from, to)] = c;
    }
    visible_ = moved;
    if (selected_.isValid())
        selected_ = previewPathFor(selected_, from, to);
    Animation::Options o;
    o.duration = 0.2;
    Animation::animate(o, [&] {
        for (const auto& [path, c] : visible_) {
            if (c) {
                c->setFrame(rowRect(path));
                // A row that became first or last in its section needs another group position.
                configureForTable(c, path, false);
            }
        }
    });
    // Recycles cells whose new rows are out of view and obtains those now missing.
    layoutCells();
}
