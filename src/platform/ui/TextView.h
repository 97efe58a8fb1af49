// TextView: text of many lines that scrolls when it is longer than the view.
// An editable one is edited while it is first responder (a tap starts it);
// the keyboard notifications go out then, and its delegate has its say over
// beginning and ending.
#pragma once

#include "Font.h"
#include "Label.h"
#include "ScrollView.h"
#include "TextViewDelegate.h"
#include "Weak.h"

class QPlainTextEdit;

class TextView : public ScrollView {
    Q_OBJECT
public:
    explicit TextView(const Rect& frame = Rect());

    QString text() const;
    void setText(const QString& text);
    Font font() const;
    void setFont(const Font& font);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    Label::TextAlignment textAlignment() const;
    void setTextAlignment(Label::TextAlignment alignment);
    bool isEditable() const { return editor_ != nullptr; }
    void setEditable(bool editable);

    TextViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TextViewDelegate* delegate) { delegate_.reset(delegate); }

    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return isEditable(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    QPlainTextEdit* editor() const { return editor_; }
    void touchesEnded(const TouchSet& touches, const Event& event) override;

    QString accessibilityLabel() const override;
    void layoutSubviews() override;

private:
    void relayout();
    void applyLook();
    Label* label_;
    QPlainTextEdit* editor_ = nullptr;
    Weak<TextViewDelegate> delegate_;
    bool editing_ = false;
};
