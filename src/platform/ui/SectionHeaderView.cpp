/*
 * Shows a section title in one of four looks, fixed when the view is made. The constructor sets
 * the label's style, layoutSubviews its frame, and only the plain header paints a background. Two
 * static functions measure a title before a view exists, so their fonts and side margins must stay
 * equal to those used in the constructor and the layout.
 */
#include "SectionHeaderView.h"

#include "Color.h"
#include "Label.h"

#include <QLinearGradient>
#include <QPainter>

SectionHeaderView::SectionHeaderView(Kind kind) : View(Rect(0, 0, 320, 22)), kind_(kind)
{
    label_ = new Label();
    switch (kind) {
    case Kind::PlainHeader:
        label_->setFont(Font::boldSystemFontOfSize(18));
        label_->setTextColor(QColor(255, 255, 255));
        label_->setShadowColor(QColor(0, 0, 0, 110));
        label_->setShadowOffset(Size(0, 1));
        break;
    case Kind::GroupedHeader:
        label_->setFont(Font::boldSystemFontOfSize(17));
        label_->setTextColor(Color::rgb255(76, 86, 108));
        label_->setShadowColor(QColor(255, 255, 255));
        label_->setShadowOffset(Size(0, 1));
        // Grouped titles may wrap over any number of lines, which is why their heights are
        // measured.
        label_->setNumberOfLines(0);
        break;
    case Kind::PlainFooter:
        label_->setFont(Font::systemFontOfSize(15));
        label_->setTextColor(QColor(255, 255, 255));
        break;
    case Kind::GroupedFooter:
        label_->setFont(Font::systemFontOfSize(15));
        label_->setTextColor(Color::rgb255(76, 86, 108));
        label_->setShadowColor(QColor(255, 255, 255));
        label_->setShadowOffset(Size(0, 1));
        label_->setTextAlignment(Label::TextAlignment::Center);
        label_->setNumberOfLines(0);
        break;
    }
    addSubview(label_);
    setUserInteractionEnabled(false);
}

QString SectionHeaderView::title() const { return label_->text(); }

void SectionHeaderView::setTitle(const QString& title)
{
    label_->setText(title);
    setAccessibilityLabel(title);
    // A grouped header's label height depends on its text, so a new title needs a new layout.
    setNeedsLayout();
}

qreal SectionHeaderView::footerHeightForTitle(const QString& title, qreal width)
{
    Label probe;
    probe.setFont(Font::systemFontOfSize(15));
    probe.setNumberOfLines(0);
    probe.setText(title);
    // The 40 is the layout's margin of 20 on each side. Text 36 high gives 52, of which the layout
    // takes 12 for margins, leaving the label 4 to spare. The floor of 10 keeps the measuring
    // width positive in a very narrow table.
    return probe.sizeThatFits(Size(std::max<qreal>(10, width - 40), 0)).height() + 16;
}

namespace {
constexpr qreal kGroupedHeaderLine = 22;
constexpr qreal kGroupedHeaderInset = 19;
}

qreal SectionHeaderView::headerExtraHeightForTitle(const QString& title, qreal width)
{
    Label probe;
    probe.setFont(Font::boldSystemFontOfSize(17));
    probe.setNumberOfLines(0);
    probe.setText(title);
    const qreal needed = probe.sizeThatFits(Size(std::max<qreal>(10, width - 2 * kGroupedHeaderInset), 0)).height();
    // One line counts as 22, so text needing 44 gives 22 extra, and text of 22 or less gives 0.
    return std::max<qreal>(0, needed - kGroupedHeaderLine);
}

void SectionHeaderView::layoutSubviews()
{
    const Rect b = bounds();
    switch (kind_) {
    case Kind::PlainHeader:
    case Kind::PlainFooter:
        label_->setFrame(Rect(12, 0, std::max<qreal>(0, b.width() - 24), b.height()));
        break;
    case Kind::GroupedHeader: {
        // Uses the same measurement as callers do, so the label fits the height they reserved.
        const qreal h = kGroupedHeaderLine + headerExtraHeightForTitle(label_->text(), b.width());
        // The label hangs from the bottom with 6 points under it: in a view 50 high, a single line
        // of 22 starts at 22. A view too short for that puts it at 0.
        label_->setFrame(Rect(kGroupedHeaderInset, std::max<qreal>(0, b.height() - h - 6), std::max<qreal>(0, b.width() - 2 * kGroupedHeaderInset), h));
        break;
    }
    case Kind::GroupedFooter:
        label_->setFrame(Rect(20, 6, std::max<qreal>(0, b.width() - 40), std::max<qreal>(0, b.height() - 12)));
        break;
    }
}

void SectionHeaderView::drawRect(QPainter& p, const Rect&)
{
    if (kind_ != Kind::PlainHeader)
        return;
    const Rect b = bounds();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, Color::rgb255(144, 159, 170, 0.95));
    g.setColorAt(1, Color::rgb255(184, 193, 200, 0.95));
    p.fillRect(b, g);
    // Drawn after the gradient, as a darker line one point high along the top edge.
    p.fillRect(Rect(b.left(), b.top(), b.width(), 1), Color::rgb255(113, 125, 133));
}
