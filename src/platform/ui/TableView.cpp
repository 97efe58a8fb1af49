#include "TableView.h"

#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "Log.h"
#include "Scheduler.h"
#include "SectionHeaderView.h"
#include "TableIndexView.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kPlainTitleHeader = 22;
constexpr qreal kGroupedTitleHeader = 36;
constexpr qreal kAutoscrollEdge = 30;
constexpr double kFrame = 1.0 / 60.0;
}

TableView::TableView(const Rect& frame, Style style)
    : ScrollView(frame), style_(style), sectionHeaderHeight_(style == Style::Plain ? 22 : 10),
      sectionFooterHeight_(style == Style::Plain ? 22 : 10)
{
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == Style::Plain ? QColor(255, 255, 255) : Color::groupTableViewBackground());
    setSeparatorColor(style == Style::Plain ? Color::separatorGrey() : Color::groupedSeparator());
}

TableView::~TableView()
{
    Scheduler::instance().cancelAll(this);
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    dataSource_.reset(dataSource);
    if (loaded_)
        reloadData();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    delegate_.reset(delegate);
    setScrollDelegate(delegate);
    if (loaded_)
        reloadData();
}

void TableView::setRowHeight(qreal height)
{
    rowHeight_ = std::max<qreal>(0, height);
    if (loaded_)
        reloadData();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    sectionHeaderHeight_ = std::max<qreal>(0, height);
    headerHeightSet_ = true;
    if (loaded_)
        reloadData();
}

void TableView::setSectionFooterHeight(qreal height)
{
    sectionFooterHeight_ = std::max<qreal>(0, height);
    footerHeightSet_ = true;
    if (loaded_)
        reloadData();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    separatorStyle_ = style;
    for (const auto& [path, cell] : visible_) {
        if (cell)
            configureForTable(cell, path, false);
    }
    update();
}

void TableView::setSeparatorColor(const QColor& color)
{
    separatorColor_ = color;
    for (const auto& [path, cell] : visible_) {
        if (cell)
            configureForTable(cell, path, false);
    }
    update();
}

void TableView::setTableHeaderView(View* view)
{
    if (tableHeader_ == view)
        return;
    if (tableHeader_ && tableHeader_->superview() == this)
        delete tableHeader_.data();
    tableHeader_ = view;
    if (view)
        addSubview(view);
    if (loaded_)
        reloadData();
}

void TableView::setTableFooterView(View* view)
{
    if (tableFooter_ == view)
        return;
    if (tableFooter_ && tableFooter_->superview() == this)
        delete tableFooter_.data();
    tableFooter_ = view;
    if (view)
        addSubview(view);
    if (loaded_)
        reloadData();
}

void TableView::setBackgroundView(View* view)
{
    if (backgroundView_ == view)
        return;
    if (backgroundView_ && backgroundView_->superview() == this)
        delete backgroundView_.data();
    backgroundView_ = view;
    if (view) {
        View::addSubview(view);
        sendSubviewToBack(view);
        view->setUserInteractionEnabled(false);
        view->setFrame(bounds());
    }
}

void TableView::setSectionIndexMinimumDisplayRowCount(int rows)
{
    indexMinimumRows_ = std::max(0, rows);
    updateIndexView();
}

// ---- data -----------------------------------------------------------------

void TableView::ensureLoaded()
{
    if (!loaded_ && !reloading_)
        reloadData();
}

qreal TableView::headerHeightFor(int section)
{
    const qreal asked = delegate_ ? delegate_->tableViewHeightForHeaderInSection(this, section) : -1;
    if (asked >= 0)
        return asked;
    // A view the delegate gives wins over the title.
    if (View* v = delegateHeaderView(section, false))
        return headerHeightSet_ ? sectionHeaderHeight_ : v->frame().height();
    const QString title = dataSource_ ? dataSource_->tableViewTitleForHeaderInSection(this, section) : QString();
    if (!title.isEmpty()) {
        if (headerHeightSet_)
            return sectionHeaderHeight_;
        if (style_ == Style::Plain)
            return kPlainTitleHeader;
        // A grouped title wraps, and its header grows by the lines past the first.
        return kGroupedTitleHeader + (section == 0 ? 10 : 0) + SectionHeaderView::headerExtraHeightForTitle(title, frame().width());
    }
    return style_ == Style::Grouped ? sectionHeaderHeight_ : 0;
}

