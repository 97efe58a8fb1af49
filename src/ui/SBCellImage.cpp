/*
 * Draws rows with a square picture at the left and text painted by a separate view, and turns a
 * tap on the picture into playing. Drawing first settles the item's states, accessory and image,
 * because the text's position and width depend on all three. The text view holds a guarded pointer
 * back to its cell and takes row height, colours and smallest font size from it at paint time. The
 * album row reuses the layout but supplies its own states, picture lookup, text and tap handling.
 */
#include "SBCellImage.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Font.h"
#include "ItemCovers.h"
#include "Label.h"
#include "Log.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "TableView.h"
#include "ZVImageControl.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// One line in the font, shrunk towards the minimum size to fit the width, then cut in the middle.
void drawLine(QPainter& painter, const QString& text, Font font, qreal minimumSize, const Rect& box)
{
    qreal size = font.pointSize();
    // Goes down in half points until the text fits or the minimum is reached. A 13-point font with
    // a minimum of 13 is not shrunk at all, only cut.
    while (size > minimumSize && QFontMetricsF(font.fontWithSize(size).qfont()).horizontalAdvance(text) > box.width())
        size -= 0.5;
    // The larger of the two also raises a font that starts below the minimum.
    const Font fitted = font.fontWithSize(std::max(size, minimumSize));
    const QFontMetricsF metrics(fitted.qfont());
    painter.setFont(fitted.qfont());
    // The point given to drawText is the baseline, so the ascent is added to place the top of the
    // letters at the top of the box.
    painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), metrics.elidedText(text, Qt::ElideMiddle, box.width()));
}
}

