// ZVTimeInput: a text field whose value is a time of day entered with the
// time picker in place of the keyboard (while isTimePicker is set; else it is
// a plain text field with the normal keyboard). Its text is the locale's
// short time.
#pragma once

#include "TextField.h"
#include "TimeInputField.h"
#include "ZVPicker.h"
#include "ZVTimePicker.h"

#include <QPointer>


class ZVTimeInput : public TextField, public TimeInputField, public ZVPickerDelegate {
    Q_OBJECT
public:
    static constexpr int kMinuteInterval = 5;

    explicit ZVTimeInput(const Rect& frame = Rect());
    ~ZVTimeInput() override;

    bool isTimePicker() const override { return isTimePicker_; }
    void setIsTimePicker(bool on) { isTimePicker_ = on; }
    ZVTimePicker* picker() const { return picker_.data(); }

    bool becomeFirstResponder() override;

    // Done in the picker: the picker's time becomes the text unless the delegate refuses the return.
    bool ZVPickerShouldReturn(ZVPicker* picker) override;
    bool isAccessibilityElement() const override { return true; }

private:
    bool isTimePicker_ = false;
    QPointer<ZVTimePicker> picker_;
};
