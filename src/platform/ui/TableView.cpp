// The table view's set-up and looks, its data, the geometry of its sections and rows, and scrolling to a row.
#include "TableView.h"

#include "Color.h"
#include "Log.h"
#include "Scheduler.h"
#include "SectionHeaderView.h"
#include "TableIndexView.h"

namespace {
// Heights of a header with a title when no height was set or asked for; footers of plain tables
// use the first one as well.
constexpr qreal kPlainTitleHeader = 22;
constexpr qreal kGroupedTitleHeader = 36;
}

// The default heights are stored without raising headerHeightSet_ or footerHeightSet_, so a title
// or a delegate's view can still size its own header until a setter is called.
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
    // Before the first load the source is only stored; ensureLoaded fetches the data once
    // something asks for it.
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
    // From here on the set height wins over the height of a title or of a delegate's view, but a
    // height of zero or more from the delegate still comes first.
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
    // Separators are drawn by the cells, so the cells in view need the new style passed on; a
    // pointer is null when its cell was destroyed elsewhere.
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
    // The table deletes the old view only while it is still the table's own subview; one moved to
    // another parent is left alone.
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
        // It lies behind the rows as decoration and must not take touches.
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
    // The reloading_ test keeps a data source or delegate that queries the table from within a
    // reload from starting a second one.
    if (!loaded_ && !reloading_)
        reloadData();
}

qreal TableView::headerHeightFor(int section)
{
    // A negative answer means the delegate has no say, while zero is a real height.
    const qreal asked = delegate_ ? delegate_->tableViewHeightForHeaderInSection(this, section) : -1;
    if (asked >= 0)
        return asked;
    // A view the delegate gives wins over the title.
    if (View* v = delegateHeaderView(section, false))
        return headerHeightSet_ ? sectionHeaderHeight_ : v->frame().height();
    // An empty title counts as none. With no height set, a grouped title of one line takes 36, or
    // 46 in section 0; a plain one takes 22 at any length.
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
    // The answer is cached even when it is null, so the delegate is asked once per section until
    // clearDelegateHeaders empties the cache.
    if (auto it = cache.find(section); it != cache.end())
        return it->second.data();
    View* v = nullptr;
    if (delegate_)
        v = footer ? delegate_->tableViewViewForFooterInSection(this, section) : delegate_->tableViewViewForHeaderInSection(this, section);
    // A view without a parent belongs to nobody, so the table takes it on, and reloadData frees it
    // once the delegate stops giving it.
    if (v && !v->parentWidget())
        adoptedHeaders_.append(v);
    cache[section] = v;
    return v;
}

void TableView::clearDelegateHeaders()
{
    // The views are only hidden here, since the delegate may hand the same ones back; reloadData
    // decides which to free.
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
    // Without a data source there are no sections, and negative counts are taken as zero before
    // the geometry sees them.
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
    // The data source and delegate run outside code during the reload, which could destroy the
    // table; the guarded pointer tells at the end whether reloading_ can still be written.
    QPointer<TableView> self = this;
    // A drag in progress, the queued changes and the cells all refer to old places, so they are
    // wound up before the data is asked for again.
    if (reorderCell_)
        endReorder(true);
    hideDeleteConfirmation();
    pending_.clear();
    for (auto& [path, cell] : visible_)
        recycle(cell);
    visible_.clear();
    shelveHeaderViews();
    const QList<QPointer<View>> oldAdopted = adoptedHeaders_;
    // The list is emptied before the delegate is asked again, because delegateHeaderView refills
    // it with parentless views as rebuildGeometry measures the headers.
    adoptedHeaders_.clear();
    clearDelegateHeaders();
    selected_ = IndexPath();
    touchPath_ = IndexPath();
    rebuildGeometry();
    // Header views the delegate no longer gives are ours to free.
    for (const auto& v : oldAdopted) {
        if (!v)
            continue;
        // A view given again may still have the table as its parent, in which case
        // delegateHeaderView did not adopt it a second time; it is put back on the list here to
        // stay owned.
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
    // The new content may be shorter, so the offset is brought into range before layoutCells runs.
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
    // Grouped rows stand 10 in from both sides: in a table 320 wide they start at 10 and are 300
    // wide. The geometry is a parameter, so rows can also be placed by one other than geometry_.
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
    // The test uses the full width, so a point in the side margin of a grouped table still finds
    // the row at its height.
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
    // Only the vertical extent counts; left and right are ignored.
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
    // With a height of 400 and insets of 20 and 40, 340 is free of insets. A row from 1000 to 1044
    // then puts the offset at 980 for Top, 832 for Middle and 684 for Bottom.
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
        // A row already wholly in view moves nothing; otherwise the edge that sticks out is
        // aligned, the top one first when both do.
        if (r.top() < y + in.top)
            y = r.top() - in.top;
        else if (r.bottom() > y + h - in.bottom)
            y = r.bottom() - h + in.bottom;
        break;
    }
    // Near the ends of the content the row cannot reach the asked position, and the offset stops
    // at the limit.
    const Point target = clamped(Point(contentOffset().x(), y));
    if (target != contentOffset())
        setContentOffset(target, animated);
}

void TableView::scrollToNearestSelectedRowAtScrollPosition(ScrollPosition position, bool animated)
{
    if (selected_.isValid())
        scrollToRowAtIndexPath(selected_, position, animated);
}
