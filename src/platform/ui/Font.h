// Font: a typeface at a size in points, the system fonts, and text measurement in points.
#pragma once

#include "Geometry.h"

#include <QFont>
#include <QString>

class Font {
public:
    Font() = default;  // the system font of 17 points
    Font(const QString& family, qreal pointSize, bool bold = false, bool italic = false);

    static Font systemFontOfSize(qreal size);
    static Font boldSystemFontOfSize(qreal size);
    static Font italicSystemFontOfSize(qreal size);
    static Font fontWithName(const QString& family, qreal size);
    static qreal labelFontSize() { return 17; }
    static qreal buttonFontSize() { return 18; }
    static qreal systemFontSize() { return 14; }
    static qreal smallSystemFontSize() { return 12; }

    QString familyName() const { return family_; }
    qreal pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    Font fontWithSize(qreal size) const;

    // For painting on a painter that is scaled to points.
    QFont qfont() const { return toQFont(1.0); }
    // For Qt widgets that work in pixels.
    QFont toQFont(qreal scale) const;

    qreal lineHeight() const;
    qreal ascender() const;
    Size sizeWithText(const QString& text) const;  // one line
    qreal widthOfText(const QString& text) const;

    bool operator==(const Font& o) const
    {
        return family_ == o.family_ && size_ == o.size_ && bold_ == o.bold_ && italic_ == o.italic_;
    }

private:
    QString family_;
    qreal size_ = 17;
    bool bold_ = false;
    bool italic_ = false;
};
