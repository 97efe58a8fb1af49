/*
 * Reads one menu or server item, draws it as a one-line row and gives derived cells the shared
 * steps for doing so. makeStatesForItem comes first: it stores the item, list and host and works
 * out the flags and the action, which the image, accessory and layout steps then read. Item images
 * go through findImageForItem, which picks a path, and getImage, which asks ItemCovers for it; the
 * plain row's menu icon goes through drawMenuImage4Item and setImage. List and host are held
 * weakly, so code that runs after drawing tests menu() for null.
 */
#include "SBCellBase.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Font.h"
#include "ImageView.h"
#include "ItemCovers.h"
#include "Label.h"
#include "MainMenuIcons.h"
#include "TableView.h"
#include "CurrentServer.h"

#include <QFontMetricsF>

namespace {
const QString kText = QStringLiteral("text");

// Tells an address from an id. "123" has no slash and is an id; "12/34" loses its outer digits,
// "/" is left, and it counts as an address.
bool isAddress(const QString& path)
{
    if (!path.contains(u'/'))
        return false;
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path[start].isDigit())
        ++start;
    while (end > start && path[end - 1].isDigit())
        --end;
    return end > start;
}
}

SBCellBase::SBCellBase(Style style, const QString& reuseIdentifier) : TableViewCell(style, reuseIdentifier) {}

SBCellBase::~SBCellBase() = default;

SBCellBase* SBCellBase::produceCell() { return new SBCellBase(Style::Default, cellIdentifier()); }

qreal SBCellBase::cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

QString SBCellBase::itemText(const Dict& item)
{
    // The test is for null, not for empty: a "homeMenuText" that is present but empty still wins
    // over "text".
    const QString home = stringForKey(item, QStringLiteral("homeMenuText"));
    return !home.isNull() ? home : stringForKey(item, kText);
}

QString SBCellBase::spokenText(const Dict& item)
{
    const QString text = itemText(item);
    return text.isEmpty() ? emptyWord() : text;
}

QString SBCellBase::emptyWord() { return AppDelegate::shared().globalDictString(QStringLiteral("EMPTY"), QString()); }

QString SBCellBase::absoluteAddress(const QString& path) { return resolvedOnCurrentServer(path); }

// The width is raised to at least 1 because callers subtract margins from it and could reach zero
// or less. Wrapped text can grow past the rectangle it is given, so the result is cut to maxHeight
// afterwards.
qreal SBCellBase::wrappedHeight(const Font& font, const QString& text, qreal width, qreal maxHeight)
{
    const QFontMetricsF metrics(font.qfont());
    const QRectF r = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), maxHeight), Qt::TextWordWrap, text);
    return std::min(r.height(), maxHeight);
}

// Asks the table at call time, since rows can move after the cell was drawn. Without a host or
// table the result is a default IndexPath, which directPlay tests with isValid().
IndexPath SBCellBase::indexPathInHost() const
{
    ItemCellHost* host = menu();
    TableView* table = host ? host->hostTableView() : nullptr;
    return table ? table->indexPathForCell(this) : IndexPath();
}

// Falls back to 320 while the cell has no host or table, so layout code still gets a usable width.
qreal SBCellBase::hostTableWidth() const
{
    ItemCellHost* host = menu();
    TableView* table = host ? host->hostTableView() : nullptr;
    return table ? table->bounds().width() : 320;
}

void SBCellBase::makeStatesForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu)
{
    makeStatesForElements(elements_, item, list, menu);
}

