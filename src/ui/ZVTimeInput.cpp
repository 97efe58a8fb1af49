/*
 * Joins a text field to a time picker it creates at once and keeps by a guarded pointer. Taking
 * focus copies the text into the picker, and Done copies the picker's time back.
 */
#include "ZVTimeInput.h"

#include "DatePicker.h"
#include "ZVTimeFormatter.h"
#include "ZVTimePicker.h"

#include <QDateTime>

ZVTimeInput::ZVTimeInput(const Rect& frame) : TextField(frame), picker_(new ZVTimePicker(QDateTime::currentDateTime(), 0))
{
    picker_->setDelegate(this);
    if (DatePicker* wheel = picker_->picker())
        wheel->setMinuteInterval(kMinuteInterval);
}

ZVTimeInput::~ZVTimeInput()
{
    if (picker_) {
        // Detached first, so that dismissMe cannot call back into a field being destroyed.
        picker_->setDelegate(nullptr);
        picker_->dismissMe();
    }
}

bool ZVTimeInput::becomeFirstResponder()
{
    if (!isTimePicker_ || !picker_) {
        setInputView(nullptr);
        return TextField::becomeFirstResponder();
    }
    picker_->setDate(ZVTimeFormatter::dateFromString(text()));
    setInputView(picker_->view());
    return TextField::becomeFirstResponder();
}

bool ZVTimeInput::ZVPickerShouldReturn(ZVPicker*)
{
    if (!picker_)
        return false;
    const QString before = text();
    // The new text is set before the delegate is asked, so it sees that text; a refusal restores
    // the old one.
    setText(ZVTimeFormatter::stringFromDate(picker_->date()));
    if (TextFieldDelegate* d = delegate(); d && !d->textFieldShouldReturn(this)) {
        setText(before);
        return false;
    }
    return true;
}
