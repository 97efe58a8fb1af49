/*
 * Draws rows whose height follows their text, with an optional large picture above it. The height
 * can be worked out from an item before any cell exists, and a cell asks the same function about
 * its own item. Measuring and drawing share one font and one base width, so changes to margins or
 * artwork size have to be made in both.
 */
#include "SBCellVar.h"

#include "DictionaryZorvo.h"
#include "Font.h"
#include "Label.h"
#include "NPUIArtworkView.h"
#include "TableView.h"

namespace {
const Font& textFont()
{
    static const Font font = Font::systemFontOfSize(15);
    return font;
}

qreal tableWidth(ItemCellHost* host)
{
    TableView* table = host ? host->hostTableView() : nullptr;
    // Without a table the width is taken as 320.
    return table ? table->bounds().width() : 320;
}

bool bigArtwork(const Dict& item, ItemCellHost* host)
{
    // The key's presence is enough; its value is not looked at.
    return item.contains(QStringLiteral("showBigArtwork")) || (host && host->style() == QLatin1String("slideshow"));
}
}

SBCellVar::SBCellVar(Style style, const QString& reuseIdentifier)
    : SBCellBase(style, reuseIdentifier), artwork_(new NPUIArtworkView(Rect(0, 0, 10, 10))), textView_(new Label(Rect(0, 0, 320, kCellHeight)))
{
    artwork_->setTag(kArtworkTag);
    artwork_->setHidden(true);
    artwork_->addTarget(Action(this, &SBCellVar::directPlay), Control::TouchUpInside);
    contentView()->addSubview(artwork_);
    textView_->setFont(textFont());
    textView_->setNumberOfLines(0);
    textView_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    contentView()->addSubview(textView_);
}

SBCellBase* SBCellVar::produceCell() { return new SBCellVar(Style::Default, cellIdentifier()); }

QString SBCellVar::shownText(const Dict& item)
{
    const QString area = stringForCaseInsensitiveKey(item, QStringLiteral("textarea"));
    // An empty "textarea" still wins over "text"; only a null one gives way.
    return !area.isNull() ? area : stringForCaseInsensitiveKey(item, QStringLiteral("text"));
}

qreal SBCellVar::cellHeightForItem(const Dict& item, MenuListFields*, ItemCellHost* host)
{
    const qreal w = tableWidth(host) - 20;
    // Adds 10 points of padding and never goes below the standard row: a text 200 high gives 210.
    const auto grown = [](qreal h) { return h + 10 <= kCellHeight ? kCellHeight : h + 10; };
    const QString area = stringForCaseInsensitiveKey(item, QStringLiteral("textarea"));
    if (!area.isNull())
        return grown(wrappedHeight(textFont(), area, w, 1999));
    const QString text = stringForKey(item, QStringLiteral("text"));
    if (bigArtwork(item, host) && item.contains(QStringLiteral("icon"))) {
        if (text.isEmpty())
            return kBigArtworkRow;
        // A text 40 high gives a row of 350. drawItem starts the label at 300 and makes it 49
        // high, so it ends at 349.
        return wrappedHeight(textFont(), text, w, 1699) + kBigArtworkRow;
    }
    if (text.isNull())
        return kCellHeight;
    return grown(wrappedHeight(textFont(), text, w, 1999));
}

qreal SBCellVar::cellHeight() const { return cellHeightForItem(dataset(), list(), menu()); }

void SBCellVar::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    if (bigArtwork(item, host)) {
        findImageForItem(item, list, host);
        flags_.hasBigArtwork = true;
    } else {
        flags_.hasBigArtwork = false;
        // Cleared so that a reused cell does not look up the picture of its previous item.
        elements().imagePath = Value();
    }
    flags_.hasArtwork = true;
    const Image image = getImage();
    qreal w = tableWidth(host) - 20;
    qreal labelTop = 0;
    if (hasArtwork()) {
        // A 320-point table gives a side of 300, a 280-point one only 260. The label's top stays
        // at 300 in both cases, matching the fixed artwork part of the row height.
        const qreal side = w < kArtworkSide ? w : kArtworkSide;
        artwork_->setFrame(Rect(10, 10, side, side));
        artwork_->setRect(Rect(0, 10, side, side));
        labelTop = kArtworkSide;
    } else {
        artwork_->setFrame(Rect(0, 0, 10, 10));
    }
    artwork_->setImage(image);
    artwork_->setHidden(!hasArtwork());
    text_ = shownText(item);
    // Narrows the text only; the artwork's side was worked out from the full width above.
    if (host && host->isContextMenu())
        w -= 20;
    const qreal h = wrappedHeight(textFont(), text_, w, 2000);
    textView_->setText(text_);
    // An error list's dark red goes before the host's text colour.
    textView_->setTextColor(list && list->isError() ? QColor::fromRgbF(0.3, 0, 0) : (host ? host->bvTextColor() : QColor(0, 0, 0)));
    if (host)
        textView_->setBackgroundColor(host->bvBackgroundColor());
    textView_->setFrame(Rect(10, labelTop, w, h + 9));
    textView_->setHidden(text_.isEmpty());
}

void SBCellVar::setImage(const Image& image) { artwork_->setImage(image); }

// Speaks the text kept from the last draw.
QString SBCellVar::accessibilityLabel() const { return text_.isEmpty() ? spokenText(Dict()) : text_; }
