// TableViewDelegate: what a table tells and asks its delegate; every
// operation is optional and answers as the platform does when not given.
#pragma once

#include "IndexPath.h"
#include "ScrollViewDelegate.h"
#include "TableViewCell.h"

#include <QString>

class TableView;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights: a negative answer means the table's own (rowHeight, header and footer heights).
    virtual qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath&) { return -1; }
    virtual qreal tableViewHeightForHeaderInSection(TableView*, int /*section*/) { return -1; }
    virtual qreal tableViewHeightForFooterInSection(TableView*, int /*section*/) { return -1; }
    // A view the table keeps for the header or footer (it owns a view without owner).
    virtual View* tableViewViewForHeaderInSection(TableView*, int /*section*/) { return nullptr; }
    virtual View* tableViewViewForFooterInSection(TableView*, int /*section*/) { return nullptr; }
    virtual void tableViewWillDisplayCell(TableView*, TableViewCell*, const IndexPath&) {}

    // Selection: an invalid path from the will-operations stops it.
    virtual IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) { return indexPath; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual IndexPath tableViewWillDeselectRowAtIndexPath(TableView*, const IndexPath& indexPath) { return indexPath; }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath&) {}

    // Editing.
    virtual TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&)
    {
        return TableViewCell::EditingStyle::Delete;
    }
    virtual QString tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&)
    {
        return QStringLiteral("Delete");
    }
    virtual bool tableViewShouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) { return true; }
    // A level above 0 is given to the row's cell; 0 leaves the cell's own level.
    virtual int tableViewIndentationLevelForRowAtIndexPath(TableView*, const IndexPath&) { return 0; }
    // Where a dragged row may go: the proposal, or a place of the delegate's choosing.
    virtual IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(TableView*, const IndexPath& /*from*/,
                                                                        const IndexPath& proposed)
    {
        return proposed;
    }
};
