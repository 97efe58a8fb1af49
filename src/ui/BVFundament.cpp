/*
 * Gives table screens their common behaviour: the table itself, tracking of the edited text field,
 * resizing for the keyboard and one stored action for action sheets. Fields in the rows report to
 * textFieldDidBeginEditing, which sets currentEdit_; hitNotification and willSwipe, called by the
 * table, consult it, and endCurrentEdit clears it. Keyboard observers are added in viewWillAppear
 * and removed in viewWillDisappear or the destructor, with hasNotifiers_ recording which state
 * holds.
 */
#include "BVFundament.h"

#include "Animation.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "Keyboard.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "TableViewControllerZorvo.h"
#include "TextField.h"
#include "TimeInputField.h"
#include "ZVPlumexButton.h"

QColor BVFundament::backgroundColor() { return Color::rgb255(243, 247, 252); }

BVFundament::BVFundament(TableView::Style style, QObject* parent) : TableViewController(style, parent) {}

BVFundament::BVFundament(const QString&, const Value&, QObject* parent) : BVFundament(TableView::Style::Plain, parent) {}

BVFundament::~BVFundament()
{
    // The observers capture this, and the table holds this screen as delegate and data source, so
    // both links are cut before the object goes. A view that was never loaded is left alone.
    removeKeyboardObservers();
    if (isViewLoaded()) {
        if (TableView* table = tableView()) {
            table->setDelegate(nullptr);
            table->setDataSource(nullptr);
        }
    }
}

void BVFundament::loadView()
{
    auto* table = new BVTableView(Rect(), TableView::Style::Grouped);
    table->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    // BVTableView finds its optional callbacks by casting this delegate. This class offers hit
    // notification, the swipe veto and Now Playing; a subclass that wants direct play or going
    // back must also implement BVDirectPlay or BVBackOut.
    table->setDelegate(this);
    table->setDataSource(this);
    table->setBackgroundColor(backgroundColor());
    table->setOpaque(true);
    setTableView(table);
    table->setEditing(true);
}

void BVFundament::createRightBarButton()
{
    std::unique_ptr<ZVPlumexButton> button = ZVPlumexButton::createButton();
    button->addTarget(Action(this, &BVFundament::showNowPlaying), Control::TouchUpInside);
    Rect frame = button->frame();
    // The button is placed by its right edge: one 40 wide gets its left edge at 55 and so ends at
    // 95.
    frame.moveLeft(kNowPlayingButtonRight - frame.width());
    button->setFrame(frame);
    navigationItem()->setRightBarButtonItem(new BarButtonItem(button.release()), false);
}

void BVFundament::showNowPlaying(QObject*) { TableViewControllerZorvo::showNowPlaying(this); }

void BVFundament::setActionSelector(SheetAction action, const QVariant& parameter)
{
    actionSelector_ = std::move(action);
    actionParameter_ = parameter;
}

void BVFundament::textFieldDidBeginEditing(TextField* field) { currentEdit_ = field; }

void BVFundament::textFieldDidEndEditing(TextField*) {}

bool BVFundament::textFieldShouldReturn(TextField* field)
{
    // The row is found from the field's enclosing cell, then selected through the same method a
    // tap uses. A field outside a cell, or a cell without a valid path, selects nothing.
    TableViewCell* cell = TableViewControllerZorvo::cellForSubview(field);
    if (!cell)
        return false;
    TableView* table = tableView();
    const IndexPath path = table ? table->indexPathForCell(cell) : IndexPath();
    if (path.isValid())
        tableViewDidSelectRowAtIndexPath(table, path);
    return false;
}

void BVFundament::hitNotification(const TouchSet& touches, const Event& event)
{
    TextField* field = currentEdit_.data();
    Touch* touch = touches.anyObject();
    if (!field || !touch)
        return;
    // The touch is converted to the field's own coordinates first. A hit on the field or on a view
    // inside it, such as a button, keeps the edit going; anything else ends it.
    View* hit = field->hitTest(touch->locationInView(field), &event);
    if (hit && (hit == field || hit->isDescendantOfView(field)))
        return;
    endCurrentEdit();
}

bool BVFundament::willSwipe(int, const Event&) { return !currentEdit_; }

