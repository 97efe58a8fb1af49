/*
 * Draws the shell's entries as table rows and hands a chosen row back to the shell. It keeps no
 * list of its own: row count, images and titles are read from the shell when the table asks, so
 * the shell must reload the table after changing its entries.
 */
#include "ZVUISplitMenuMenuController.h"

#include "Color.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "TabBarItem.h"
#include "ZVUINoTabBarController.h"

QColor ZVUISplitMenuMenuController::menuColor() { return Color::rgb255(229, 238, 248); }

ZVUISplitMenuMenuController::ZVUISplitMenuMenuController(ZVUINoTabBarController* shell, QObject* parent)
    : TableViewController(TableView::Style::Plain, parent), shell_(shell)
{
    // The marked row shows which entry is open, so it must stay marked when the menu appears
    // again.
    setClearsSelectionOnViewWillAppear(false);
}

void ZVUISplitMenuMenuController::loadView()
{
    // The base class makes the table that the lines below set up.
    TableViewController::loadView();
    TableView* table = tableView();
    table->setBackgroundColor(menuColor());
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setRowHeight(kRowHeight);
}

// The shell is held weakly; once it is gone the menu has no rows.
int ZVUISplitMenuMenuController::entryCount() const { return shell_ ? int(shell_->viewControllers().size()) : 0; }

void ZVUISplitMenuMenuController::setSelectionForRow(int row)
{
    if (row < 0 || row >= entryCount())
        return;
    TableView* table = tableView();
    const IndexPath path(0, row);
    // The table gives no cell for a row that is off screen, which is the sign that scrolling is
    // needed.
    const bool inView = table->cellForRowAtIndexPath(path) != nullptr;
    table->selectRowAtIndexPath(path, true, inView ? TableView::ScrollPosition::None : TableView::ScrollPosition::Middle);
}

void ZVUISplitMenuMenuController::willRotateToInterfaceOrientation(Orientation orientation, double duration)
{
    tableView()->reloadData();
    TableViewController::willRotateToInterfaceOrientation(orientation, duration);
}

int ZVUISplitMenuMenuController::tableViewNumberOfRowsInSection(TableView*, int) { return entryCount(); }

TableViewCell* ZVUISplitMenuMenuController::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Default, kCellIdentifier);
    cell->setBackgroundColor(menuColor());
    const QList<ViewController*> entries = shell_ ? shell_->viewControllers() : QList<ViewController*>();
    // A row past the end of the list gives null and leads to an empty cell.
    ViewController* entry = entries.value(indexPath.row());
    TabBarItem* item = entry ? entry->tabBarItem() : nullptr;
    // Image and text are set even when there is no item, because a reused cell still carries those
    // of its former row.
    cell->imageView()->setImage(item ? item->image() : Image());
    cell->textLabel()->setText(item ? item->title() : QString());
    cell->textLabel()->setFont(Font::boldSystemFontOfSize(17));
    return cell;
}

void ZVUISplitMenuMenuController::tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Passing true marks this as the user's choice: the delegate is told of a new entry, and a
    // repeated choice pops that entry to its first screen.
    if (shell_)
        shell_->setSelectedIndex(indexPath.row(), true);
}
