// The table view's cells and their reuse, the laying out of rows, headers and the index strip, and its drawing.
#include "TableView.h"

#include "Color.h"
#include "Log.h"
#include "SectionHeaderView.h"
#include "TableIndexView.h"

#include <QPainter>

// Takes the most recently kept cell under the identifier, or answers null, in which case the
// caller has to make one. The pool holds guarded pointers, so a cell destroyed since it was put
// there reads as null and is dropped on the way. The cell comes back still hidden by recycle;
// obtainCell shows it once it has its place.
TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end())
        return nullptr;
    while (!it->isEmpty()) {
        QPointer<TableViewCell> cell = it->takeLast();
        if (!cell)
            continue;
        cell->prepareForReuse();
        return cell.data();
    }
    return nullptr;
}

// Hides a cell and puts it in the pool of its identifier, where dequeueReusableCellWithIdentifier
// finds it. The entry in visible_ is left alone, so the caller has to remove it.
void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    cell->setHidden(true);
    if (cell == confirmingCell_)
        confirmingCell_.clear();
    // Without an identifier no later request could find the cell, so it is destroyed, but through
    // the event loop, so that code still using it in this turn can finish.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    // A cell listed twice would be handed out for two rows.
    auto& pool = reusePool_[cell->reuseIdentifier()];
    if (!pool.contains(cell))
        pool.append(cell);
}

void TableView::shelveHeaderView(View* view)
{
    if (!view)
        return;
    view->setHidden(true);
    // A view of another type, such as one from the delegate, is hidden and no more; the table's
    // own go to the pool, where layoutHeaders looks for one of the right kind.
    if (auto* header = qobject_cast<SectionHeaderView*>(view))
        headerPool_.append(header);
}

// Puts away the shown headers and footers and forgets them, so that the next layoutHeaders asks
// for views and titles afresh instead of keeping what the maps hold.
void TableView::shelveHeaderViews()
{
    for (auto& [s, v] : headers_)
        shelveHeaderView(v);
    for (auto& [s, v] : footers_)
        shelveHeaderView(v);
    headers_.clear();
    footers_.clear();
}

// Gives a cell what depends on its place and the table's mode rather than on its content. It runs
// for a newly obtained cell, and again for shown cells when editing is switched or a reordering
// ends.
void TableView::configureForTable(TableViewCell* cell, const IndexPath& path, bool animated)
{
    TableViewCell::GroupPosition pos = TableViewCell::GroupPosition::Middle;
    const int rows = geometry_.rowCount(path.section());
    // Of three rows, 0 is Top, 1 is Middle and 2 is Bottom. A lone row is both first and last, so
    // Single has to be tested before Top.
    if (rows <= 1)
        pos = TableViewCell::GroupPosition::Single;
    else if (path.row() == 0)
        pos = TableViewCell::GroupPosition::Top;
    else if (path.row() == rows - 1)
        pos = TableViewCell::GroupPosition::Bottom;
    cell->setLook(style_ == Style::Grouped, pos, separatorStyle_, separatorColor_);
    TableViewCell::EditingStyle editStyle = TableViewCell::EditingStyle::None;
    bool movable = false;
    bool indent = true;
    if (editing_) {
        // Without a data source no row can be edited; with one but no delegate, an editable row
        // gets the Delete style.
        const bool canEdit = dataSource_ ? dataSource_->tableViewCanEditRowAtIndexPath(this, path) : false;
        if (canEdit && delegate_)
            editStyle = delegate_->tableViewEditingStyleForRowAtIndexPath(this, path);
        else if (canEdit)
            editStyle = TableViewCell::EditingStyle::Delete;
        movable = dataSource_ && dataSource_->tableViewCanMoveRowAtIndexPath(this, path);
    }
    if (delegate_) {
        indent = delegate_->tableViewShouldIndentWhileEditingRowAtIndexPath(this, path);
        const int level = delegate_->tableViewIndentationLevelForRowAtIndexPath(this, path);
        if (level > 0)
            cell->setIndentationLevel(level);
    }
    cell->applyTableState(editing_, editStyle, indent, movable, animated);
}

