/*
 * Paints one playlist row from three stored values: the entry, its row index and whether it is the
 * current one. The setters only store, so a caller that changes a value must also ask for a
 * redraw. Fonts and the mark come from one shared set, and titleFont picks the title's size.
 */
#include "NPSmallPlaylistCellContent.h"

#include "Color.h"
#include "DictionaryZorvo.h"
#include "Font.h"
#include "Image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {
struct Look {
    Font title = Font::boldSystemFontOfSize(14);
    Font artist = Font::systemFontOfSize(12);
    Font longNumber = Font::boldSystemFontOfSize(12);
    Image current = Image::named(QStringLiteral("currtrack.png"));
};
const Look& look()
{
    // Built on first use, not during static initialisation.
    static const Look l;  // made once
    return l;
}

// align takes a horizontal flag only, since vertical centring is always added.
void drawLine(QPainter& p, const QString& text, const Font& font, const Rect& r, Qt::TextElideMode elide, int align = Qt::AlignLeft)
{
    p.setFont(font.qfont());
    const QFontMetricsF m(font.qfont());
    p.drawText(r, align | Qt::AlignVCenter, m.elidedText(text, elide, r.width()));
}

// A shrunk title keeps the baseline the full size would have.
void drawTitle(QPainter& p, const QString& text, const Rect& r)
{
    const Font& full = look().title;
    const Font font = NPSmallPlaylistCellContent::titleFont(text, r.width());
    const qreal baseline = r.y() + (r.height() - full.lineHeight()) / 2 + full.ascender();
    p.setFont(font.qfont());
    const QFontMetricsF m(font.qfont());
    p.drawText(QPointF(r.x(), baseline), m.elidedText(text, Qt::ElideMiddle, r.width()));
}
}

// An empty title has width 0 and returns early, which also avoids a division by zero. For a
// natural width of 300 in 275 points, 14 * 275 / 300 is 12.83, rounded down to the half point
// 12.5.
Font NPSmallPlaylistCellContent::titleFont(const QString& title, qreal width)
{
    constexpr qreal kSmallest = 12;
    const Font& full = look().title;
    const qreal natural = full.widthOfText(title);
    if (natural <= width || natural <= 0)
        return full;
    // Width scales with the size; step down from the estimate until the line fits.
    qreal s = std::max(kSmallest, std::floor(full.pointSize() * width / natural * 2) / 2);
    // Measured again because glyph widths need not scale exactly; the floor of 12 ends the loop.
    while (s > kSmallest && full.fontWithSize(s).widthOfText(title) > width)
        s = std::max(kSmallest, s - 0.5);
    return full.fontWithSize(s);
}

NPSmallPlaylistCellContent::NPSmallPlaylistCellContent(const Rect& frame) : View(frame)
{
    setBackgroundColor(Color::clear());
    // Lets touches reach the row behind.
    setUserInteractionEnabled(false);
}

void NPSmallPlaylistCellContent::drawRect(QPainter& p, const Rect&)
{
    const Look& l = look();
    const qreal w = bounds().width();
    p.setPen(QColor(255, 255, 255));
    drawTitle(p, stringForKey(dataset_, QStringLiteral("title")), Rect(45, 3, w - 45, 18));
    const QString number = QString::number(row_ + 1);
    // A number too wide for its 25 points in bold 14 gets bold 12; if still too wide it loses
    // leading digits.
    const Font& numberFont = l.title.widthOfText(number) > 25 ? l.longNumber : l.title;
    drawLine(p, number, numberFont, Rect(0, 0, 25, 41), Qt::ElideLeft, Qt::AlignRight);
    p.setPen(Color::white(0.75));
    drawLine(p, stringForKey(dataset_, QStringLiteral("artist")), l.artist, Rect(45, 21, w - 45, 16), Qt::ElideMiddle);
    if (current_)
        l.current.drawAtPoint(p, Point(30, 10.5));
}
