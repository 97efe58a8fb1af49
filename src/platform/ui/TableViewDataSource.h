// TableViewDataSource: what a table asks about its rows. The two operations
// for rows and cells must be given; the rest have the platform's answers.
#pragma once

#include "IndexPath.h"
#include "TableViewCell.h"

#include <QString>
#include <QStringList>

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int tableViewNumberOfRowsInSection(TableView* tableView, int section) = 0;
    // Usually a cell dequeued by identifier and configured; none shows an empty row (and logs).
    virtual TableViewCell* tableViewCellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;

    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual QString tableViewTitleForHeaderInSection(TableView*, int /*section*/) { return QString(); }
    virtual QString tableViewTitleForFooterInSection(TableView*, int /*section*/) { return QString(); }
    virtual bool tableViewCanEditRowAtIndexPath(TableView*, const IndexPath&) { return true; }
    // Rows show the reorder grip only when this answers yes (and the cell shows it).
    virtual bool tableViewCanMoveRowAtIndexPath(TableView*, const IndexPath&) { return false; }
    // The titles of the section index strip; none: no strip.
    virtual QStringList sectionIndexTitlesForTableView(TableView*) { return {}; }
    // The section a title of the strip jumps to; a negative answer goes nowhere.
    virtual int tableViewSectionForSectionIndexTitle(TableView*, const QString& /*title*/, int index) { return index; }
    // A delete or insert control was confirmed.
    virtual void tableViewCommitEditingStyle(TableView*, TableViewCell::EditingStyle, const IndexPath&) {}
    // A row was dragged to a new place; the table shows it there already.
    virtual void tableViewMoveRowAtIndexPath(TableView*, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};