TableViewCell* TableView::obtainCell(const IndexPath& path)
{
    // The data source may destroy the table while answering; the guard lets the method leave
    // without touching a member.
    QPointer<TableView> self = this;
    TableViewCell* cell = dataSource_ ? dataSource_->tableViewCellForRowAtIndexPath(this, path) : nullptr;
    if (!self)
        return nullptr;
    // One view cannot stand in two places, so a cell already shown for another row is refused and
    // a plain one takes its place, as when none is given.
    bool shownElsewhere = false;
    for (const auto& [p, c] : visible_)
        shownElsewhere = shownElsewhere || (c == cell && p != path);
    if (!cell || shownElsewhere) {
        Log::line(QStringLiteral("the table's data source gave no cell of its own for row %1").arg(path.toString()));
        cell = new TableViewCell(TableViewCell::Style::Default, QString());
    }
    configureForTable(cell, path, false);
    // The selection is kept as a path, not in the cells: a reused cell loses its old mark here,
    // and a selected row that scrolls back regains it.
    cell->setSelected(path == selected_, false);
    cell->setFrame(rowRect(path));
    addSubview(cell);  // virtual: a subclass may keep something above the rows
    cell->setHidden(false);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    visible_[path] = cell;
    // Told last, so that the delegate finds the cell laid out and entered in visible_.
    if (delegate_)
        delegate_->tableViewWillDisplayCell(this, cell, path);
    return cell;
}

// Brings visible_ in line with the rows in the viewport. It runs on scrolling too, so cells still
// in view are kept and the data source is asked just for the missing ones.
void TableView::layoutCells()
{
    if (!loaded_)
        return;
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    const std::vector<IndexPath> wanted = geometry_.rowsBetween(top, bottom);

    // Cells scrolled out are kept for reuse first, so that the new rows can take them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // The dragged cell stays even when its original row has scrolled out, or the drag would
        // lose it. The binary search needs the wanted rows in ascending order.
        const bool keep = it->second && (it->second == reorderCell_ || std::binary_search(wanted.begin(), wanted.end(), it->first));
        if (!keep) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    QPointer<TableView> self = this;
    for (const IndexPath& p : wanted) {
        auto it = visible_.find(p);
        if (it != visible_.end() && it->second) {
            // The dragged cell follows the finger and an animated one is still on its way; a frame
            // set here would make either jump.
            if (it->second != reorderCell_ && !it->second->isFrameAnimating())
                it->second->setFrame(rowRect(p));
            continue;
        }
        obtainCell(p);
        if (!self)
            return;
    }
    layoutHeaders();
    if (tableHeader_)
        tableHeader_->setFrame(Rect(0, 0, frame().width(), tableHeader_->frame().height()));
    if (tableFooter_)
        tableFooter_->setFrame(Rect(0, geometry_.tableFooterTop(), frame().width(), tableFooter_->frame().height()));
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
    // The strip moves with the content like any subview, so it is shifted by the offset to stand
    // still on the screen.
    if (indexView_ && !indexView_->isHidden()) {
        indexView_->setFrame(Rect(contentOffset().x() + frame().width() - TableIndexView::kWidth, contentOffset().y(), TableIndexView::kWidth,
                                  frame().height()));
        indexView_->raise();
    }
    if (reorderCell_)
        reorderCell_->raise();
    update();
}

void TableView::layoutHeaders()
{
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    const std::pair<int, int> span = geometry_.sectionsBetween(top, bottom);
    const int first = span.first;
    const int last = span.second;
    // Collects the views for the sections in view in a new map, reusing those already shown, and
    // shelves the ones that found no place.
    auto place = [&](bool footer) {
        auto& shown = footer ? footers_ : headers_;
        std::map<int, QPointer<View>> next;
        for (int s = first; s <= last; ++s) {
            const qreal h = footer ? geometry_.footerHeight(s) : geometry_.headerHeight(s);
            if (h <= 0)
                continue;
            const qreal y0 = footer ? geometry_.footerTop(s) : geometry_.sectionTop(s);
            // A plain header passes even when its natural place is out of view, since it may be
            // held at the top; the test after that shift decides.
            if (y0 + h <= top || y0 >= bottom) {
                if (!(style_ == Style::Plain && !footer))
                    continue;
            }
            QPointer<View> v;
            // A view already shown is kept without asking for its title again, so a changed title
            // needs shelveHeaderViews first.
            if (auto it = shown.find(s); it != shown.end() && it->second)
                v = it->second;
            if (!v) {
                const QString title = dataSource_ ? (footer ? dataSource_->tableViewTitleForFooterInSection(this, s)
                                                            : dataSource_->tableViewTitleForHeaderInSection(this, s))
                                                  : QString();
                if (View* dv = delegateHeaderView(s, footer)) {
                    v = dv;
                } else if (!title.isEmpty()) {
                    const SectionHeaderView::Kind kind = footer ? (style_ == Style::Plain ? SectionHeaderView::Kind::PlainFooter
                                                                                          : SectionHeaderView::Kind::GroupedFooter)
                                                                : (style_ == Style::Plain ? SectionHeaderView::Kind::PlainHeader
                                                                                          : SectionHeaderView::Kind::GroupedHeader);
                    SectionHeaderView* hv = nullptr;
                    for (int k = 0; k < headerPool_.size(); ++k) {
                        if (headerPool_[k] && headerPool_[k]->kind() == kind) {
                            hv = headerPool_.takeAt(k);
                            break;
                        }
                    }
                    if (!hv)
                        hv = new SectionHeaderView(kind);
                    hv->setTitle(title);
                    v = hv;
                }
            }
            // A section may have a height here but neither view nor title; its space then stays
            // empty.
            if (!v)
                continue;
            qreal y = y0;
            if (style_ == Style::Plain && !footer) {
                // Plain headers stay at the top while their rows pass under them.
                const qreal stick = top + contentInset().top;
                // The end of the section pushes the header out. With no inset, a section top at
                // 100, its footer at 400 and a header 22 high, an offset of 250 puts the header at
                // 250, while 390 puts it at 378, its lower edge on the footer.
                const qreal limit = geometry_.footerTop(s) - h;
                y = std::max(y0, std::min(stick, limit));
                if (y + h <= top || y >= bottom)
                    continue;
            }
            v->setFrame(Rect(0, y, frame().width(), h));
            if (v->superview() != this)
                addSubview(v);
            v->setHidden(false);
            v->raise();
            next[s] = v;
        }
        for (auto& [s, v] : shown) {
            if (v && !next.count(s))
                shelveHeaderView(v);
        }
        shown = next;
    };
    // Placing raises a view, so headers, which come second, lie above footers where they meet.
    place(true);
    place(false);
}

