/*
 * Lays out and paints a text in the label's bounds. Drawing first settles the font size, then
 * breaks the text into lines, then places each one by alignment; displayedLines() takes the same
 * first two steps, so it reports what is painted. Measuring several lines uses the same line
 * breaking, but with the unshrunk font and no height limit. No layout is cached: setters store a
 * value and request a repaint, and the lines are worked out again when needed.
 */
#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

Label::Label(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(TraitStaticText);
}

void Label::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(const QColor& color)
{
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(const QColor& color)
{
    highlightedColor_ = color;
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled)
{
    enabled_ = enabled;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    lines_ = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    lineBreak_ = mode;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool shrink)
{
    shrink_ = shrink;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(qreal size)
{
    minimumFontSize_ = std::max<qreal>(0, size);
    setNeedsDisplay();
}

void Label::setShadowColor(const QColor& color)
{
    shadowColor_ = color;
    setNeedsDisplay();
}

void Label::setShadowOffset(const Size& offset)
{
    shadowOffset_ = offset;
    setNeedsDisplay();
}

QString Label::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? text_ : own;
}

qreal Label::fittedFontSize() const
{
    const qreal size = font_.pointSize();
    // Shrinking applies only with a limit of one line; a limit of 0 means as many as needed and
    // keeps the full size.
    if (!shrink_ || lines_ != 1 || text_.isEmpty())
        return size;
    const qreal width = bounds().width();
    const qreal natural = font_.widthOfText(text_);
    if (natural <= width || natural <= 0)
        return size;
    // Without a minimum size the floor is the font's own size, so nothing shrinks; a minimum above
    // the font size cannot enlarge it.
    const qreal floor = minimumFontSize_ > 0 ? std::min(minimumFontSize_, size) : size;
    // Width scales with the size; step down from the estimate until the line fits.
    qreal s = std::max(floor, std::floor(size * width / natural * 2) / 2);
    // Size 17, width 100 and natural width 150 estimate 11.33, rounded down to 11, the nearest
    // half point below. From there the size drops by 0.5 while the text is still too wide. At the
    // floor the loop stops even if the line does not fit, and truncation takes over.
    while (s > floor && font_.fontWithSize(s).widthOfText(text_) > width)
        s = std::max(floor, s - 0.5);
    return s;
}

QString Label::truncated(const QString& line, const Font& font, qreal width) const
{
    const QFontMetricsF m(font.qfont());
    if (m.horizontalAdvance(line) <= width)
        return line;
    Qt::TextElideMode mode = Qt::ElideNone;
    switch (lineBreak_) {
    case LineBreakMode::HeadTruncation:
        mode = Qt::ElideLeft;
        break;
    case LineBreakMode::MiddleTruncation:
        mode = Qt::ElideMiddle;
        break;
    case LineBreakMode::TailTruncation:
    case LineBreakMode::WordWrap:
    case LineBreakMode::CharacterWrap:
        // A wrapped text that needs more lines than it has ends at the edge too.
        mode = Qt::ElideRight;
        break;
    case LineBreakMode::Clip:
        return line;
    }
    // The elided text can come out a little wider than asked; ask again for less.
    QString out = m.elidedText(line, mode, width);
    // Asks for a point less each time but still measures against the real width, and gives up when
    // the request reaches zero.
    for (qreal w = width - 1; w > 0 && m.horizontalAdvance(out) > width; w -= 1)
        out = m.elidedText(line, mode, w);
    return out;
}

QStringList Label::layoutLines(const Font& font, qreal width, qreal height) const
{
    QStringList out;
    if (text_.isEmpty() || width <= 0)
        return out;
    const qreal lineHeight = font.lineHeight();
    int maxLines = lines_;
    // With no line limit the height sets one: 50 points at a line height of 20 give 2 lines. The
    // extra half point lets 59.6 points still hold 3, and one line is kept however low the label
    // is. A height of 0 means unbounded, as when measuring, and 1 << 20 stands for no limit.
    if (maxLines == 0)
        maxLines = height > 0 ? std::max(1, int(std::floor((height + 0.5) / lineHeight))) : 1 << 20;
    // One line needs no wrapping. Text with a newline goes the long way, where later paragraphs
    // are joined on with spaces.
    if (maxLines == 1 && !text_.contains(QLatin1Char('\n')))
        return {truncated(text_, font, width)};

    QTextOption option;
    option.setWrapMode(lineBreak_ == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString& para = paragraphs[p];
        QTextLayout layout(para, font.qfont());
        layout.setTextOption(option);
        layout.beginLayout();
        bool laidOut = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            laidOut = true;
            line.setLineWidth(width);
            // With a limit of 2 this is met on the second line. truncated() returns the rest
            // unchanged when it fits, so text that just fills its lines gets no ellipsis.
            if (int(out.size()) == maxLines - 1) {
                // The last line that fits takes the rest of the text, truncated.
                QString rest = para.mid(line.textStart());
                for (int q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                out.append(truncated(rest, font, width));
                layout.endLayout();
                return out;
            }
            // Trimmed so that the space left at a wrap does not shift centred or right-aligned
            // lines.
            out.append(para.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // An empty paragraph is one empty line, however the layout treats it.
        if (!laidOut)
            out.append(QString());
    }
    return out;
}

QStringList Label::displayedLines() const
{
    const Font font = font_.fontWithSize(fittedFontSize());
    return layoutLines(font, bounds().width(), bounds().height());
}

Size Label::sizeThatFits(const Size& size) const
{
    if (text_.isEmpty())
        return Size(0, 0);
    if (lines_ == 1 && !text_.contains(QLatin1Char('\n')))
        return Size(std::ceil(font_.widthOfText(text_)), std::ceil(font_.lineHeight()));
    // Without a width to fit, a million points leave in practice only newlines to break the text.
    const qreal width = size.width() > 0 ? size.width() : 1e6;
    const QStringList lines = layoutLines(font_, width, 0);
    qreal w = 0;
    for (const QString& l : lines)
        w = std::max(w, font_.widthOfText(l));
    // Rounded up, so that a label given this size is not a fraction too narrow for its own text.
    return Size(std::ceil(w), std::ceil(lines.size() * font_.lineHeight()));
}

void Label::drawRect(QPainter& p, const Rect&)
{
    if (text_.isEmpty())
        return;
    const Rect b = bounds();
    const Font font = font_.fontWithSize(fittedFontSize());
    const QStringList lines = layoutLines(font, b.width(), b.height());
    if (lines.isEmpty())
        return;
    const QFontMetricsF m(font.qfont());
    const qreal lineHeight = m.height();
    const qreal total = lineHeight * lines.size();
    qreal y = b.top() + (b.height() - total) / 2;  // centred vertically, as on the device
    // Text taller than the label starts at the top, so its first lines stay visible: 60 points
    // centred in 40 would begin at -10.
    if (total > b.height())
        y = b.top();
    // The disabled grey set below overrides the highlighted colour too.
    QColor color = (highlighted_ && highlightedColor_.isValid()) ? highlightedColor_ : textColor_;
    if (!enabled_)
        color = QColor(128, 128, 128);
    p.setFont(font.qfont());
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const QString& line : lines) {
        const qreal w = m.horizontalAdvance(line);
        qreal x = b.left();
        if (alignment_ == TextAlignment::Center)
            x += (b.width() - w) / 2;
        else if (alignment_ == TextAlignment::Right)
            x += b.width() - w;
        const QPointF base(x, y + m.ascent());
        if (shadowColor_.isValid() && shadowColor_.alpha() > 0 && !highlighted_) {
            p.setPen(shadowColor_);
            p.drawText(base + QPointF(shadowOffset_.width(), shadowOffset_.height()), line);
        }
        p.setPen(color);
        if (lineBreak_ == LineBreakMode::Clip || w > b.width()) {
            p.save();
            p.setClipRect(b);
            p.drawText(base, line);
            p.restore();
        } else {
            p.drawText(base, line);
        }
        y += lineHeight;
    }
}
