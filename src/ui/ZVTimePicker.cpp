/*
 * Puts a date wheel into the picker panel, in the system's time zone, and slides it in on
 * construction.
 */
#include "ZVTimePicker.h"

#include "DatePicker.h"

#include <QTimeZone>

ZVTimePicker::ZVTimePicker(const QDateTime& date, int, QObject* parent) : ZVPicker(parent), initial_(date)
{
    // Builds the wheel through this class's makePickerContent, which needs initial_ already set.
    view();
    slideIn();
}

View* ZVTimePicker::makePickerContent(qreal width)
{
    picker_ = new DatePicker(Rect(0, 0, width, PickerView::kHeight));
    picker_->setTimeZone(QTimeZone::systemTimeZone());
    picker_->setDate(initial_, false);
    return picker_;
}

DatePicker* ZVTimePicker::picker()
{
    view();
    return picker_.data();
}

// Does not load the view: without a wheel the initial date is the answer.
QDateTime ZVTimePicker::date() const { return picker_ ? picker_->date() : initial_; }

void ZVTimePicker::setDate(const QDateTime& date)
{
    if (DatePicker* wheel = picker()) {
        wheel->setDate(date, true);
        wheel->setNeedsLayout();
    }
}
