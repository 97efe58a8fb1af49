// TimeInputField: what the base table screen asks of the time-entry field
// (ZVTimeInput), a text field whose picker slides in like a keyboard. The
// field posts the keyboard notifications with itself as object.
#pragma once

class TimeInputField {
public:
    virtual ~TimeInputField() = default;
    // Whether its picker is the time picker (taller than the other pickers).
    virtual bool isTimePicker() const = 0;
};
