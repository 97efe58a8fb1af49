// The table view's selection, by code and by touch, and its editing mode with delete confirmation and accessories.
#include "TableView.h"

#include "Button.h"

// ---- selection ------------------------------------------------------------

bool TableView::isSelectable(const IndexPath& path) const
{
    // Editing has a permission of its own, so a table may allow selection in one mode and refuse
    // it in the other.
    return path.isValid() && (editing_ ? allowsSelectionDuringEditing_ : allowsSelection_);
}

// Selection by code: the delegate is not told, unlike in selectByUser. A path outside the table
// clears the selection.
void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, ScrollPosition position)
{
    // The geometry has to be loaded before it can say whether the path exists.
    ensureLoaded();
    if (selected_.isValid() && selected_ != indexPath) {
        if (TableViewCell* c = cellForRowAtIndexPath(selected_))
            c->setSelected(false, animated);
    }
    if (!geometry_.contains(indexPath)) {
        selected_ = IndexPath();
        return;
    }
    selected_ = indexPath;
    // A row without a cell is marked later, when obtainCell compares its path with selected_.
    if (TableViewCell* c = cellForRowAtIndexPath(indexPath))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (selected_ == indexPath)
        selected_ = IndexPath();
    // The cell is unmarked even when selected_ names another row.
    if (TableViewCell* c = cellForRowAtIndexPath(indexPath))
        c->setSelected(false, animated);
}

// Selection by touch, with the delegate asked before and told after. It may answer with another
// row, so path is the row touched and target the one selected. Touching the selected row again
// skips the deselection but still tells the delegate.
void TableView::selectByUser(const IndexPath& path)
{
    QPointer<TableView> self = this;
    const IndexPath target = delegate_ ? delegate_->tableViewWillSelectRowAtIndexPath(this, path) : path;
    // Delegate calls may destroy the table, so the guard is tested before members are used again.
    if (!self)
        return;
    // The highlight belongs to the touched row and goes even if the delegate refuses or redirects
    // the selection.
    if (TableViewCell* c = cellForRowAtIndexPath(path))
        c->setHighlighted(false);
    if (!target.isValid() || !geometry_.contains(target))
        return;
    if (selected_.isValid() && selected_ != target) {
        const IndexPath old = selected_;
        const IndexPath deselect = delegate_ ? delegate_->tableViewWillDeselectRowAtIndexPath(this, old) : old;
        if (!self)
            return;
        if (deselect.isValid()) {
            deselectRowAtIndexPath(deselect, false);
            if (delegate_)
                delegate_->tableViewDidDeselectRowAtIndexPath(this, deselect);
            if (!self)
                return;
        }
    }
    selected_ = target;
    if (TableViewCell* c = cellForRowAtIndexPath(target))
        c->setSelected(true, false);
    // Nothing follows this call, so the guard need not be tested again.
    if (delegate_)
        delegate_->tableViewDidSelectRowAtIndexPath(this, target);
}

// Remembers the touched row and highlights it. The selection itself waits for touchesEnded, so a
// touch that slides away or is cancelled selects nothing.
void TableView::touchesBegan(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    touchPath_ = IndexPath();
    touchSwallowed_ = false;
    if (!t)
        return;
    // A touch anywhere else first puts away a shown delete button.
    if (confirmingCell_) {
        hideDeleteConfirmation();
        // This touch did its work by hiding the button and must not select a row as well.
        touchSwallowed_ = true;
        return;
    }
    const IndexPath p = indexPathForRowAtPoint(t->locationInView(this));
    if (!isSelectable(p))
        return;
    touchPath_ = p;
    if (TableViewCell* c = cellForRowAtIndexPath(p))
        c->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    if (!t || !touchPath_.isValid())
        return;
    if (indexPathForRowAtPoint(t->locationInView(this)) != touchPath_) {
        if (TableViewCell* c = cellForRowAtIndexPath(touchPath_))
            c->setHighlighted(false);
        // With the path forgotten, sliding back onto the row does not take the touch up again.
        touchPath_ = IndexPath();
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    const IndexPath p = touchPath_;
    // The touch is over before selectByUser calls the delegate, so no stale path remains whatever
    // the delegate does.
    touchPath_ = IndexPath();
    if (!t || !p.isValid() || touchSwallowed_)
        return;
    // The finger may lift elsewhere without a move having been reported.
    if (indexPathForRowAtPoint(t->locationInView(this)) != p) {
        if (TableViewCell* c = cellForRowAtIndexPath(p))
            c->setHighlighted(false);
        return;
    }
    selectByUser(p);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    if (touchPath_.isValid()) {
        if (TableViewCell* c = cellForRowAtIndexPath(touchPath_))
            c->setHighlighted(false);
    }
    touchPath_ = IndexPath();
}

// ---- editing --------------------------------------------------------------

void TableView::setEditing(bool editing, bool animated)
{
    if (editing_ == editing)
        return;
    // A shown delete button and a running drag belong to the old mode, so both end before the flag
    // changes; a drag ended here moves no row.
    hideDeleteConfirmation();
    if (reorderCell_)
        endReorder(true);
    editing_ = editing;
    if (!loaded_)
        return;
    // Cells obtained later take up the mode through obtainCell.
    for (const auto& [path, cell] : visible_) {
        if (cell)
            configureForTable(cell, path, animated);
    }
}

void TableView::hideDeleteConfirmation()
{
    if (confirmingCell_)
        confirmingCell_->showDeleteConfirmation(false);
    confirmingCell_.clear();
}

// Insert is carried out at once, while Delete first shows a button and waits for deleteConfirmed.
// One cell at a time shows that button, remembered in confirmingCell_.
void TableView::editingControlTapped(TableViewCell* cell)
{
    const IndexPath p = indexPathForCell(cell);
    if (!p.isValid())
        return;
    if (cell->editingStyle() == TableViewCell::EditingStyle::Insert) {
        hideDeleteConfirmation();
        if (dataSource_)
            dataSource_->tableViewCommitEditingStyle(this, TableViewCell::EditingStyle::Insert, p);
        return;
    }
    if (cell->editingStyle() != TableViewCell::EditingStyle::Delete)
        return;
    // A second tap on the same control takes the button back.
    if (confirmingCell_ == cell) {
        hideDeleteConfirmation();
        return;
    }
    hideDeleteConfirmation();
    cell->showDeleteConfirmation(true);
    // The button is looked for after the confirmation is shown; without a delegate its title is
    // left as it is.
    if (delegate_ && cell->deleteConfirmationButton())
        cell->deleteConfirmationButton()->setTitle(delegate_->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, p),
                                                   Control::Normal);
    confirmingCell_ = cell;
}

void TableView::deleteConfirmed(TableViewCell* cell)
{
    // The path is looked up at the moment of confirming, so rows moved since the button appeared
    // do not lead to the wrong one.
    const IndexPath p = indexPathForCell(cell);
    hideDeleteConfirmation();
    // The data source comes last, as it may change the table's rows in answer.
    if (p.isValid() && dataSource_)
        dataSource_->tableViewCommitEditingStyle(this, TableViewCell::EditingStyle::Delete, p);
}

void TableView::accessoryTapped(TableViewCell* cell)
{
    const IndexPath p = indexPathForCell(cell);
    // A cell that no longer stands for a row is ignored.
    if (p.isValid() && delegate_)
        delegate_->tableViewAccessoryButtonTappedForRowWithIndexPath(this, p);
}
