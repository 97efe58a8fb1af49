// TextFieldDelegate: what a text field asks and tells its delegate while it is edited; every operation is optional.
#pragma once

#include <QString>

class TextField;

// A stretch of characters: where it starts and how many.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual void textFieldDidBeginEditing(TextField*) {}
    virtual bool textFieldShouldEndEditing(TextField*) { return true; }
    virtual void textFieldDidEndEditing(TextField*) {}
    // Whether the characters in the range may be replaced by the text the user typed or pasted.
    virtual bool textField(TextField*, const TextRange& /*range*/, const QString& /*replacement*/) { return true; }
    virtual bool textFieldShouldClear(TextField*) { return true; }
    virtual bool textFieldShouldReturn(TextField*) { return true; }
};