SBCellImageText::SBCellImageText(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void SBCellImageText::setTextLines(const QStringList& lines)
{
    textLines_ = lines;
    setNeedsDisplay();
}

void SBCellImageText::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void SBCellImageText::drawRect(QPainter& painter, const Rect&)
{
    static const Font bold19 = Font::boldSystemFontOfSize(19);
    static const Font bold15 = Font::boldSystemFontOfSize(15);
    static const Font bold13 = Font::boldSystemFontOfSize(13);
    static const Font plain13 = Font::systemFontOfSize(13);
    SBCellImage* owner = cell_.data();
    ItemCellHost* host = owner ? owner->menu() : nullptr;
    // Everything is measured for a 75-point row and scaled: a 46-point row gives about 0.61, and
    // so a line step of about 12.3 instead of 20.
    const qreal s = (owner ? owner->cellHeight() : SBCellImage::kCellHeight) / 75.0;
    const qreal step = 20 * s;
    // Beside artwork there is less width, so the main line may shrink further.
    const qreal minimum = owner && owner->hasArtwork() ? 13 : 15;
    // An empty list counts as one line, whose text is then null.
    const int n = textLines_.size() >= 2 ? int(textLines_.size()) : 1;
    const QString first = textLines_.value(0);
    const QColor main = highlighted_ ? QColor(255, 255, 255) : (host ? host->bvTextColor() : QColor(0, 0, 0));
    const QColor light = highlighted_ ? QColor(255, 255, 255) : (host ? host->bvLightTextColor() : QColor(85, 85, 85));
    const qreal w = bounds().width();
    // A single line starts one step down, at 20 in a 75-point row. Low rows halve that, to about
    // 6.1 at 46 points.
    qreal top = n == 1 ? step : 0;
    if (s < 0.9)
        top /= 2;
    painter.setPen(main);
    // A single text that wraps to 19.5 or more even in the 13-point font is painted over several
    // lines here, instead of being shrunk and cut on one line.
    if (n == 1 && SBCellBase::wrappedHeight(bold13, first, w, bounds().height()) >= 19.5) {
        painter.setFont(bold13.qfont());
        const QFontMetricsF metrics(bold13.qfont());
        QString wrapped = first;
        // Whole text wrapped over the view; what does not fit is cut in the middle of the last line.
        if (metrics.boundingRect(bounds(), Qt::TextWordWrap, first).height() > bounds().height())
            wrapped = metrics.elidedText(first, Qt::ElideMiddle, w * std::max<qreal>(1, bounds().height() / metrics.lineSpacing()));
        painter.drawText(bounds(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, wrapped);
        return;
    }
    drawLine(painter, first, n == 1 ? bold19 : bold15, minimum, Rect(0, top, w, step));
    if (n >= 2) {
        painter.setPen(light);
        drawLine(painter, textLines_.value(1), plain13, 13, Rect(0, step, w, step));
    }
    // Starts at 36 rather than 40, so that in a 75-point row it ends at 56, inside the text view's
    // height of 59. Low rows have no room for it and leave it out. The pen is still the light one
    // set for the second line.
    if (n >= 3 && s >= 0.9)
        drawLine(painter, textLines_.value(2), plain13, 13, Rect(0, 36 * s, w, step));
}

SBCellImage::SBCellImage(Style style, const QString& reuseIdentifier, qreal rowHeight)
    : SBCellBase(style, reuseIdentifier), rowHeight_(rowHeight), artwork_(new ZVImageControl(Rect(0, 0, rowHeight, rowHeight))),
      textView_(new SBCellImageText(Rect(0, 0, 320, rowHeight)))
{
    artwork_->setTag(kArtworkTag);
    artwork_->setContentMode(ContentMode::ScaleAspectFit);
    // artworkPlay is virtual, so a subclass's override runs although the base method is named
    // here.
    artwork_->addTarget(Action(this, &SBCellImage::artworkPlay), Control::TouchUpInside);
    contentView()->addSubview(artwork_);
    textView_->setCell(this);
    contentView()->addSubview(textView_);
}

SBCellBase* SBCellImage::produceCell() { return new SBCellImage(Style::Default, cellIdentifier()); }

// The height must be passed, since the constructor's default is the 75 of the larger row.
SBCellBase* SBCellSmallImage::produceCell() { return new SBCellSmallImage(Style::Default, cellIdentifier(), kCellHeight); }

void SBCellImage::layoutLines(const QStringList& lines, ItemCellHost* host, bool alwaysArtwork)
{
    const qreal h = cellHeight();
    const qreal a = alwaysArtwork || hasArtwork() ? h : 0;
    // The 22 is a margin of 11 on each side. A 320-point table with artwork in a 75-point row
    // leaves 223 for text, 208 with an accessory and 214 with an index. The accessory and the
    // index flag must therefore be settled before this runs.
    qreal w = hostTableWidth() - 22 - a;
    if (accessoryType() != AccessoryType::None || accessoryView())
        w -= 15;
    else if (flags().hasIndex)
        w -= 9;
    artwork_->setFrame(Rect(0, 0, h, h));
    textView_->setFrame(Rect(a + 11, 8, w, h - 16));
    textView_->setCell(this);
    if (host)
        textView_->setBackgroundColor(host->bvBackgroundColor());
    textView_->setTextLines(lines);
    // The text view paints the lines, so the built-in label is emptied to keep them from showing
    // twice.
    textLabel()->setText(QString());
    textView_->setNeedsDisplay();
}

void SBCellImage::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
    findImageForItem(item, list, host);
    // Set before getImage, and asked again through hasArtwork() only afterwards, both to hide the
    // picture and to place the text. Fetching the image after the layout would break that.
    flags_.hasArtwork = true;
    artwork_->setImage(getImage());
    artwork_->setHidden(!hasArtwork());
    layoutLines(itemText(item).split(u'\n'), host, false);
}

// Swaps the picture alone; whether it is visible and where the text starts stay as the last layout
// left them.
void SBCellImage::setImage(const Image& image) { artwork_->setImage(image); }

void SBCellImage::setHighlighted(bool highlighted, bool animated)
{
    SBCellBase::setHighlighted(highlighted, animated);
    textView_->setHighlighted(highlighted);
}

void SBCellImage::setSelected(bool selected, bool animated)
{
    SBCellBase::setSelected(selected, animated);
    // Losing the selection while the row is still highlighted keeps the text white.
    textView_->setHighlighted(selected || isHighlighted());
}

// The next layout with a host gives the text view its background colour back.
void SBCellImage::clearContentBackgrounds()
{
    for (View* v : contentView()->subviews()) {
        v->setOpaque(false);
        v->setBackgroundColor(QColor(Qt::transparent));
    }
    contentView()->setOpaque(false);
    contentView()->setBackgroundColor(QColor(Qt::transparent));
}

void SBCellImage::artworkPlay()
{
    ItemCellHost* host = menu();
    TableView* table = host ? host->hostTableView() : nullptr;
    const IndexPath path = indexPathInHost();
    if (!host || !table || !path.isValid())
        return;
    clearContentBackgrounds();
    // The cell may be destroyed before the delay ends, so the task holds a guarded pointer and
    // asks for the menu again when it fires.
    QPointer<SBCellImage> self(this);
    Scheduler::instance().after(this, QStringLiteral("deselectCell"), kDeselectDelay, [self] {
        if (self && self->menu())
            self->menu()->deselectCell(self);
    });
    table->selectRowAtIndexPath(path, true, TableView::ScrollPosition::None);
    // When party mode blocks playing, the tap acts as a selection of the row.
    if (PartyModeQueries::blockPlay())
        host->selectRow(path);
    else
        host->itemPlayWithIndexPath(path, QStringLiteral("play"));
}

SBCellBase* AVCellList::produceCell() { return new AVCellList(Style::Default, cellIdentifier()); }

// Writes the loop, radio, action and window fields even though album rows use none, so a reused
// cell keeps nothing from its previous item. The index appears from 51 rows on; 50 have none.
void AVCellList::makeStatesForElements(SBCElementContainer& e, const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    e.dataset = item;
    e.list.reset(list);
    e.menu.reset(host);
    flags_.hasItems = true;
    flags_.hasLoop = false;
    e.loopItem = Dict::null();
    flags_.hasIndex = host && host->count() > 50;
    e.radio = Value();
    flags_.hasRadio = false;
    e.action = QString();
    e.windowFields = Dict::null();
}

void AVCellList::configureAccessoryForItem(const Dict&, MenuListFields*, ItemCellHost* host)
{
    // Reads the flag set with the states, so it must run after them. Both accessory settings are
    // cleared because a reused cell may still carry them.
    if (flags().hasIndex) {
        setAccessoryView(nullptr);
        setAccessoryType(AccessoryType::None);
        return;
    }
    setAccessoryType(AccessoryType::DisclosureIndicator);
    setAccessoryView(host ? host->bvAccessoryView() : nullptr);
}

// Despite the field's name, this is the item's id, which getImage uses to look up the cover.
void AVCellList::findImageForItem(const Dict& item, MenuListFields*, ItemCellHost*) { elements().imagePath = item.value(QStringLiteral("id")); }

Image AVCellList::getImage()
{
    // Set whatever the lookup returns, so a row without a cover keeps the picture's space.
    flags_.hasArtwork = true;
    return Image::fromImage(ItemCovers::shared().artworkWithID(elements().imagePath));
}

void AVCellList::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
    findImageForItem(item, list, host);
    artwork()->setImage(getImage());
    artwork()->setHidden(false);
    QString year = stringForKey(item, QStringLiteral("year"));
    // An unknown year becomes an empty third line. The list still has three entries, so album and
    // artist stay in the same places.
    if (year == QLatin1String("0"))
        year.clear();
    layoutLines({stringForKey(item, QStringLiteral("album")), stringForKey(item, QStringLiteral("artist")), year}, host, true);
}

// Leaves the whole tap to the host; the row is neither selected nor deselected here.
void AVCellList::artworkPlay()
{
    if (ItemCellHost* host = menu())
        host->artworkPlay(artwork());
}

QString AVCellList::accessibilityLabel() const
{
    const Dict item = const_cast<AVCellList*>(this)->dataset();
    const AppDelegate& app = AppDelegate::shared();
    const QString album = stringForKey(item, QStringLiteral("album"));
    const QString by = app.globalDictString(QStringLiteral("BY"), QStringLiteral("by"));
    const QString artist = stringForKey(item, QStringLiteral("artist"));
    const QString year = stringForKey(item, QStringLiteral("year"));
    // Gives "Blue, by Trio" without a year and "Blue, by Trio, from 1999" with one.
    if (year.isEmpty() || year == QLatin1String("0"))
        return fillTemplate(QStringLiteral("%@, %@ %@"), {album, by, artist});
    const QString from = app.globalDictString(QStringLiteral("FROM"), QStringLiteral("from"));
    return fillTemplate(QStringLiteral("%@, %@ %@, %@ %@"), {album, by, artist, from, year});
}