qreal TableView::footerHeightFor(int section)
{
    const qreal asked = delegate_ ? delegate_->tableViewHeightForFooterInSection(this, section) : -1;
    if (asked >= 0)
        return asked;
    if (View* v = delegateHeaderView(section, true))
        return footerHeightSet_ ? sectionFooterHeight_ : v->frame().height();
    const QString title = dataSource_ ? dataSource_->tableViewTitleForFooterInSection(this, section) : QString();
    if (!title.isEmpty()) {
        if (footerHeightSet_)
            return sectionFooterHeight_;
        return style_ == Style::Plain ? kPlainTitleHeader : SectionHeaderView::footerHeightForTitle(title, frame().width());
    }
    return style_ == Style::Grouped ? sectionFooterHeight_ : 0;
}

View* TableView::delegateHeaderView(int section, bool footer)
{
    auto& cache = footer ? delegateFooters_ : delegateHeaders_;
    if (auto it = cache.find(section); it != cache.end())
        return it->second.data();
    View* v = nullptr;
    if (delegate_)
        v = footer ? delegate_->tableViewViewForFooterInSection(this, section) : delegate_->tableViewViewForHeaderInSection(this, section);
    if (v && !v->parentWidget())
        adoptedHeaders_.append(v);
    cache[section] = v;
    return v;
}

void TableView::clearDelegateHeaders()
{
    for (auto& [s, v] : delegateHeaders_) {
        if (v && v->superview() == this)
            v->setHidden(true);
    }
    for (auto& [s, v] : delegateFooters_) {
        if (v && v->superview() == this)
            v->setHidden(true);
    }
    delegateHeaders_.clear();
    delegateFooters_.clear();
}

void TableView::rebuildGeometry()
{
    TableGeometry::Outline outline;
    TableViewDataSource* ds = dataSource_.get();
    outline.sections = [this, ds] { return ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0; };
    outline.rows = [this, ds](int s) { return ds ? std::max(0, ds->tableViewNumberOfRowsInSection(this, s)) : 0; };
    outline.rowHeight = [this](const IndexPath& p) {
        const qreal h = delegate_ ? delegate_->tableViewHeightForRowAtIndexPath(this, p) : -1;
        return h < 0 ? rowHeight_ : h;
    };
    outline.headerHeight = [this](int s) { return headerHeightFor(s); };
    outline.footerHeight = [this](int s) { return footerHeightFor(s); };
    outline.tableHeader = tableHeader_ ? tableHeader_->frame().height() : 0;
    outline.tableFooter = tableFooter_ ? tableFooter_->frame().height() : 0;
    geometry_.build(outline);
    setContentSize(Size(frame().width(), geometry_.contentHeight()));
}

void TableView::reloadData()
{
    if (reloading_)
        return;
    reloading_ = true;
    QPointer<TableView> self = this;
    if (reorderCell_)
        endReorder(true);
    hideDeleteConfirmation();
    pending_.clear();
    for (auto& [path, cell] : visible_)
        recycle(cell);
    visible_.clear();
    for (auto& [s, v] : headers_) {
        if (auto* h = qobject_cast<SectionHeaderView*>(v.data())) {
            h->setHidden(true);
            headerPool_.append(h);
        } else if (v) {
            v->setHidden(true);
        }
    }
    for (auto& [s, v] : footers_) {
        if (auto* h = qobject_cast<SectionHeaderView*>(v.data())) {
            h->setHidden(true);
            headerPool_.append(h);
        } else if (v) {
            v->setHidden(true);
        }
    }
    headers_.clear();
    footers_.clear();
    const QList<QPointer<View>> oldAdopted = adoptedHeaders_;
    adoptedHeaders_.clear();
    clearDelegateHeaders();
    selected_ = IndexPath();
    touchPath_ = IndexPath();
    rebuildGeometry();
    // Header views the delegate no longer gives are ours to free.
    for (const auto& v : oldAdopted) {
        if (!v)
            continue;
        bool kept = false;
        for (const auto& [s, h] : delegateHeaders_)
            kept = kept || h == v;
        for (const auto& [s, h] : delegateFooters_)
            kept = kept || h == v;
        if (kept)
            adoptedHeaders_.append(v);
        else
            v->deleteLater();
    }
    loaded_ = true;
    laidOutWidth_ = frame().width();
    const Point c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c, false);
    updateIndexView();
    layoutCells();
    if (self)
        reloading_ = false;
}

