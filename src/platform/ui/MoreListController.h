// MoreListController: the More list: one row per tab that does not fit in the bar.
#pragma once

#include "TableViewController.h"

class TabBarController;

class MoreListController : public TableViewController {
    Q_OBJECT
public:
    explicit MoreListController(TabBarController* owner);

    void reload();

    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

private:
    QList<ViewController*> entries() const;
    QPointer<TabBarController> owner_;
};
