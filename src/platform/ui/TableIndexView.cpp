/*
 * Draws a column of index titles and reports the one under the finger through jump_. titleRect()
 * defines the layout, and both hit testing and drawing use it, so a touch matches what is seen.
 * During a touch, last_ remembers the title reported, and touched_ shows the dark backdrop.
 */
#include "TableIndexView.h"

#include "Font.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kPad = 7;
}

TableIndexView::TableIndexView() : View(Rect(0, 0, kWidth, 100))
{
    setIsAccessibilityElement(true);
    setAccessibilityLabel(QStringLiteral("Table index"));
    setAccessibilityTraits(TraitAdjustable);
}

void TableIndexView::setTitles(const QStringList& titles)
{
    titles_ = titles;
    setNeedsDisplay();
}

Rect TableIndexView::titleRect(int index) const
{
    const int n = int(titles_.size());
    if (index < 0 || index >= n)
        return Rect();
    const Rect b = bounds();
    const qreal usable = std::max<qreal>(0, b.height() - 2 * kPad);
    // Titles share the height but take at most 16 each, and the block is centred: 3 titles in a
    // height of 100 take 48 and start at 26.
    const qreal step = std::min<qreal>(usable / n, 16);
    const qreal top = b.top() + (b.height() - step * n) / 2;
    return Rect(b.left(), top + index * step, b.width(), step);
}

int TableIndexView::indexAtY(qreal y) const
{
    const int n = int(titles_.size());
    if (n == 0)
        return -1;
    const Rect first = titleRect(0);
    const qreal step = first.height();
    if (step <= 0)
        return 0;
    // A finger above or below the titles picks the first or last one. In that example y = 50 gives
    // 24 / 16, so index 1.
    return std::clamp(int((y - first.top()) / step), 0, n - 1);
}

void TableIndexView::jumpTo(const Touch* touch)
{
    if (!touch)
        return;
    const int i = indexAtY(touch->locationInView(this).y());
    // Reports a title once while the finger stays on it.
    if (i < 0 || i == last_)
        return;
    last_ = i;
    if (jump_)
        jump_(i);
}

void TableIndexView::touchesBegan(const TouchSet& touches, const Event&)
{
    touched_ = true;
    // Forgets the previous touch, so that touching the same title again jumps again.
    last_ = -1;
    setNeedsDisplay();
    jumpTo(touches.anyObject());
}

void TableIndexView::touchesMoved(const TouchSet& touches, const Event&) { jumpTo(touches.anyObject()); }

void TableIndexView::touchesEnded(const TouchSet&, const Event&)
{
    touched_ = false;
    setNeedsDisplay();
}

void TableIndexView::touchesCancelled(const TouchSet&, const Event&)
{
    touched_ = false;
    setNeedsDisplay();
}

void TableIndexView::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    if (touched_) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(b.adjusted(3, 2, -3, -2), 10, 10);
        p.fillPath(path, QColor(0, 0, 0, 60));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Follows the title height within 8 to 13 points: a height of 16 gives 13, and 9 gives 8.
    const Font f = Font::boldSystemFontOfSize(std::min<qreal>(13, std::max<qreal>(8, titleRect(0).height() - 2)));
    p.setFont(f.qfont());
    p.setPen(QColor(100, 110, 120));
    for (int i = 0; i < titles_.size(); ++i)
        p.drawText(titleRect(i), Qt::AlignCenter, titles_[i]);
}