void TableView::updateIndexView()
{
    indexTitles_ = (dataSource_ && loaded_) ? dataSource_->sectionIndexTitlesForTableView(this) : QStringList();
    const bool show = !indexTitles_.isEmpty() && geometry_.totalRows() >= indexMinimumRows_;
    if (!show) {
        if (indexView_)
            indexView_->setHidden(true);
        return;
    }
    if (!indexView_) {
        indexView_ = new TableIndexView();
        indexView_->setJumpHandler([this](int i) { jumpToSectionIndex(i); });
        // The qualified call passes by a subclass's addSubview, unlike the call made for cells.
        View::addSubview(indexView_);
    }
    indexView_->setTitles(indexTitles_);
    indexView_->setHidden(false);
    indexView_->setFrame(Rect(contentOffset().x() + frame().width() - TableIndexView::kWidth, contentOffset().y(), TableIndexView::kWidth, frame().height()));
    indexView_->raise();
}

TableIndexView* TableView::sectionIndexView() const { return indexView_ && !indexView_->isHidden() ? indexView_ : nullptr; }

void TableView::jumpToSectionIndex(int index)
{
    if (!dataSource_ || index < 0 || index >= indexTitles_.size())
        return;
    const int section = dataSource_->tableViewSectionForSectionIndexTitle(this, indexTitles_[index], index);
    // The data source maps titles to sections freely, so its answer is checked before the geometry
    // is asked.
    if (section < 0 || section >= geometry_.sectionCount())
        return;
    // The section's top is to appear below the inset: a top at 500 and an inset of 64 give 436,
    // which is then clamped to the scrollable range.
    const Point target = clamped(Point(contentOffset().x(), geometry_.sectionTop(section) - contentInset().top));
    setContentOffset(target, false);
}

void TableView::didScroll() { layoutCells(); }

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!loaded_) {
        reloadData();
        return;
    }
    // Row positions are worked out again when the width differs from the last layout; otherwise
    // the known content height is enough.
    if (laidOutWidth_ != frame().width()) {
        laidOutWidth_ = frame().width();
        rebuildGeometry();
    } else {
        setContentSize(Size(frame().width(), geometry_.contentHeight()));
    }
    updateIndexView();
    layoutCells();
}

void TableView::drawRect(QPainter& p, const Rect& rect)
{
    ScrollView::drawRect(p, rect);
    if (style_ != Style::Plain || separatorStyle_ == SeparatorStyle::None || rowHeight_ <= 0 || !loaded_)
        return;
    // Below the last row a plain table keeps drawing empty rows' lines.
    const qreal end = geometry_.contentHeight();
    const qreal bottom = contentOffset().y() + frame().height();
    if (end >= bottom)
        return;
    const QColor line = separatorColor_.isValid() ? separatorColor_ : Color::separatorGrey();
    // A line fills the last point of an empty row: with content ending at 100 and rows of 44, the
    // lines lie at 143, 187, 231 and on.
    for (qreal y = end + rowHeight_; y <= bottom + rowHeight_; y += rowHeight_)
        p.fillRect(Rect(0, y - 1, frame().width(), 1), line);
}
