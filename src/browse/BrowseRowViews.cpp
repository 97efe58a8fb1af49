/*
 * Builds the parts of a browser row. Each add function makes one view, gives it its tag, puts it
 * into the cell's content view and returns it for further set-up. A caller makes the cell first,
 * then adds the parts it wants. The search field and its mark start hidden, so a new row shows a
 * plain title until the caller reveals them.
 */
#include "BrowseRowViews.h"

#include "Color.h"
#include "ImageView.h"
#include "Label.h"
#include "TableViewCell.h"
#include "TextField.h"

namespace BrowseRowViews {

const Font& bold19()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and rows share one font.
    static const Font font = Font::boldSystemFontOfSize(19);
    return font;
}

const Font& bold15()
{
    static const Font font = Font::boldSystemFontOfSize(15);
    return font;
}

const Font& plain15()
{
    static const Font font = Font::systemFontOfSize(15);
    return font;
}

TableViewCell* newCell(const QString& identifier, const QColor& background)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setAutoresizingMask(View::FlexibleHeight);
    cell->setBackgroundColor(background);
    cell->setOpaque(true);
    return cell;
}

Label* addTitle(TableViewCell* cell, const Rect& frame, int lines, const QColor& textColor)
{
    auto* label = new Label(frame);
    label->setTag(kTitleTag);
    label->setFont(bold19());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(15);
    label->setTextAlignment(Label::TextAlignment::Left);
    label->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    label->setAutoresizingMask(View::FlexibleRightMargin);
    label->setNumberOfLines(lines);
    label->setTextColor(textColor);
    label->setHighlightedTextColor(Color::white(1.0));
    cell->contentView()->addSubview(label);
    return label;
}

TextField* addSearchField(TableViewCell* cell, const Rect& frame, TextFieldDelegate* delegate)
{
    auto* field = new TextField(frame);
    field->setTag(kFieldTag);
    field->setHidden(true);
    field->setReturnKeyType(TextField::ReturnKeyType::Search);
    field->setBorderStyle(TextField::BorderStyle::None);
    field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    field->setAutocorrectionType(TextField::Autocorrection::No);
    field->setDelegate(delegate);
    cell->contentView()->addSubview(field);
    return field;
}

ImageView* addSearchMark(TableViewCell* cell, const Point& topLeft)
{
    auto* mark = new ImageView(Image::named(QStringLiteral("SearchMore.png")));
    mark->setTag(kSearchMarkTag);
    // Only the position changes here; the size stays as the view got it from its image.
    moveTo(mark, topLeft);
    mark->setHidden(true);
    cell->contentView()->addSubview(mark);
    return mark;
}

void moveTo(ImageView* mark, const Point& topLeft)
{
    // A row without a mark may pass null; nothing happens then.
    if (!mark)
        return;
    // The frame is changed as a copy and takes effect only through setFrame. A 20 by 20 mark moved
    // to (10, 12) ends up there, still 20 by 20.
    Rect frame = mark->frame();
    frame.moveTopLeft(topLeft);
    mark->setFrame(frame);
}

}
