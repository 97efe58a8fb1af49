// TableView: rows in sections, plain or grouped, with header and footer
// titles or views and rows of their own heights. Only the rows in view have
// cells: the data source makes them, and cells scrolled out are kept for
// reuse by identifier. Selection, the section index strip, editing mode with
// insert and delete controls and reordering by drag, animated changes of rows
// and sections, and scrolling to a row.
#pragma once

#include "ScrollView.h"
#include "TableGeometry.h"
#include "TableUpdate.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Weak.h"

#include <QHash>
#include <QPointer>

#include <map>

class SectionHeaderView;
class TableIndexView;

class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class RowAnimation { Fade, Right, Left, Top, Bottom, None, Middle };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    using SeparatorStyle = TableViewCell::SeparatorStyle;

    explicit TableView(const Rect& frame = Rect(), Style style = Style::Plain);
    ~TableView() override;

    Style style() const { return style_; }
    TableViewDataSource* dataSource() const { return dataSource_.get(); }
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TableViewDelegate* delegate);

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height);
    qreal sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(qreal height);
    qreal sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(qreal height);
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style);
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor& color);
    // The table keeps header and footer views that have no owner.
    View* tableHeaderView() const { return tableHeader_.data(); }
    void setTableHeaderView(View* view);
    View* tableFooterView() const { return tableFooter_.data(); }
    void setTableFooterView(View* view);
    View* backgroundView() const { return backgroundView_.data(); }
    void setBackgroundView(View* view);
    int sectionIndexMinimumDisplayRowCount() const { return indexMinimumRows_; }
    void setSectionIndexMinimumDisplayRowCount(int rows);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);

    // Asks the data source again for everything; the selection is cleared.
    void reloadData();
    void reloadSectionIndexTitles();
    int numberOfSections();
    int numberOfRowsInSection(int section);
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    // In the table's bounds (content coordinates); none outside every row.
    IndexPath indexPathForRowAtPoint(const Point& point);
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    QList<IndexPath> indexPathsForRowsInRect(const Rect& rect);
    // The cell of a row in view, else none.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, ScrollPosition position, bool animated);
    void scrollToNearestSelectedRowAtScrollPosition(ScrollPosition position, bool animated);

    IndexPath indexPathForSelectedRow() const { return selected_; }
    // Neither of these tells the delegate.
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // Changes between begin and end are applied together; outside they apply at once.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation);
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation);
    void insertSections(const QList<int>& sections, RowAnimation animation);
    void deleteSections(const QList<int>& sections, RowAnimation animation);
    void reloadSections(const QList<int>& sections, RowAnimation animation);

    // A cell kept for reuse under the identifier (prepared for reuse), or none.
    TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);

    // The section index strip when it shows, else none; jumping as a touch on title i does.
    TableIndexView* sectionIndexView() const;
    void jumpToSectionIndex(int index);
    bool isReordering() const { return reorderCell_ != nullptr; }
    // Where the dragged row would land now (none while no row is dragged).
    IndexPath reorderTargetIndexPath() const { return reorderCell_ ? reorderTarget_ : IndexPath(); }

    static constexpr double kUpdateDuration = 0.3;
    static constexpr qreal kGroupedInset = 10;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    void didScroll() override;

private:
    friend class TableViewCell;
    friend class ReorderControl;

    void ensureLoaded();
    void rebuildGeometry();
    qreal headerHeightFor(int section);
    qreal footerHeightFor(int section);
    View* delegateHeaderView(int section, bool footer);
    void clearDelegateHeaders();
    Rect rowRect(const IndexPath& path) const;
    Rect rowRectIn(const TableGeometry& geometry, const IndexPath& path) const;
    void layoutCells();
    void layoutHeaders();
    void updateIndexView();
    TableViewCell* obtainCell(const IndexPath& path);
    void configureForTable(TableViewCell* cell, const IndexPath& path, bool animated);
    void recycle(TableViewCell* cell);
    // A header or footer view out of use: hidden, and kept when it is one of ours.
    void shelveHeaderView(View* view);
    void shelveHeaderViews();
    void queueUpdate(RowAnimation animation);
    void applyUpdates();
    bool isSelectable(const IndexPath& path) const;
    void selectByUser(const IndexPath& path);
    void hideDeleteConfirmation();

    // From the cells' controls.
    void editingControlTapped(TableViewCell* cell);
    void deleteConfirmed(TableViewCell* cell);
    void accessoryTapped(TableViewCell* cell);
    void beginReorder(TableViewCell* cell, const Touch& touch);
    void continueReorder(const Touch& touch);
    void dragReorderedRowTo(const Point& pointInTable);
    void endReorder(bool cancelled);
    IndexPath proposedDestination(qreal y) const;
    IndexPath previewPathFor(const IndexPath& original, const IndexPath& from, const IndexPath& to) const;
    void showReorderPreview();
    void autoscrollStep();

    Style style_;
    Weak<TableViewDataSource> dataSource_;
    Weak<TableViewDelegate> delegate_;
    qreal rowHeight_ = 44;
    qreal sectionHeaderHeight_;
    qreal sectionFooterHeight_;
    bool headerHeightSet_ = false;
    bool footerHeightSet_ = false;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    QColor separatorColor_;
    QPointer<View> tableHeader_;
    QPointer<View> tableFooter_;
    QPointer<View> backgroundView_;
    int indexMinimumRows_ = 0;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    bool loaded_ = false;
    bool reloading_ = false;
    qreal laidOutWidth_ = -1;

    TableGeometry geometry_;
    std::map<IndexPath, QPointer<TableViewCell>> visible_;
    QHash<QString, QList<QPointer<TableViewCell>>> reusePool_;
    std::map<int, QPointer<View>> headers_;
    std::map<int, QPointer<View>> footers_;
    QList<QPointer<SectionHeaderView>> headerPool_;
    std::map<int, QPointer<View>> delegateHeaders_;
    std::map<int, QPointer<View>> delegateFooters_;
    QList<QPointer<View>> adoptedHeaders_;
    TableIndexView* indexView_ = nullptr;
    QStringList indexTitles_;

    IndexPath selected_;
    IndexPath touchPath_;
    bool touchSwallowed_ = false;
    QPointer<TableViewCell> confirmingCell_;

    TableUpdate pending_;
    RowAnimation pendingAnimation_ = RowAnimation::Fade;
    int updateDepth_ = 0;

    QPointer<TableViewCell> reorderCell_;
    IndexPath reorderFrom_;
    IndexPath reorderTarget_;
    qreal grabOffset_ = 0;
    Point lastReorderInWindow_;
};
