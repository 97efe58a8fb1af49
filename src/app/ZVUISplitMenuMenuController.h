// ZVUISplitMenuMenuController: the menu column of the side-menu shell: one
// row per entry (its tab image and title); choosing a row selects the entry.
#pragma once

#include "TableViewController.h"

#include <QPointer>

class ZVUINoTabBarController;

class ZVUISplitMenuMenuController : public TableViewController {
    Q_OBJECT
public:
    static inline const QString kCellIdentifier = QStringLiteral("SplitMenuCell");
    static constexpr qreal kRowHeight = 40;
    static QColor menuColor();  // red 229, green 238, blue 248 of 255

    // initFor: the menu of that shell.
    explicit ZVUISplitMenuMenuController(ZVUINoTabBarController* shell, QObject* parent = nullptr);

    ZVUINoTabBarController* delegate() const { return shell_.data(); }

    // Selects the row, animated, scrolling it to the middle only when it is
    // out of view; nothing for a row that is not an entry.
    void setSelectionForRow(int row);

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    void willRotateToInterfaceOrientation(Orientation orientation, double duration) override;

    int tableViewNumberOfRowsInSection(TableView* table, int section) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;

private:
    int entryCount() const;
    QPointer<ZVUINoTabBarController> shell_;
};