// Fills the container from the item and sets the matching flags. Run it before
// findImageForElements, configureAccessoryForItem and setImage, which read the window fields,
// flags, host and dataset left here.
void SBCellBase::makeStatesForElements(SBCElementContainer& e, const Dict& item, MenuListFields* list, ItemCellHost* menu)
{
    e.dataset = item;
    e.list.reset(list);
    e.menu.reset(menu);
    // The flags belong to the cell, not to the container passed in. They are cleared because a
    // reused cell still has those of its previous row.
    flags_.hasItems = false;
    flags_.hasLoop = false;
    e.loopItem = Dict::null();
    // An index needs a host with at least minRowsForIndex() rows and a list that does not refuse
    // it; without a host the flag is false.
    flags_.hasIndex = menu && menu->count() >= menu->minRowsForIndex() && !(list && list->noIndex());
    e.radio = item.value(QStringLiteral("radio"));
    e.action = findActionInItem(item, list);
    // Window fields of the list win; the item's own "window" is read only when the list gives
    // none. findImageForElements later takes its fallback icons from here.
    Dict window = list ? list->windowFields() : Dict::null();
    if (window.isNull())
        window = dictionaryForKey(item, QStringLiteral("window"));
    e.windowFields = window;
    // A "go" action without "nextWindow" marks the row as leading to a further list. The tests
    // below can add the mark for other reasons, but none of them takes it away.
    if (e.action == QLatin1String("go") && !item.contains(QStringLiteral("nextWindow")))
        flags_.hasItems = true;
    // An empty "item_loop" counts as no loop, which also keeps at(0) within range.
    const List loop = arrayForKey(item, QStringLiteral("item_loop"));
    if (!loop.isNull() && !loop.isEmpty()) {
        flags_.hasItems = true;
        flags_.hasLoop = true;
        e.loopItem = loop.at(0).toDict();
    }
    if (!flags_.hasItems && item.value(QStringLiteral("ZorvoItemType")) == Value(128))
        flags_.hasItems = true;
    if (!flags_.hasItems && item.contains(QStringLiteral("isANode")))
        flags_.hasItems = true;
}

// Looks in three places and stops at the first hit: the item's "action", the item's "actions",
// then the "actions" of the list's base fields. An item with only "go" therefore gives "go" even
// if the base offers "do". The result is a null text when nothing matches.
QString SBCellBase::findActionInItem(const Dict& item, MenuListFields* list)
{
    if (item.contains(QStringLiteral("action"))) {
        const Value action = item.value(QStringLiteral("action"));
        // A present "action" ends the search even when it is not a string; it then reads as
        // "none", and the base actions are not consulted.
        return action.isString() ? *action.stringPtr() : QStringLiteral("none");
    }
    // Within one set of actions "do" is tried before "go", so a set holding both gives "do".
    const auto doOrGo = [](const Dict& actions) -> QString {
        if (!dictionaryForKey(actions, QStringLiteral("do")).isNull())
            return QStringLiteral("do");
        if (!dictionaryForKey(actions, QStringLiteral("go")).isNull())
            return QStringLiteral("go");
        return QString();
    };
    const QString own = doOrGo(dictionaryForKey(item, QStringLiteral("actions")));
    if (!own.isNull())
        return own;
    const Dict base = list ? list->baseFields() : Dict::null();
    if (!base.isNull())
        return doOrGo(dictionaryForKey(base, QStringLiteral("actions")));
    return QString();
}

void SBCellBase::findImageForItem(const Dict& item, MenuListFields* list, ItemCellHost*)
{
    findImageForElements(elements_, item, list);
}

// Picks the first icon that is not null: the item's "icon-id", its "icon", then the same two keys
// of the window. The path is cleared first, so a list without images leaves it null and
// getImageForElements returns no image.
void SBCellBase::findImageForElements(SBCElementContainer& e, const Dict& item, MenuListFields* list)
{
    e.imagePath = Value();
    if (!list || !list->hasImages())
        return;
    const Dict window = e.windowFields;
    for (const Value& candidate : {nonNullObjextForKey(item, QStringLiteral("icon-id")), nonNullObjextForKey(item, QStringLiteral("icon")),
                                   nonNullObjextForKey(window, QStringLiteral("icon-id")), nonNullObjextForKey(window, QStringLiteral("icon"))}) {
        if (!candidate.isNull()) {
            e.imagePath = candidate;
            return;
        }
    }
}

Image SBCellBase::getImage() { return getImageForElements(elements_); }

