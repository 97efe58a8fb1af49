// BrowseRowViews: what the rows of the item browser, the radio tab and the
// music folder are made of, found again by their tags: the cell, its bold
// title that shrinks to fit (-2), a search field (-3) and its mark (-4).
#pragma once

#include "Font.h"
#include "Geometry.h"

#include <QColor>
#include <QString>

class ImageView;
class Label;
class TableViewCell;
class TextField;
class TextFieldDelegate;

namespace BrowseRowViews {
inline constexpr int kTitleTag = -2;
inline constexpr int kFieldTag = -3;
inline constexpr int kSearchMarkTag = -4;

const Font& bold19();
const Font& bold15();
const Font& plain15();

// Of flexible height, opaque, on the background colour.
TableViewCell* newCell(const QString& identifier, const QColor& background);
// Bold 19 points shrinking to 15, truncated in the middle; lines: at most that many (0: any).
Label* addTitle(TableViewCell* cell, const Rect& frame, int lines, const QColor& textColor);
// Hidden; Return searches, no border, a clear button while editing, no autocorrection.
TextField* addSearchField(TableViewCell* cell, const Rect& frame, TextFieldDelegate* delegate);
// The magnifier that marks a search row, hidden, its top left at the point.
ImageView* addSearchMark(TableViewCell* cell, const Point& topLeft);
// The mark moved to its top left, keeping its size.
void moveTo(ImageView* mark, const Point& topLeft);
}