void TableView::reloadSectionIndexTitles() { updateIndexView(); }

int TableView::numberOfSections()
{
    ensureLoaded();
    return geometry_.sectionCount();
}

int TableView::numberOfRowsInSection(int section)
{
    ensureLoaded();
    return geometry_.rowCount(section);
}

// ---- geometry -------------------------------------------------------------

Rect TableView::rowRectIn(const TableGeometry& g, const IndexPath& path) const
{
    const qreal inset = style_ == Style::Grouped ? kGroupedInset : 0;
    return Rect(inset, g.rowTop(path), std::max<qreal>(0, frame().width() - 2 * inset), g.rowHeight(path));
}

Rect TableView::rowRect(const IndexPath& path) const { return rowRectIn(geometry_, path); }

Rect TableView::rectForSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= geometry_.sectionCount())
        return Rect();
    return Rect(0, geometry_.sectionTop(section), frame().width(), geometry_.sectionBottom(section) - geometry_.sectionTop(section));
}

Rect TableView::rectForHeaderInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= geometry_.sectionCount())
        return Rect();
    return Rect(0, geometry_.sectionTop(section), frame().width(), geometry_.headerHeight(section));
}

Rect TableView::rectForFooterInSection(int section)
{
    ensureLoaded();
    if (section < 0 || section >= geometry_.sectionCount())
        return Rect();
    return Rect(0, geometry_.footerTop(section), frame().width(), geometry_.footerHeight(section));
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    ensureLoaded();
    if (!geometry_.contains(indexPath))
        return Rect();
    return rowRect(indexPath);
}

IndexPath TableView::indexPathForRowAtPoint(const Point& point)
{
    ensureLoaded();
    if (point.x() < 0 || point.x() > frame().width())
        return IndexPath();
    return geometry_.rowAtY(point.y());
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const
{
    if (!cell)
        return IndexPath();
    for (const auto& [path, c] : visible_) {
        if (c == cell)
            return path;
    }
    return IndexPath();
}

QList<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect)
{
    ensureLoaded();
    QList<IndexPath> out;
    for (const auto& p : geometry_.rowsBetween(rect.top(), rect.bottom()))
        out.append(p);
    return out;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    const auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second.data();
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> out;
    for (const auto& [path, cell] : visible_) {
        if (cell)
            out.append(cell.data());
    }
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> out;
    for (const auto& [path, cell] : visible_) {
        if (cell)
            out.append(path);
    }
    return out;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    ensureLoaded();
    if (!geometry_.contains(indexPath)) {
        Log::line(QStringLiteral("scrolling to row %1, which the table does not have").arg(indexPath.toString()));
        return;
    }
    const Rect r = rowRect(indexPath);
    const qreal h = frame().height();
    const EdgeInsets in = contentInset();
    const qreal visible = h - in.top - in.bottom;
    qreal y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = r.top() - in.top;
        break;
    case ScrollPosition::Middle:
        y = r.center().y() - in.top - visible / 2;
        break;
    case ScrollPosition::Bottom:
        y = r.bottom() - h + in.bottom;
        break;
    case ScrollPosition::None:
        if (r.top() < y + in.top)
            y = r.top() - in.top;
        else if (r.bottom() > y + h - in.bottom)
            y = r.bottom() - h + in.bottom;
        break;
    }
    const Point target = clamped(Point(contentOffset().x(), y));
    if (target != contentOffset())
        setContentOffset(target, animated);
}

