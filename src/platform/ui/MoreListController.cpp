/*
 * Lists the tab controllers that come after the bar's direct tabs, one row each, and opens the
 * chosen one. The rows are not a stored copy: entries() reads them from the owner each time, so a
 * row number refers to the owner's current order, and a change there needs reload() to show.
 */
#include "MoreListController.h"

#include "BarButtonItem.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationItem.h"
#include "TabBarController.h"
#include "TabBarItem.h"

MoreListController::MoreListController(TabBarController* owner) : TableViewController(TableView::Style::Plain, owner), owner_(owner)
{
    setTitle(QStringLiteral("More"));
    navigationItem()->setRightBarButtonItem(new BarButtonItem(
        BarButtonItem::SystemItem::Edit, Action(this, QStringLiteral("customize"), [this](QObject*, const Event*) {
            if (owner_)
                owner_->beginCustomizingTabBar();
        })));
}

void MoreListController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    tableView()->setRowHeight(44);
}

QList<ViewController*> MoreListController::entries() const
{
    // Without an owner or a More tab there are no rows. Otherwise row 0 is the controller at
    // kMoreIndex.
    if (!owner_ || !owner_->hasMoreTab())
        return {};
    return owner_->viewControllers().mid(TabBarController::kMoreIndex);
}

void MoreListController::reload()
{
    if (isViewLoaded())
        tableView()->reloadData();
}

int MoreListController::tableViewNumberOfRowsInSection(TableView*, int) { return int(entries().size()); }

TableViewCell* MoreListController::tableViewCellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const QString id = QStringLiteral("MoreCell");
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(id);
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Default, id);
    const QList<ViewController*> list = entries();
    ViewController* vc = list.value(indexPath.row());
    // value() gives null for a row past the end, as when the owner's list has shrunk since the
    // table counted it; a cell is still returned.
    if (!vc)
        return cell;
    TabBarItem* item = vc->tabBarItem();
    cell->textLabel()->setText(item->title());
    cell->imageView()->setImage(item->image());
    cell->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void MoreListController::tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // Adds back the offset that entries() cut off, since the owner expects an index into its full
    // list.
    if (owner_)
        owner_->showInMore(TabBarController::kMoreIndex + indexPath.row(), true);
}
