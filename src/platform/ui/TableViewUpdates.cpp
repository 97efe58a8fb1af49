// The table view's animated changes: inserted, deleted and reloaded rows and sections, batched.
#include "TableView.h"

#include "Animation.h"
#include "Log.h"

namespace {

// Where a row slides to when it leaves, or comes from when it arrives, for the animation.
Rect slidOut(Rect row, TableView::RowAnimation animation, qreal width)
{
    // In a table 320 wide, Left puts a row at x 0 to -320; Top puts a row 44 high from y 88 to 44.
    // Animations without a direction leave the row in place, so it just fades.
    switch (animation) {
    case TableView::RowAnimation::Left:
        row.translate(-width, 0);
        break;
    case TableView::RowAnimation::Right:
        row.translate(width, 0);
        break;
    case TableView::RowAnimation::Top:
        row.translate(0, -row.height());
        break;
    case TableView::RowAnimation::Bottom:
        row.translate(0, row.height());
        break;
    default:
        break;
    }
    return row;
}

}  // namespace

// Calls may be nested: changes are collected until the outermost endUpdates applies them together.
void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates()
{
    // An end without a beginning is ignored, or the depth would fall below zero.
    if (updateDepth_ == 0)
        return;
    if (--updateDepth_ == 0)
        applyUpdates();
}

void TableView::queueUpdate(RowAnimation animation)
{
    // One animation serves the whole batch, so the last change queued decides it. Outside a batch
    // the change is applied at once.
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.insertRows(paths);
    queueUpdate(animation);
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.deleteRows(paths);
    queueUpdate(animation);
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.reloadRows(paths);
    queueUpdate(animation);
}

void TableView::insertSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.insertSections(sections);
    queueUpdate(animation);
}

void TableView::deleteSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.deleteSections(sections);
    queueUpdate(animation);
}

void TableView::reloadSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.reloadSections(sections);
    queueUpdate(animation);
}

// Compares the collected changes with what the data source now reports, then moves the cells that
// remain, fades out those that leave and brings in new ones. The data source therefore has to be
// changed before the update is applied.
void TableView::applyUpdates()
{
    const TableUpdate update = pending_;
    const RowAnimation animation = pendingAnimation_;
    // Emptied before any outside code runs, so changes asked for meanwhile form a new set.
    pending_.clear();
    if (update.isEmpty())
        return;
    if (!loaded_) {
        reloadData();
        return;
    }
    if (reorderCell_)
        endReorder(true);
    hideDeleteConfirmation();
    // Copied before the rebuild, because the check below needs the counts from both sides.
    const TableGeometry before = geometry_;
    // Header views are asked again with the new sections.
    shelveHeaderViews();
    clearDelegateHeaders();
    rebuildGeometry();
    const bool consistent = update.isConsistent([&](int s) { return before.rowCount(s); }, before.sectionCount(),
                                                [&](int s) { return geometry_.rowCount(s); }, geometry_.sectionCount());
    if (!consistent) {
        Log::line(QStringLiteral("the table's changes do not match its data source; it reloads instead"));
        loaded_ = true;
        reloadData();
        return;
    }

    std::map<IndexPath, QPointer<TableViewCell>> kept;
    QList<QPointer<TableViewCell>> leaving;
    for (const auto& [old, cell] : visible_) {
        if (!cell)
            continue;
        // A reloaded row gives up its cell too; layoutCells then asks the data source for another.
        if (update.isDeletedRow(old) || update.isReloadedRow(old)) {
            leaving.append(cell);
            continue;
        }
        const IndexPath now = update.newPathForOld(old);
        if (geometry_.contains(now))
            kept[now] = cell;
        else
            leaving.append(cell);
    }
    // A reloaded row stays selected, and obtainCell marks its new cell.
    if (selected_.isValid())
        selected_ = update.isDeletedRow(selected_) ? IndexPath() : update.newPathForOld(selected_);
    touchPath_ = IndexPath();
    visible_ = kept;
    // Shorter content may leave the old offset beyond its end.
    const Point c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c, false);

    const bool animated = animation != RowAnimation::None;
    Animation::Options o;
    // Without animation the same path is taken with no duration, so leaving cells are still
    // recycled at the end.
    o.duration = animated ? kUpdateDuration : 0;
    const qreal width = frame().width();
    Animation::animate(o, [&] {
        for (const auto& [path, cell] : visible_) {
            if (cell)
                cell->setFrame(rowRect(path));
        }
        // These cells are no longer in visible_, so layoutCells does not recycle them; the
        // completion has to.
        for (const auto& cell : leaving) {
            if (!cell)
                continue;
            cell->raise();
            cell->setFrame(slidOut(cell->frame(), animation, width));
            cell->setAlpha(0);
        }
    }, [table = QPointer<TableView>(this), leaving](bool) {
        if (!table)
            return;
        for (const auto& cell : leaving) {
            if (!cell)
                continue;
            // The data source may have handed out the same cell again during the animation;
            // recycling it then would hide a row in use.
            bool reshown = false;
            for (const auto& [p, v] : table->visible_)
                reshown = reshown || v == cell;
            if (reshown)
                continue;
            // Faded out above, the cell would otherwise be invisible when reused.
            cell->setAlpha(1);
            table->recycle(cell);
        }
    });

    // The rows that are new come in where they belong.
    QList<IndexPath> before_visible;
    // Notes the rows that kept their cells, so that those added by layoutCells can be told apart.
    for (const auto& [p, cell] : visible_)
        before_visible.append(p);
    QPointer<TableView> self = this;
    layoutCells();
    if (!self)
        return;
    for (const auto& [path, cell] : visible_) {
        if (!cell || before_visible.contains(path))
            continue;
        if (!animated)
            continue;
        bool fresh = update.isFreshRow(path);
        if (!fresh) {
            // A reloaded row comes back as a new cell as well.
            fresh = true;
            // The keys of kept are new paths, so a row missing there has a cell obtained just now.
            for (const auto& [old, k] : kept)
                fresh = fresh && old != path;
        }
        if (!fresh)
            continue;
        cell->setAlpha(0);
        // layoutCells has already put the cell in its final place; it is set back to the start and
        // animated from there.
        const Rect target = cell->frame();
        cell->setFrame(slidOut(target, animation, width));
        QPointer<TableViewCell> guard = cell;
        Animation::animate(o, [&] {
            guard->setAlpha(1);
            guard->setFrame(target);
        });
    }
    // The number of rows may have crossed the minimum for the index strip.
    updateIndexView();
}
