/*
 * Builds a table on demand, feeds it as data source and delegate, and shows it as the screen's
 * view. The loader stores it through the setter, and the other methods reach it through the
 * accessor. The shared pointer is weak, so it turns null if the table is destroyed.
 */
#include "TableViewController.h"

#include "Screen.h"

TableViewController::TableViewController(TableView::Style style, QObject* parent) : ViewController(parent), style_(style) {}

TableView* TableViewController::tableView()
{
    // Asked for its side effect: loadView() fills table_. An override that sets no table leaves it
    // null, so callers check.
    if (!table_)
        view();
    return table_.data();
}

void TableViewController::setTableView(TableView* tableView)
{
    table_ = tableView;
    // Null only forgets the table; the screen keeps its current view.
    if (tableView)
        setView(tableView);
}

void TableViewController::loadView()
{
    auto* table = new TableView(Screen::applicationFrame(), style_);
    table->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    setTableView(table);
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    TableView* table = tableView();
    if (!table)
        return;
    if (!shownOnce_) {
        shownOnce_ = true;
        // Only the first appearance reloads; later ones keep the loaded rows and at most drop the
        // selection.
        table->reloadData();
    } else if (clearsSelection_ && table->indexPathForSelectedRow().isValid()) {
        table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), animated);
    }
}

void TableViewController::setEditing(bool editing, bool animated)
{
    ViewController::setEditing(editing, animated);
    if (TableView* table = tableView())
        table->setEditing(editing, animated);
}