void TableView::scrollToNearestSelectedRowAtScrollPosition(ScrollPosition position, bool animated)
{
    if (selected_.isValid())
        scrollToRowAtIndexPath(selected_, position, animated);
}

// ---- cells ----------------------------------------------------------------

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

void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    cell->setHidden(true);
    if (cell == confirmingCell_)
        confirmingCell_.clear();
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    auto& pool = reusePool_[cell->reuseIdentifier()];
    if (!pool.contains(cell))
        pool.append(cell);
}

void TableView::configureForTable(TableViewCell* cell, const IndexPath& path, bool animated)
{
    TableViewCell::GroupPosition pos = TableViewCell::GroupPosition::Middle;
    const int rows = geometry_.rowCount(path.section());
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
    QPointer<TableView> self = this;
    TableViewCell* cell = dataSource_ ? dataSource_->tableViewCellForRowAtIndexPath(this, path) : nullptr;
    if (!self)
        return nullptr;
    bool shownElsewhere = false;
    for (const auto& [p, c] : visible_)
        shownElsewhere = shownElsewhere || (c == cell && p != path);
    if (!cell || shownElsewhere) {
        Log::line(QStringLiteral("the table's data source gave no cell of its own for row %1").arg(path.toString()));
        cell = new TableViewCell(TableViewCell::Style::Default, QString());
    }
    configureForTable(cell, path, false);
    cell->setSelected(path == selected_, false);
    cell->setFrame(rowRect(path));
    addSubview(cell);  // virtual: a subclass may keep something above the rows
    cell->setHidden(false);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    visible_[path] = cell;
    if (delegate_)
        delegate_->tableViewWillDisplayCell(this, cell, path);
    return cell;
}