void BVFundament::actionSheetClickedButtonAtIndex(ActionSheet*, int buttonIndex)
{
    // Only button 0 confirms; other buttons leave the action and its parameter in place.
    if (buttonIndex != 0 || !actionSelector_)
        return;
    // Parameter and action are copied out before the call, so the action can itself call
    // setActionSelector: the new parameter is not wiped afterwards, and the running function is
    // not destroyed under itself. Only the parameter is cleared; the action stays set.
    const QVariant parameter = actionParameter_;
    actionParameter_ = QVariant();
    const SheetAction action = actionSelector_;
    action(parameter);
}

TextField* BVFundament::timeInputInTable(const Notification& notification)
{
    // The observers name no particular sender, so the field is checked here: it must be a time
    // input and lie inside this screen's loaded table.
    auto* field = qobject_cast<TextField*>(notification.object);
    if (!field || !dynamic_cast<TimeInputField*>(field))
        return nullptr;
    TableView* table = isViewLoaded() ? tableView() : nullptr;
    return table && field->isDescendantOfView(table) ? field : nullptr;
}

void BVFundament::keyboardWillShow(const Notification& notification)
{
    if (TextField* field = timeInputInTable(notification))
        setViewMovedUp(true, kKeyboardShift, field);
}

void BVFundament::keyboardWillHide(const Notification& notification)
{
    if (TextField* field = timeInputInTable(notification))
        setViewMovedUp(false, kKeyboardShift, field);
}

void BVFundament::setViewMovedUp(bool up, qreal height, TextField* field)
{
    View* screen = view();
    Animation::begin();
    Animation::setDuration(kMoveDuration);
    Rect frame = screen->frame();
    // The change is relative to the current height: with 210, a view 480 high shrinks to 270, and
    // the matching call with up false brings it back to 480.
    frame.setHeight(up ? frame.height() - height : frame.height() + height);
    screen->setFrame(frame);
    TableView* table = tableView();
    if (field && table) {
        Rect visible = field->convertRectToView(field->bounds(), table);
        // The margin keeps the field off the edge: one spanning 100 to 130 asks for 95 to 135 to
        // be visible.
        visible.adjust(0, -kFieldMargin, 0, kFieldMargin);
        table->scrollRectToVisible(visible, true);
    }
    Animation::commit();
}

void BVFundament::setViewMovedDown(View* view, bool state, qreal height)
{
    if (!view)
        return;
    Animation::begin();
    Animation::setDuration(kMoveDuration);
    Rect frame = view->frame();
    // The flag works the other way round from setViewMovedUp: true grows the view. Any view can be
    // passed, and nothing is scrolled.
    frame.setHeight(state ? frame.height() + height : frame.height() - height);
    view->setFrame(frame);
    Animation::commit();
}

qreal BVFundament::getKeyboardHeight(View* view) const
{
    // Only a time input showing its time picker gets 210; other views, and null, get 165.
    auto* time = dynamic_cast<TimeInputField*>(view);
    return time && time->isTimePicker() ? kKeyboardShift : kPickerShift;
}

void BVFundament::endCurrentEdit()
{
    // The field resigns while the pointer is still set. A field destroyed in the meantime reads as
    // null here, since currentEdit_ is a QPointer.
    if (TextField* field = currentEdit_.data())
        field->resignFirstResponder();
    currentEdit_.clear();
}

void BVFundament::removeKeyboardObservers()
{
    // Makes repeated calls harmless, as when the destructor follows viewWillDisappear.
    if (!hasNotifiers_)
        return;
    NotificationCenter::defaultCenter().removeObserver(this, Keyboard::kWillShow);
    NotificationCenter::defaultCenter().removeObserver(this, Keyboard::kWillHide);
    hasNotifiers_ = false;
}

void BVFundament::viewWillAppear(bool animated)
{
    endCurrentEdit();
    // Without this guard, a second appearance in a row would register again and the view would be
    // resized once per observer.
    if (!hasNotifiers_) {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        center.addObserver(this, Keyboard::kWillShow, nullptr, [this](const Notification& n) { keyboardWillShow(n); });
        center.addObserver(this, Keyboard::kWillHide, nullptr, [this](const Notification& n) { keyboardWillHide(n); });
        hasNotifiers_ = true;
    }
    TableViewController::viewWillAppear(animated);
}

void BVFundament::viewWillDisappear(bool animated)
{
    removeKeyboardObservers();
    endCurrentEdit();
    TableViewController::viewWillDisappear(animated);
}