// Resolves the path in steps: text with a slash is fetched as an address, while other text or a
// number is an id. An id tries the album named in the item's "params", then the album known for
// the track, and last a cover address built from the id. Only a path that is neither text nor
// number clears hasArtwork.
Image SBCellBase::getImageForElements(SBCElementContainer& e)
{
    flags_.hasArtwork = true;
    ItemCellHost* host = e.menu.get();
    ItemCovers& covers = ItemCovers::shared();
    const auto byAddress = [&](const QString& path) {
        if (host)
            host->setImageLoader(true);
        const QString absolute = absoluteAddress(path);
        // Stores the absolute form, so that currentArtworkString() returns the same address that
        // was requested from the covers.
        e.imagePath = absolute;
        return Image::fromImage(covers.artworkWithIDorURL(absolute, true, true, scaleImage()));
    };
    Value path = e.imagePath;
    if (path.isString()) {
        const QString trimmed = path.stringPtr()->trimmed();
        e.imagePath = trimmed;
        if (isAddress(trimmed))
            return byAddress(trimmed);
    } else if (!path.isNumber()) {
        flags_.hasArtwork = false;
        return Image();
    }
    const QString id = textForm(e.imagePath);
    if (host)
        host->setImageLoader(true);
    const Dict params = dictionaryForKey(e.dataset, QStringLiteral("params"));
    // "album_id" is preferred to "album"; either one makes the track lookup below unnecessary.
    for (const char* key : {"album_id", "album"}) {
        if (!params.isNull() && params.contains(QString::fromLatin1(key)))
            return Image::fromImage(covers.artworkWithID(params.value(QString::fromLatin1(key))));
    }
    const QString album = covers.album4Track(id);
    if (!album.isEmpty())
        return Image::fromImage(covers.artworkWithID(Value(album)));
    // Id 42 without a known album becomes "/music/42/cover.png", resolved against the current
    // server.
    return byAddress(QStringLiteral("/music/") + id + QStringLiteral("/cover.png"));
}

// Needs elements_.imagePath set beforehand, as drawMenuImage4Item does. Unlike getImageForElements
// it treats text as a path even without a slash, and it passes false where that method passes
// scaleImage().
Image SBCellBase::getMenuImage()
{
    ItemCellHost* host = menu();
    if (host)
        host->setImageLoader(true);
    flags_.hasArtwork = false;
    if (!elements_.imagePath.isString())
        return Image();
    const QString absolute = absoluteAddress(*elements_.imagePath.stringPtr());
    elements_.imagePath = absolute;
    flags_.hasArtwork = true;
    return Image::fromImage(ItemCovers::shared().artworkWithIDorURL(absolute, true, false, false));
}

// Tries the built-in icon for "menuIconID", then the one for "id", and only then loads the path in
// "menuIcon".
bool SBCellBase::drawMenuImage4Item(const Dict& item)
{
    Image image;
    const Value iconId = nonNullObjextForKey(item, QStringLiteral("menuIconID"));
    if (!iconId.isNull())
        image = MainMenuIcons::icon(textForm(iconId));
    if (image.isNull())
        image = MainMenuIcons::icon(stringForKey(item, QStringLiteral("id")));
    if (image.isNull()) {
        const Value menuIcon = nonNullObjextForKey(item, QStringLiteral("menuIcon"));
        if (menuIcon.isNull()) {
            // Sets an empty image on purpose: a reused cell would otherwise go on showing the icon
            // of its previous row.
            setImage(Image());
            return false;
        }
        elements_.imagePath = textForm(menuIcon);
        image = getMenuImage();
    }
    setImage(image);
    return true;
}

void SBCellBase::setImage(const Image& image)
{
    ItemCellHost* host = menu();
    imageView()->setImage(host ? host->bvMenuImage(image) : image);
    // On a menu screen the image is filed under the item's id as it was passed in, not in the
    // host's adapted form. That id is one of the keys drawMenuImage4Item looks up.
    if (host && host->isMenu())
        MainMenuIcons::setIcon(image, stringForKey(dataset(), QStringLiteral("id")));
    setNeedsLayout();
    setNeedsDisplay();
}

