// The table view's animated changes: inserted, deleted and reloaded rows and sections, batched.
#include "TableView.h"

#include "Animation.h"
#include "Log.h"
#include "SectionHeaderView.h"

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates()
{
    if (updateDepth_ == 0)
        return;
    if (--updateDepth_ == 0)
        applyUpdates();
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.insertRows(paths);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.deleteRows(paths);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    pending_.reloadRows(paths);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::insertSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.insertSections(sections);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::deleteSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.deleteSections(sections);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::reloadSections(const QList<int>& sections, RowAnimation animation)
{
    pending_.reloadSections(sections);
    pendingAnimation_ = animation;
    if (updateDepth_ == 0)
        applyUpdates();
}

void TableView::applyUpdates()
{
    const TableUpdate update = pending_;
    const RowAnimation animation = pendingAnimation_;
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
    const TableGeometry before = geometry_;
    // Header views are asked again with the new sections.
    for (auto& [s, v] : headers_) {
        if (auto* hv = qobject_cast<SectionHeaderView*>(v.data()))
            headerPool_.append(hv);
        if (v)
            v->setHidden(true);
    }
    for (auto& [s, v] : footers_) {
        if (auto* hv = qobject_cast<SectionHeaderView*>(v.data()))
            headerPool_.append(hv);
        if (v)
            v->setHidden(true);
    }
    headers_.clear();
    footers_.clear();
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
    if (selected_.isValid())
        selected_ = update.isDeletedRow(selected_) ? IndexPath() : update.newPathForOld(selected_);
    touchPath_ = IndexPath();
    visible_ = kept;
    const Point c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c, false);

    const bool animated = animation != RowAnimation::None;
    Animation::Options o;
    o.duration = animated ? kUpdateDuration : 0;
    const qreal width = frame().width();
    Animation::animate(o, [&] {
        for (const auto& [path, cell] : visible_) {
            if (cell)
                cell->setFrame(rowRect(path));
        }
        for (const auto& cell : leaving) {
            if (!cell)
                continue;
            cell->raise();
            Rect f = cell->frame();
            switch (animation) {
            case RowAnimation::Left:
                f.translate(-width, 0);
                break;
            case RowAnimation::Right:
                f.translate(width, 0);
                break;
            case RowAnimation::Top:
                f.translate(0, -f.height());
                break;
            case RowAnimation::Bottom:
                f.translate(0, f.height());
                break;
            default:
                break;
            }
            cell->setFrame(f);
            cell->setAlpha(0);
        }
    }, [table = QPointer<TableView>(this), leaving](bool) {
        if (!table)
            return;
        for (const auto& cell : leaving) {
            if (!cell)
                continue;
            bool reshown = false;
            for (const auto& [p, v] : table->visible_)
                reshown = reshown || v == cell;
            if (reshown)
                continue;
            cell->setAlpha(1);
            table->recycle(cell);
        }
    });

    // The rows that are new come in where they belong.
    QList<IndexPath> before_visible;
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
            for (const auto& [old, k] : kept)
                fresh = fresh && old != path;
        }
        if (!fresh)
            continue;
        cell->setAlpha(0);
        const Rect target = cell->frame();
        Rect start = target;
        switch (animation) {
        case RowAnimation::Left:
            start.translate(-width, 0);
            break;
        case RowAnimation::Right:
            start.translate(width, 0);
            break;
        case RowAnimation::Top:
            start.translate(0, -target.height());
            break;
        case RowAnimation::Bottom:
            start.translate(0, target.height());
            break;
        default:
            break;
        }
        cell->setFrame(start);
        QPointer<TableViewCell> guard = cell;
        Animation::animate(o, [&] {
            guard->setAlpha(1);
            guard->setFrame(target);
        });
    }
    updateIndexView();
}
