/*
 * Feeds one wheel from either a list or a map; the constructor fills one and leaves the other
 * null, and a non-null list is asked first wherever both are considered. Construction also builds
 * the panel and slides it in, so the choices have to be set before place() runs. Rows are
 * positions in the list or in the map's entries.
 */
#include "ZVOptionsPicker.h"

#include "AppScreenDelegate.h"
#include "DictionaryZorvo.h"

ZVOptionsPicker::ZVOptionsPicker(const List& titles, QObject* parent) : ZVPicker(parent), array_(titles) { place(); }

ZVOptionsPicker::ZVOptionsPicker(const Dict& titlesByValue, QObject* parent) : ZVPicker(parent), dict_(titlesByValue)
{
    place();
}

ZVOptionsPicker::~ZVOptionsPicker()
{
    // The wheel belongs to the view tree, so it may be gone already; if not, it must stop asking
    // an object that is being destroyed.
    if (picker_) {
        picker_->setDataSource(nullptr);
        picker_->setDelegate(nullptr);
    }
}

void ZVOptionsPicker::place()
{
    view();
    slideInOver(AppScreenDelegate::shared().shellView());
}

View* ZVOptionsPicker::makePickerContent(qreal width)
{
    picker_ = new PickerView(Rect(0, 0, width, PickerView::kHeight));
    picker_->setDataSource(this);
    picker_->setDelegate(this);
    return picker_;
}

PickerView* ZVOptionsPicker::picker()
{
    view();
    return picker_.data();
}

int ZVOptionsPicker::pickerViewNumberOfRowsInComponent(PickerView*, int component)
{
    if (component != 0)
        return 0;
    return !array_.isNull() ? array_.size() : (!dict_.isNull() ? dict_.size() : 0);
}

QString ZVOptionsPicker::titleAt(int row) const
{
    if (!array_.isNull())
        return textForm(array_.at(row));
    if (!dict_.isNull() && row >= 0 && row < dict_.size())
        return textForm(dict_.entries()[size_t(row)].second);
    return QString();
}

QString ZVOptionsPicker::pickerViewTitleForRow(PickerView*, int row, int) { return titleAt(row); }

// Without a wheel the row is -1, which value() turns into a null value.
int ZVOptionsPicker::row() const { return picker_ ? picker_->selectedRowInComponent(0) : -1; }

Value ZVOptionsPicker::value() const
{
    const int r = row();
    if (r < 0)
        return Value();
    if (!array_.isNull())
        return array_.at(r);
    if (!dict_.isNull() && r < dict_.size())
        return Value(dict_.entries()[size_t(r)].first);
    return Value();
}

// Matches titles, not map keys: with a map of a to One and b to Two, setting Two selects row 1,
// and value() then gives b. Of equal titles the first row wins.
void ZVOptionsPicker::setValue(const Value& value, bool animated)
{
    if (value.isNull() || !picker())
        return;
    const int rows = pickerViewNumberOfRowsInComponent(picker_, 0);
    for (int r = 0; r < rows; ++r) {
        const Value title = !array_.isNull() ? array_.at(r) : dict_.entries()[size_t(r)].second;
        if (title == value) {
            picker_->selectRow(r, 0, animated);
            return;
        }
    }
}

void ZVOptionsPicker::didRotateFromInterfaceOrientation(Orientation from)
{
    ZVPicker::didRotateFromInterfaceOrientation(from);
    View* shell = AppScreenDelegate::shared().shellView();
    if (!shell)
        return;
    // The height stays as it is; only the width and the position follow the shell.
    Rect frame = view()->frame();
    frame.setWidth(shell->bounds().width());
    frame.moveBottom(shell->bounds().height());
    view()->setFrame(frame);
}