void TableView::layoutCells()
{
    if (!loaded_)
        return;
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    const std::vector<IndexPath> wanted = geometry_.rowsBetween(top, bottom);

    // Cells scrolled out are kept for reuse first, so that the new rows can take them.
    for (auto it = visible_.begin(); it != visible_.end();) {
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
    auto place = [&](bool footer) {
        auto& shown = footer ? footers_ : headers_;
        std::map<int, QPointer<View>> next;
        for (int s = first; s <= last; ++s) {
            const qreal h = footer ? geometry_.footerHeight(s) : geometry_.headerHeight(s);
            if (h <= 0)
                continue;
            const qreal y0 = footer ? geometry_.footerTop(s) : geometry_.sectionTop(s);
            if (y0 + h <= top || y0 >= bottom) {
                if (!(style_ == Style::Plain && !footer))
                    continue;
            }
            QPointer<View> v;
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
            if (!v)
                continue;
            qreal y = y0;
            if (style_ == Style::Plain && !footer) {
                // Plain headers stay at the top while their rows pass under them.
                const qreal stick = top + contentInset().top;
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
            if (!v || next.count(s))
                continue;
            if (auto* hv = qobject_cast<SectionHeaderView*>(v.data())) {
                hv->setHidden(true);
                headerPool_.append(hv);
            } else {
                v->setHidden(true);
            }
        }
        shown = next;
    };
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
    if (section < 0 || section >= geometry_.sectionCount())
        return;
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
    for (qreal y = end + rowHeight_; y <= bottom + rowHeight_; y += rowHeight_)
        p.fillRect(Rect(0, y - 1, frame().width(), 1), line);
}

// ---- selection ------------------------------------------------------------

bool TableView::isSelectable(const IndexPath& path) const
{
    return path.isValid() && (editing_ ? allowsSelectionDuringEditing_ : allowsSelection_);
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position)
{
    ensureLoaded();
    if (selected_.isValid() && selected_ != indexPath) {
        if (TableViewCell* c = cellForRowAtIndexPath(selected_))
            c->setSelected(false, animated);
    }
    if (!geometry_.contains(indexPath)) {
        selected_ = IndexPath();
        return;
    }
    selected_ = indexPath;
    if (TableViewCell* c = cellForRowAtIndexPath(indexPath))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (selected_ == indexPath)
        selected_ = IndexPath();
    if (TableViewCell* c = cellForRowAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

void TableView::selectByUser(const IndexPath& path)
{
    QPointer<TableView> self = this;
    const IndexPath target = delegate_ ? delegate_->tableViewWillSelectRowAtIndexPath(this, path) : path;
    if (!self)
        return;
    if (TableViewCell* c = cellForRowAtIndexPath(path))
        c->setHighlighted(false);
    if (!target.isValid() || !geometry_.contains(target))
        return;
    if (selected_.isValid() && selected_ != target) {
        const IndexPath old = selected_;
        const IndexPath deselect = delegate_ ? delegate_->tableViewWillDeselectRowAtIndexPath(this, old) : old;
        if (!self)
            return;
        if (deselect.isValid()) {
            deselectRowAtIndexPath(deselect, false);
            if (delegate_)
                delegate_->tableViewDidDeselectRowAtIndexPath(this, deselect);
            if (!self)
                return;
        }
    }
    selected_ = target;
    if (TableViewCell* c = cellForRowAtIndexPath(target))
        c->setSelected(true, false);
    if (delegate_)
        delegate_->tableViewDidSelectRowAtIndexPath(this, target);
}

void TableView::touchesBegan(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    touchPath_ = IndexPath();
    touchSwallowed_ = false;
    if (!t)
        return;
    // A touch anywhere else first puts away a shown delete button.
    if (confirmingCell_) {
        hideDeleteConfirmation();
        touchSwallowed_ = true;
        return;
    }
    const IndexPath p = indexPathForRowAtPoint(t->locationInView(this));
    if (!isSelectable(p))
        return;
    touchPath_ = p;
    if (TableViewCell* c = cellForRowAtIndexPath(p))
        c->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    if (!t || !touchPath_.isValid())
        return;
    if (indexPathForRowAtPoint(t->locationInView(this)) != touchPath_) {
        if (TableViewCell* c = cellForRowAtIndexPath(touchPath_))
            c->setHighlighted(false);
        touchPath_ = IndexPath();
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    const IndexPath p = touchPath_;
    touchPath_ = IndexPath();
    if (!t || !p.isValid() || touchSwallowed_)
        return;
    if (indexPathForRowAtPoint(t->locationInView(this)) != p) {
        if (TableViewCell* c = cellForRowAtIndexPath(p))
            c->setHighlighted(false);
        return;
    }
    selectByUser(p);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    if (touchPath_.isValid()) {
        if (TableViewCell* c = cellForRowAtIndexPath(touchPath_))
            c->setHighlighted(false);
    }
    touchPath_ = IndexPath();
}

// ---- editing --------------------------------------------------------------

void TableView::setEditing(bool editing, bool animated)
{
    if (editing_ == editing)
        return;
    hideDeleteConfirmation();
    if (reorderCell_)
        endReorder(true);
    editing_ = editing;
    if (!loaded_)
        return;
    for (const auto& [path, cell] : visible_) {
        if (cell)
            configureForTable(cell, path, animated);
    }
}

void TableView::hideDeleteConfirmation()
{
    if (confirmingCell_)
        confirmingCell_->showDeleteConfirmation(false);
    confirmingCell_.clear();
}

void TableView::editingControlTapped(TableViewCell* cell)
{
    const IndexPath p = indexPathForCell(cell);
    if (!p.isValid())
        return;
    if (cell->editingStyle() == TableViewCell::EditingStyle::Insert) {
        hideDeleteConfirmation();
        if (dataSource_)
            dataSource_->tableViewCommitEditingStyle(this, TableViewCell::EditingStyle::Insert, p);
        return;
    }
    if (cell->editingStyle() != TableViewCell::EditingStyle::Delete)
        return;
    if (confirmingCell_ == cell) {
        hideDeleteConfirmation();
        return;
    }
    hideDeleteConfirmation();
    cell->showDeleteConfirmation(true);
    if (delegate_ && cell->deleteConfirmationButton())
        cell->deleteConfirmationButton()->setTitle(delegate_->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, p),
                                                   Control::Normal);
    confirmingCell_ = cell;
}

void TableView::deleteConfirmed(TableViewCell* cell)
{
    const IndexPath p = indexPathForCell(cell);
    hideDeleteConfirmation();
    if (p.isValid() && dataSource_)
        dataSource_->tableViewCommitEditingStyle(this, TableViewCell::EditingStyle::Delete, p);
}

void TableView::accessoryTapped(TableViewCell* cell)
{
    const IndexPath p = indexPathForCell(cell);
    if (p.isValid() && delegate_)
        delegate_->tableViewAccessoryButtonTappedForRowWithIndexPath(this, p);
}

// ---- animated changes -----------------------------------------------------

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

// ---- reordering -----------------------------------------------------------

void TableView::beginReorder(TableViewCell* cell, const Touch& touch)
{
    const IndexPath p = indexPathForCell(cell);
    if (!p.isValid() || !editing_)
        return;
    hideDeleteConfirmation();
    reorderCell_ = cell;
    reorderFrom_ = reorderTarget_ = p;
    grabOffset_ = touch.locationInView(this).y() - cell->frame().y();
    lastReorderInWindow_ = touch.locationInView(nullptr);
    cell->raise();
    cell->setAlpha(0.85);
}

IndexPath TableView::proposedDestination(qreal y) const
{
    const int sections = geometry_.sectionCount();
    if (sections == 0)
        return reorderFrom_;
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
    if (same && r > reorderFrom_.row())
        --r;
    return IndexPath(s, std::clamp(r, 0, std::max(0, slots)));
}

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
    outline.rows = [&](int s) { return g.rowCount(s) - (s == from.section() ? 1 : 0) + (s == to.section() ? 1 : 0); };
    outline.rowHeight = [&](const IndexPath& p) {
        if (p == to)
            return g.rowHeight(from);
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
    Animation::animate(o, [&] {
        for (const auto& [path, cell] : visible_) {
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

void TableView::dragReorderedRowTo(const Point& at)
{
    const Rect f = reorderCell_->frame();
    const qreal y = std::clamp(at.y() - grabOffset_, 0.0, std::max<qreal>(0, geometry_.contentHeight() - f.height()));
    reorderCell_->setFrame(Rect(f.x(), y, f.width(), f.height()));
    const IndexPath proposed = proposedDestination(y + f.height() / 2);
    IndexPath target = delegate_ ? delegate_->tableViewTargetIndexPathForMoveFromRowAtIndexPath(this, reorderFrom_, proposed) : proposed;
    // A redirection outside the table keeps the row where it was.
    const bool sameSection = target.section() == reorderFrom_.section();
    const int rows = geometry_.rowCount(target.section());
    if (target.section() < 0 || target.section() >= geometry_.sectionCount() || target.row() < 0
        || target.row() > (sameSection ? rows - 1 : rows))
        target = reorderFrom_;
    if (target != reorderTarget_) {
        reorderTarget_ = target;
        showReorderPreview();
    }
    // Near the top or bottom edge the table scrolls along.
    const qreal inView = at.y() - contentOffset().y();
    const bool nearEdge = inView < kAutoscrollEdge || inView > frame().height() - kAutoscrollEdge;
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
    const Point at = convertPointFromView(lastReorderInWindow_, nullptr);
    const qreal inView = at.y() - contentOffset().y();
    const qreal step = inView < kAutoscrollEdge ? -6 : (inView > frame().height() - kAutoscrollEdge ? 6 : 0);
    const Point next = clamped(contentOffset() + Point(0, step));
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
    reorderCell_.clear();
    const IndexPath from = reorderFrom_;
    const IndexPath to = cancelled ? from : reorderTarget_;
    cell->setAlpha(1);
    QPointer<TableView> self = this;
    if (to != from && dataSource_)
        dataSource_->tableViewMoveRowAtIndexPath(this, from, to);
    if (!self)
        return;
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
                configureForTable(c, path, false);
            }
        }
    });
    layoutCells();
}