// Chooses between a track number, a check mark and a disclosure indicator. It relies on flags_ and
// elements_.radio from makeStatesForItem, so it has to run after that.
void SBCellBase::configureAccessoryForItem(const Dict& item, MenuListFields*, ItemCellHost* host)
{
    const Value index = nonNullObjextForKey(item, QStringLiteral("playlistIndex"));
    if (!index.isNull() && host && host->useTouchToPlay() && !flags_.hasIndex) {
        const QString number = textForm(index);
        const QString text = itemText(item);
        // A text such as "7. Intro" or "7 Intro" already shows number 7, so the accessory is
        // dropped rather than repeating it.
        if (text.startsWith(number + u'.') || text.startsWith(number + u' ')) {
            setAccessoryView(nullptr);
            setAccessoryType(AccessoryType::None);
            return;
        }
        // A label left from an earlier row is reused; a new one is made only when the accessory is
        // something else or missing.
        auto* label = qobject_cast<Label*>(accessoryView());
        if (!label) {
            label = new Label(Rect(0, 0, 20, 30));
            label->setFont(Font::systemFontOfSize(13));
            label->setAdjustsFontSizeToFitWidth(true);
            label->setMinimumFontSize(11);
            label->setTextAlignment(Label::TextAlignment::Right);
            label->setLineBreakMode(Label::LineBreakMode::HeadTruncation);
            label->setHighlightedTextColor(QColor(255, 255, 255));
            setAccessoryView(label);
        }
        label->setTextColor(host->bvLightTextColor());
        label->setBackgroundColor(host->bvBackgroundColor());
        // More than two characters lose the first one: "104" is shown as "04", while "12" stays
        // whole.
        label->setText(number.size() > 2 ? number.mid(1) : number);
        return;
    }
    if (flags_.hasIndex || !flags_.hasItems || flags_.hasRadio) {
        // Removes a number label or host view left from an earlier row before the check mark is
        // decided. A missing "radio" gives no mark.
        setAccessoryView(nullptr);
        const Value radio = elements_.radio;
        const bool checked = (radio.isNumber() || radio.isString()) && radio.toInt() != 0;
        setAccessoryType(checked ? AccessoryType::Checkmark : AccessoryType::None);
        return;
    }
    setAccessoryType(AccessoryType::DisclosureIndicator);
    setAccessoryView(host ? host->bvAccessoryView() : nullptr);
}

void SBCellBase::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    static const Font small = Font::boldSystemFontOfSize(13);
    static const Font large = Font::boldSystemFontOfSize(19);
    Label* label = textLabel();
    if (host)
        label->setTextColor(host->bvTextColor());
    label->setMinimumFontSize(13);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    label->setText(itemText(item));
    // The order matters: the accessory needs the new flags, and setting the image needs the new
    // host and dataset.
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
    drawMenuImage4Item(item);

    // Accessory and image are settled by now, so their room can be taken off: a 320 wide table
    // with both leaves 250 for the text.
    qreal width = hostTableWidth();
    if (accessoryType() != AccessoryType::None || accessoryView())
        width -= 30;
    if (!imageView()->image().isNull())
        width -= 40;
    // Measures at 13 points, the smallest size the label may shrink to. Below 19.5 the text counts
    // as one line and gets the 19 point font, which can shrink to fit; from 19.5 up it gets the
    // small font on two lines.
    const qreal height = wrappedHeight(small, label->text(), width, bounds().height());
    if (height >= 19.5) {
        label->setFont(small);
        label->setNumberOfLines(2);
    } else {
        label->setFont(large);
        label->setNumberOfLines(1);
    }
}

// Does nothing when the host is gone or the cell is not in its table at the moment.
void SBCellBase::directPlay()
{
    ItemCellHost* host = menu();
    const IndexPath path = indexPathInHost();
    if (host && path.isValid())
        host->selectRow(path);
}

QString SBCellBase::accessibilityLabel() const
{
    const QString text = spokenText(elements_.dataset);
    // Speaks a track number before the text, as in "7. Intro"; only a Label accessory with text
    // counts.
    if (auto* label = qobject_cast<Label*>(accessoryView()); label && !label->text().isEmpty())
        return label->text() + QStringLiteral(". ") + text;
    return text;
}
