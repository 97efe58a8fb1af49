#include "TextView.h"

namespace {
constexpr qreal kMargin = 8;
}

TextView::TextView(const Rect& frame) : ScrollView(frame)
{
    setBackgroundColor(QColor(255, 255, 255));
    setAlwaysBounceVertical(false);
    label_ = new Label();
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    label_->setFont(Font::systemFontOfSize(17));
    label_->setIsAccessibilityElement(false);
    addSubview(label_);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(TraitStaticText);
}

QString TextView::text() const { return label_->text(); }

void TextView::setText(const QString& text)
{
    label_->setText(text);
    relayout();
}

Font TextView::font() const { return label_->font(); }

void TextView::setFont(const Font& font)
{
    label_->setFont(font);
    relayout();
}

QColor TextView::textColor() const { return label_->textColor(); }
void TextView::setTextColor(const QColor& color) { label_->setTextColor(color); }
Label::TextAlignment TextView::textAlignment() const { return label_->textAlignment(); }
void TextView::setTextAlignment(Label::TextAlignment alignment) { label_->setTextAlignment(alignment); }

QString TextView::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? label_->text() : own;
}

void TextView::relayout()
{
    const qreal width = std::max<qreal>(0, frame().width() - 2 * kMargin);
    const Size s = label_->sizeThatFits(Size(width, 0));
    label_->setFrame(Rect(kMargin, kMargin, width, s.height()));
    setContentSize(Size(frame().width(), s.height() + 2 * kMargin));
    const Point c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c);
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    relayout();
}
