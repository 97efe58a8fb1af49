// TextField: one line of editable text with a placeholder, a clear button,
// secure entry, the keyboard kind and Return key as input hints, and the
// delegate's say over beginning, changing, returning and ending. Editing
// starts when it becomes first responder; the keyboard notifications go out
// then, and a field with its own input view slides that in instead.
#pragma once

#include "Control.h"
#include "Font.h"
#include "KeptView.h"
#include "Label.h"
#include "TextFieldDelegate.h"
#include "Weak.h"

class Button;
class QLineEdit;

class TextField : public Control {
    Q_OBJECT
public:
    enum class BorderStyle { None, Line, Bezel, RoundedRect };
    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
    enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress };
    enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
    enum class Autocorrection { Default, No, Yes };
    enum class Autocapitalization { None, Words, Sentences, AllCharacters };
    // The look of an on-screen keyboard; a hint only where the keyboard is the machine's own.
    enum class KeyboardAppearance { Default, Alert };

    explicit TextField(const Rect& frame = Rect());
    ~TextField() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& placeholder);
    Font font() const { return font_; }
    void setFont(const Font& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    Label::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(Label::TextAlignment alignment);
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle style);
    ViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(ViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBegin_ = clears; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
    Autocorrection autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(Autocorrection type);
    Autocapitalization autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(Autocapitalization type);
    KeyboardAppearance keyboardAppearance() const { return appearance_; }
    void setKeyboardAppearance(KeyboardAppearance appearance) { appearance_ = appearance; }
    bool enablesReturnKeyAutomatically() const { return returnAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool on) { returnAutomatically_ = on; }
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool shrink) { shrink_ = shrink; }
    qreal minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(qreal size) { minimumFontSize_ = size; }
    // Shown in place of the keyboard while editing; kept by the field when it has no owner.
    View* inputView() const { return inputView_.get(); }
    void setInputView(View* view);

    TextFieldDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextFieldDelegate* delegate) { delegate_.reset(delegate); }

    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The user's own actions, as the keyboard would send them.
    void pressReturn();
    bool pressClear();
    Button* clearButton() const { return clearButton_; }
    QLineEdit* editor() const { return editor_; }
    bool isClearButtonShown() const;

    QString accessibilityValue() const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void setEnabled(bool enabled) override;

private:
    void applyInputHints();
    void refreshClearButton();
    void applyFont();
    void postKeyboard(const QString& name, bool showing);

    QLineEdit* editor_ = nullptr;
    Button* clearButton_ = nullptr;
    QString placeholder_;
    Font font_ = Font::systemFontOfSize(17);
    QColor textColor_ = QColor(0, 0, 0);
    Label::TextAlignment alignment_ = Label::TextAlignment::Left;
    BorderStyle border_ = BorderStyle::None;
    ViewMode clearMode_ = ViewMode::Never;
    bool clearsOnBegin_ = false;
    bool secure_ = false;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    Autocorrection autocorrection_ = Autocorrection::Default;
    Autocapitalization autocapitalization_ = Autocapitalization::Sentences;
    KeyboardAppearance appearance_ = KeyboardAppearance::Default;
    bool returnAutomatically_ = false;
    bool shrink_ = false;
    qreal minimumFontSize_ = 0;
    KeptView inputView_;
    Weak<TextFieldDelegate> delegate_;
    bool editing_ = false;
};
