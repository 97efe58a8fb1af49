// TableViewController: a screen whose view is a table it feeds and hears
// from; loads its rows when first shown and clears the selection on return.
#pragma once

#include "TableView.h"
#include "ViewController.h"

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit TableViewController(TableView::Style style = TableView::Style::Plain, QObject* parent = nullptr);

    TableView* tableView();
    // The table becomes the screen's view as well.
    void setTableView(TableView* tableView);
    TableView::Style tableStyle() const { return style_; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated = false) override;

    int tableViewNumberOfRowsInSection(TableView*, int) override { return 0; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView*, const IndexPath&) override { return nullptr; }

private:
    TableView::Style style_;
    QPointer<TableView> table_;
    bool clearsSelection_ = true;
    bool shownOnce_ = false;
};
