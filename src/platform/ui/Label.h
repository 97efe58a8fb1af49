// Label: read-only text in a font and colour, aligned, on one or more lines,
// truncated at the head, middle or tail, optionally shrunk to fit down to a
// minimum size, with an optional shadow. Touches pass through it by default.
#pragma once

#include "Font.h"
#include "View.h"

class Label : public View {
    Q_OBJECT
public:
    enum class TextAlignment { Left, Center, Right };
    enum class LineBreakMode { WordWrap, CharacterWrap, Clip, HeadTruncation, TailTruncation, MiddleTruncation };

    explicit Label(const Rect& frame = Rect());

    QString text() const { return text_; }
    void setText(const QString& text);
    Font font() const { return font_; }
    void setFont(const Font& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    QColor highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool shrink);
    qreal minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(qreal size);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& color);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const Size& offset);

    // The font size a single line is drawn at after shrinking to the width.
    qreal fittedFontSize() const;
    // The lines as drawn in the current bounds (after wrapping and truncation).
    QStringList displayedLines() const;

    Size sizeThatFits(const Size& size) const override;
    QString accessibilityLabel() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    QStringList layoutLines(const Font& font, qreal width, qreal height) const;
    QString truncated(const QString& line, const Font& font, qreal width) const;

    QString text_;
    Font font_ = Font::systemFontOfSize(17);
    QColor textColor_ = QColor(0, 0, 0);
    QColor highlightedColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TailTruncation;
    bool shrink_ = false;
    qreal minimumFontSize_ = 0;
    QColor shadowColor_;
    Size shadowOffset_ = Size(0, -1);
};
