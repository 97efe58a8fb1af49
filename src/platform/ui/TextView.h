// TextView: read-only text of many lines that scrolls when it is longer than the view.
#pragma once

#include "Font.h"
#include "Label.h"
#include "ScrollView.h"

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
    // Only read-only text views exist here; the flag is kept for the screens that set it.
    bool isEditable() const { return false; }
    void setEditable(bool) {}

    QString accessibilityLabel() const override;
    void layoutSubviews() override;

private:
    void relayout();
    Label* label_;
};
