/*
 * Describes a typeface by family, size and style, and builds a QFont from that whenever one is
 * needed for painting or measuring. All measurements use the QFont at scale 1, so they come out in
 * points whatever scale the painter has.
 */
#include "Font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace {
// Font sizes are given in pixels of the paint device; a point of ours is one
// such pixel before scaling.
constexpr qreal kReferenceDpi = 96.0;
}

// A size of zero or less falls back to 17, the same as a default Font.
Font::Font(const QString& family, qreal pointSize, bool bold, bool italic)
    : family_(family), size_(pointSize > 0 ? pointSize : 17), bold_(bold), italic_(italic)
{
}

Font Font::systemFontOfSize(qreal size) { return Font(QString(), size); }
Font Font::boldSystemFontOfSize(qreal size) { return Font(QString(), size, true); }
Font Font::italicSystemFontOfSize(qreal size) { return Font(QString(), size, false, true); }
Font Font::fontWithName(const QString& family, qreal size)
{
    const bool bold = family.contains(QLatin1String("Bold"), Qt::CaseInsensitive);
    const bool italic = family.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
                        || family.contains(QLatin1String("Oblique"), Qt::CaseInsensitive);
    // The family is the part before the first hyphen, and the style comes from the whole name:
    // "Helvetica-BoldOblique" gives Helvetica, bold and italic.
    QString base = family.section(QLatin1Char('-'), 0, 0);
    return Font(base, size, bold, italic);
}

Font Font::fontWithSize(qreal size) const
{
    Font f = *this;
    // A size of zero or less keeps the present one.
    f.size_ = size > 0 ? size : f.size_;
    return f;
}

QFont Font::toQFont(qreal scale) const
{
    QFont f = family_.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family_);
    // A point size that yields exactly size * scale pixels at the reference resolution.
    const qreal dpi = qApp && QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                                                             : kReferenceDpi;
    // Qt turns points into pixels by dpi / 72, which this cancels: size 17 at scale 2 on 96 dpi
    // gives 25.5 points, so 34 pixels.
    f.setPointSizeF(size_ * scale * 72.0 / dpi);
    f.setBold(bold_);
    f.setItalic(italic_);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

qreal Font::lineHeight() const { return QFontMetricsF(qfont()).height(); }

qreal Font::ascender() const { return QFontMetricsF(qfont()).ascent(); }

Size Font::sizeWithText(const QString& text) const
{
    const QFontMetricsF m(qfont());
    // The height is that of a line, so even an empty text has one.
    return Size(m.horizontalAdvance(text), m.height());
}

qreal Font::widthOfText(const QString& text) const { return QFontMetricsF(qfont()).horizontalAdvance(text); }
