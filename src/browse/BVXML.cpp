/*
 * Browses the item tree that a server command offers, one screen per level. A ZVXML list supplies
 * the entries for cmd_ and the criterion, Kind sorts each entry by its type and flags, and that
 * decides the look of its row and what a tap does: read a text, send a search, descend, play or
 * open a menu. Descending pushes another BVXML with the same command and the item's id as
 * criterion. On a playlist's screen offsetItem() is set, which adds the play-all row and play
 * modes and makes audio rows play at once.
 */
#include "BVXML.h"

#include "AppDelegate.h"
#include "BrowseRowViews.h"
#include "Color.h"
#include "CurrentServer.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "PartyModeQueries.h"
#include "SBCellBase.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "TextField.h"
#include "TextScreen.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVXML.h"

#include <memory>
#include <optional>

namespace {
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kTitle = QStringLiteral("title");
const QString kType = QStringLiteral("type");
const QString kImage = QStringLiteral("image");
const QString kItemId = QStringLiteral("item_id");
const QString kPlaylist = QStringLiteral("playlist");

// Unset until buildImageTable() has run, so itemImageTable() can tell a table not yet built from
// an empty one.
std::optional<QHash<QString, QString>>& imageTable()
{
    static std::optional<QHash<QString, QString>> table;
    return table;
}

// Maps the file names of pictures to bundled images. The table is shared by all screens and is
// filled at the first call; later calls return at once.
void buildImageTable()
{
    if (imageTable())
        return;
    imageTable() = QHash<QString, QString>{
        {"absolute.png", "absoluteradio65.png"}, {"accuradio.png", "accuradio65.png"}, {"bbc.png", "bbc65.png"},
        {"live365.png", "live36565.png"},         {"shoutcast.png", "shoutcast65.png"}, {"somafm.png", "somafm65.png"},
        {"skyfm.png", "sky.fm.png"},               {"difm.png", "difm65.png"},           {"radiofeeds.png", "radiofeeds66.png"},
    };
}

// What a browser item is.
struct Kind {
    // The four flags taken from the type exclude one another, while audio and children are read
    // separately and may both be set, or go with any type. The code below therefore depends on the
    // order in which it tests them.
    bool text = false, audio = false, children = false, link = false, search = false, playlist = false;
    QString label;
    explicit Kind(const Dict& item)
    {
        const QString type = stringForKey(item, kType);
        text = type == QLatin1String("text");
        link = type == QLatin1String("link");
        search = type == QLatin1String("search");
        playlist = type == kPlaylist;
        audio = item.value(QStringLiteral("isaudio")).toBool();
        children = item.value(QStringLiteral("hasitems")).toBool();
        label = stringForKey(item, kName);
        // The title steps in for a null name; a name that is merely empty stays as it is.
        if (label.isNull())
            label = stringForKey(item, kTitle);
    }
};

// The item_id key ties the screens together: itemIdsOnStack() and the play methods read the id
// back from the criterion under it.
Dict criterionOf(const Value& id) { return Dict{{kItemId, id}}; }
}

// --- Making screens ------------------------------------------------------------------------

BVXML::BVXML(const QString& title, const QString& cmd, int sortOrder) : BVBase(TableView::Style::Plain), cmd_(cmd)
{
    // No list is made here. Screens that go no further, the root screens, get theirs in
    // viewWillAppear().
    setTitle(title);
    setSortOrder(sortOrder);
}

// The criterion has to be set before makeList(), which reads it, along with the command and sort
// order that the delegated constructor stored.
BVXML::BVXML(const QString& title, const QString& cmd, const Dict& criterion, int sortOrder, const QString& search)
    : BVXML(title, cmd, sortOrder)
{
    setCriterion(criterion);
    buildImageTable();
    makeList(search);
}

// The screen starts without criterion or list, so nothing is requested until it is about to
// appear. isRoot_ later keeps the title out of the first section's header.
BVXML* BVXML::rootScreen(const QString& title, const QString& cmd, int sortOrder)
{
    auto* screen = new BVXML(title, cmd, sortOrder);
    screen->isRoot_ = true;
    return screen;
}

BVXML* BVXML::submenu(const QString& title, const QString& cmd, const Dict& criterion, bool asPlaylist, const QString& imagePath)
{
    auto* screen = new BVXML(title, cmd, criterion, SortFlag::Unsorted, QString());
    // Has to come before addPlayModes(), which does nothing while offsetItem() is false.
    screen->setOffsetItem(asPlaylist);
    screen->headlineImage_ = imagePath;
    screen->addPlayModes();
    return screen;
}

BVXML::~BVXML() = default;

// Makes the screens available by initialiser name. The first form leaves the sort order to
// rootScreen()'s default. Both root forms delay their request until the screen appears, while the
// last one makes its list during construction.
void BVXML::registerScreens()
{
    using A = const ScreenArguments&;
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand,
                                  [](A a) -> ViewController* { return rootScreen(a.title, textForm(a.command)); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initWithRootTitle:andCommand:andSortOrder:"),
                                  [](A a) -> ViewController* { return rootScreen(a.title, textForm(a.command), a.sortOrder); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initWithTitle:andCommand:andCriterion:andSortOrder:andSearchString:"),
                                  [](A a) -> ViewController* { return new BVXML(a.title, textForm(a.command), a.criterion, a.sortOrder, a.searchString); });
}

const QHash<QString, QString>* BVXML::itemImageTable() { return imageTable() ? &*imageTable() : nullptr; }

// Null when there is no list yet or it is of another class, so callers test the result before
// asking for images or menu style.
ZVXML* BVXML::xmlList() const { return qobject_cast<ZVXML*>(myList()); }

// Passes the search text on as given, where a null string stands for no search and an empty one
// for a search with empty text. News of the list arrives in announceListNew().
void BVXML::makeList(const QString& search)
{
    setList(ZVXML::withCommand(cmd_, criterion(), sortOrder(), search, ZVBaseList::Action(this, [this](ZVBaseList* l) { announceListNew(l); }), 100));
}

void BVXML::viewWillAppear(bool animated)
{
    // Gives a root screen its list on first appearance. A screen that is returned to still has its
    // list and makes no second request.
    if (!myList())
        makeList(QString());
    BVBase::viewWillAppear(animated);
}

// --- The look ----------------------------------------------------------------------------------

void BVXML::createRightBarButton() { createPlayModeBar(); }

void BVXML::addPlayModes()
{
    // Just playlist screens get the choice of modes; playItemWithIndexPath() and the play-all row
    // read it.
    if (offsetItem())
        addPlayModeStates();
}

// The answer can change from 44 to 66 when the list arrives and turns out to have images, which is
// why announceListNew() compares it with the table's height.
qreal BVXML::bvRowHeight() const
{
    const ZVXML* list = xmlList();
    return list && list->hasImages() ? 66 : 44;
}

qreal BVXML::bvSpecialRowHeight() const { return headlineImage_.isEmpty() ? 45 : 75; }

int BVXML::numberOfSectionsInTableView(TableView*)
{
    const int n = myList() ? int(myList()->indexes().size()) : 0;
    const int all = n + (offsetItem() ? 1 : 0);
    // The table keeps one section even with no list or an empty one.
    return all < 2 ? 1 : all;
}

QString BVXML::tableViewTitleForHeaderInSection(TableView*, int section)
{
    const int s = listSection(section);
    const ZVBaseList* list = myList();
    if (s < 0 || !list || s >= list->indexes().size())
        return QString();
    // The first list section carries the screen's title as its header, except on a root screen.
    // Later sections are named according to the sort order.
    if (s == 0)
        return isRoot_ ? QString() : title();
    return sectionTitleByOrder(s, {SortFlag::Name, SortFlag::TitleServerOrder});
}

// Returns -1 where rows need no height of their own; configureCell() then falls back to
// bvRowHeight(). Heights are worked out row by row if there is a play-all row, which differs from
// the others, or a menu-style list, whose texts wrap.
qreal BVXML::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const ZVXML* list = xmlList();
    const bool menuStyle = list && list->isMenuStyle();
    if (!offsetItem() && !menuStyle)
        return -1;
    if (listSection(indexPath.section()) < 0)
        return bvSpecialRowHeight();
    const Dict item = itemAt(indexPath);
    const Kind kind(item);
    if (menuStyle && kind.text) {
        // A picture narrows the text: with 66-point rows it wraps at 285 - 66 = 219, without a
        // picture at 285. The 10 points added leave room around the wrapped lines.
        const qreal w = item.contains(kImage) ? bvRowHeight() : 0;
        return SBCellBase::wrappedHeight(BrowseRowViews::plain15(), kind.label, 285 - w, 10000) + 10;
    }
    return bvRowHeight();
}

QString BVXML::getElementForIndexPath(const IndexPath& indexPath) { return stringForKey(itemAt(indexPath), kId); }

// Turns a table position into an entry and, if asked, its row in the whole list. The row is -1
// when there is no list or no such entry, and the entry is then null; callers that write to a cell
// or play must expect that.
Dict BVXML::itemAt(const IndexPath& indexPath, int* row) const
{
    const ZVBaseList* list = myList();
    const int r = list ? list->rowForIndexPath(listPath(indexPath), offsetItem()) : -1;
    if (row)
        *row = r;
    // A missing list has already given r = -1, so the pointer is not followed when it is null.
    return r < 0 ? Dict::null() : list->entryForRow(r);
}

// --- Cells -------------------------------------------------------------------------------------

TableViewCell* BVXML::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    // Builds one cell that can take each form: label, search field with its mark, and picture.
    // Which parts show is settled in configureCell(), so a reused cell can change from one form to
    // another. For a height of 44 the label starts at y = 1, the field at 10 and the mark at 7.
    const qreal h = bvRowHeight();
    TableViewCell* cell = BrowseRowViews::newCell(identifier, bvBackgroundColor());
    BrowseRowViews::addTitle(cell, Rect(11, (h - 42) / 2, 285, 42), 0, bvTextColor());
    BrowseRowViews::addSearchField(cell, Rect(11, h / 2 - 13 + 1, 225, 26), this);
    BrowseRowViews::addSearchMark(cell, Point(250, h / 2 - 15));
    auto* image = new ZVImageControl(Rect(0, 0, h, h));
    image->setTag(kImageTag);
    image->setHidden(true);
    image->setContentMode(View::ContentMode::ScaleAspectFit);
    // A touch on the picture goes to artworkPlay() and so has its own effect, apart from selecting
    // the row.
    image->addTarget(Action(this, QStringLiteral("artworkPlay"), [this](QObject* sender, const Event*) { artworkPlay(qobject_cast<Control*>(sender)); }),
                     Control::TouchUpInside);
    cell->contentView()->addSubview(image);
    return cell;
}

// Switches a cell between its label and its search field. The field and mark are placed anew for
// the current width: a table 320 wide gives a field of 225 and a mark at x = 250, the same as in a
// new cell.
void BVXML::showLabelForm(TableViewCell* cell, bool label)
{
    const qreal tw = tableWidth();
    // A cell that has not been laid out has no height yet, so the standard row height stands in.
    const qreal h = cell->bounds().height() > 0 ? cell->bounds().height() : bvRowHeight();
    if (auto* l = qobject_cast<Label*>(cell->viewWithTag(kLabelTag)))
        l->setHidden(!label);
    if (auto* field = qobject_cast<TextField*>(cell->viewWithTag(kFieldTag))) {
        field->setHidden(label);
        // Keeps a hidden field from being offered to assistive technology.
        field->setIsAccessibilityElement(!label);
        if (!label)
            field->setFrame(Rect(11, h / 2 - 13 + 1, tw - 95, 26));
    }
    if (auto* mark = qobject_cast<ImageView*>(cell->viewWithTag(kSearchMarkTag))) {
        mark->setHidden(label);
        if (!label)
            BrowseRowViews::moveTo(mark, Point(tw - 70, (h - mark->frame().height()) / 2));
    }
}

void BVXML::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        configureSpecialCell(cell, indexPath);
        return;
    }
    int row = -1;
    const Dict item = itemAt(indexPath, &row);
    const Kind kind(item);
    const qreal tw = tableWidth();
    // A result of -1 means the row has the standard height.
    const qreal h = tableViewHeightForRowAtIndexPath(tableView(), indexPath) > 0 ? tableViewHeightForRowAtIndexPath(tableView(), indexPath)
                                                                                  : bvRowHeight();
    const ZVXML* list = xmlList();
    const bool menuStyle = list && list->isMenuStyle();

    cell->setAccessoryType(TableViewCell::AccessoryType::None);
    // The arrow promises a further screen. It is left out for audio on a playlist's screen, since
    // a tap there plays even if the item has children, and for lists longer than kDisclosureUpTo.
    if (count() <= kDisclosureUpTo && (kind.children || kind.text) && !(kind.audio && offsetItem()))
        cell->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    // announceImageLoaded() reads this tag to get from a visible cell back to its entry, so it
    // must remain the list row.
    cell->setTag(row);
    const bool pictured = !item.isNull() && item.contains(kImage);
    const qreal w = pictured ? bvRowHeight() : 0;
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kLabelTag));
    // With a table 320 wide the label starts at 11 and is 285 wide; beside a 66-point picture it
    // starts at 77 and is 219 wide. The branches below may replace this frame.
    if (label)
        label->setFrame(Rect(w + 11, (h - 42) / 2, tw - 35 - w, 42));
    auto* field = qobject_cast<TextField*>(cell->viewWithTag(kFieldTag));
    bool labelForm = true;
    // An entry that is not there yet gives an empty label, so that a reused cell does not show its
    // old text.
    if (item.isNull()) {
        if (label) {
            label->setText(QString());
            label->setNumberOfLines(1);
            label->setLineBreakMode(Label::LineBreakMode::TailTruncation);
        }
    } else if (kind.search && field) {
        const Value named = nonNullObjextForKey(item, kName);
        const Value text = named.isNull() ? nonNullObjextForKey(item, kTitle) : named;
        field->setPlaceholder(text.isString() ? text.toString() : QString());
        labelForm = false;
    } else if (label) {
        // Estimates how many characters fit on one line. At a width of 320 a text counts as long
        // from 30 characters on, and beside a 66-point picture from 23 on, as 320 / 11 - 66 / 10
        // is cut to 22.
        const bool longText = kind.text && kind.label.size() > int(tw / 11 - w / 10);
        if (longText) {
            label->setLineBreakMode(Label::LineBreakMode::WordWrap);
            label->setNumberOfLines(0);
            label->setFont(BrowseRowViews::plain15());
            // In menu style the row grows with its text and shows it whole, so the arrow is
            // removed. Elsewhere the text is confined to the row's height and a tap opens it in
            // full.
            if (menuStyle) {
                label->setFrame(Rect(w + 11, 0, tw - 35 - w, SBCellBase::wrappedHeight(BrowseRowViews::plain15(), kind.label, tw - 20 - w, 10000) + 9));
                cell->setAccessoryType(TableViewCell::AccessoryType::None);
            } else {
                label->setFrame(Rect(w + 11, 0, tw - 35 - w, h - 1));
            }
        } else {
            // Undoes the wrapping and the smaller font that a long text may have left in a reused
            // cell.
            label->setLineBreakMode(Label::LineBreakMode::TailTruncation);
            label->setFont(BrowseRowViews::bold19());
            label->setNumberOfLines(1);
        }
    }
    // Marks rows that play: those with audio, and those that neither link nor hold items. A plain
    // folder gets no mark, and neither does a row with a picture, since the picture takes that
    // place.
    const bool arrow = !item.isNull() && !kind.text && !kind.search && !pictured && (kind.audio || !(kind.link || kind.children));
    if (arrow) {
        cell->imageView()->setImage(Image::named(QStringLiteral("rightarrowSmall.png")));
        // Moves the label right to clear the mark, from x = 11 to 30, and narrows it by 20.
        if (label)
            label->setFrame(Rect(w + 30, (h - 42) / 2, tw - 55 - w, 42));
    } else {
        cell->imageView()->setImage(Image());
    }
    if (auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kImageTag))) {
        const Value path = item.isNull() ? Value() : item.value(kImage);
        // Decided anew on every pass, because a reused cell may still show the picture of its
        // former entry.
        image->setHidden(!path.isString());
        if (path.isString()) {
            image->setFrame(Rect(0, 0, bvRowHeight(), bvRowHeight()));
            image->setImage(imageFor(*path.stringPtr()));
        }
    }
    if (label)
        label->setText(item.isNull() ? QString() : kind.label);
    // Comes last, when the form is known; for a search row it hides the label that was filled
    // above.
    showLabelForm(cell, labelForm);
}

// Finds the picture for a path. A bundled image wins if the part after the last slash is in the
// table: images/bbc.png gives bbc65.png with no request. Other paths are asked for by full
// address, with relative ones resolved on the current server.
Image BVXML::imageFor(const QString& path)
{
    const QString ending = path.section(u'/', -1);
    if (const QHash<QString, QString>* table = itemImageTable(); table && table->contains(ending))
        return Image::named(table->value(ending));
    // Registered before the request, so that a picture arriving later reaches
    // announceImageLoaded().
    registerForImages(ListEvent::ImageLoaded);
    const QString address = path.startsWith(QLatin1String("http")) ? path : resolvedOnCurrentServer(path);
    return Image::fromImage(ZVAlbums::getArtworkWithIDorURL(address, true));
}

// Sets the frame, picture and visibility in both forms, because the cell may be reused. A headline
// picture moves the label from x = 10 to 85. The label is centred in the row: y is 22 at a height
// of 75 and 7 at 45.
void BVXML::configureSpecialCell(TableViewCell* cell, const IndexPath&)
{
    showPlayAllText(cell, true);
    const qreal tw = tableWidth();
    const qreal h = bvSpecialRowHeight();
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag));
    auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag));
    if (!headlineImage_.isEmpty()) {
        if (label)
            label->setFrame(Rect(85, (h - 1 - 30) / 2, tw - 120, 30));
        if (image) {
            image->setImage(imageFor(headlineImage_));
            image->setHidden(false);
        }
        return;
    }
    if (label)
        label->setFrame(Rect(10, (h - 1 - 30) / 2, tw - 45, 30));
    if (image) {
        image->setImage(Image());
        image->setHidden(true);
    }
}

// --- Events ------------------------------------------------------------------------------------

void BVXML::announceListNew(ZVBaseList* list)
{
    // The base handles the news first. After that the table is reloaded if images have changed the
    // row height, or if the list is in menu style, where each height depends on a text that has
    // just arrived.
    BVBase::announceListNew(list);
    const ZVXML* mine = xmlList();
    if (!mine || !isViewLoaded())
        return;
    TableView* table = tableView();
    if (table->rowHeight() != bvRowHeight() || mine->isMenuStyle()) {
        table->setRowHeight(bvRowHeight());
        table->reloadData();
    }
}

// Puts an arrived picture into the visible cells that want it; other rows ask for theirs through
// imageFor() when they are configured. Announcements that carry a row number are ignored here.
void BVXML::announceImageLoaded(const QImage& image, int row, const QString& idOrAddress)
{
    if (row != -1 || !isViewLoaded())
        return;
    const Image shown = Image::fromImage(image);
    for (TableViewCell* cell : tableView()->visibleCells()) {
        if (offsetItem() && cell->reuseIdentifier() == kSpecialCellIdentifier) {
            // Compares endings because the item may hold a relative path while the announcement
            // carries the full address.
            if (!headlineImage_.isEmpty() && idOrAddress.endsWith(headlineImage_)) {
                if (auto* control = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag)))
                    control->setImage(shown);
                return;
            }
            // The play-all cell has no list row in its tag, so it must not reach the lookup below.
            continue;
        }
        const Dict item = myList() ? myList()->entryForRow(cell->tag()) : Dict::null();
        const QString path = stringForKey(item, kImage);
        if (!path.isEmpty() && idOrAddress.endsWith(path)) {
            if (auto* control = qobject_cast<ZVImageControl*>(cell->viewWithTag(kImageTag)))
                control->setImage(shown);
        }
    }
}

// --- Selecting, descending and playing ------------------------------------------------------------

void BVXML::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The tests run from the most specific to the most general, and their order matters: an item
    // may be audio and hold others as well, and the first test that fits decides.
    if (listSection(indexPath.section()) < 0) {
        specialItemActionForIndexPath(indexPath);
        return;
    }
    const Dict item = itemAt(indexPath);
    if (item.isNull())
        return;
    const Kind kind(item);
    const ZVXML* list = xmlList();
    // In menu style the row already shows the whole text, so no reading screen opens.
    if (kind.text && !(list && list->isMenuStyle())) {
        if (NavigationController* nav = navigationController())
            nav->pushViewController(new TextScreen(title(), kind.label, bvBackgroundColor()), true);
        return;
    }
    if (kind.search) {
        // The typed text lives in the cell's field and nowhere else, so without a cell there is
        // nothing to send.
        TableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
        auto* field = cell ? qobject_cast<TextField*>(cell->viewWithTag(kFieldTag)) : nullptr;
        const Value id = nonNullObjextForKey(item, kId);
        if (!field || id.isNull())
            return;
        // Sent as typed: an empty field is an empty search text, not none.
        const QString text = field->text().isNull() ? QStringLiteral("") : field->text();
        // The result screen is made with the search item's id as criterion and the typed text
        // beside it. Typing jazz into an item labelled Search gives the title jazz - Search.
        if (NavigationController* nav = navigationController())
            nav->pushViewController(new BVXML(fillTemplate(QStringLiteral("%@ - %@"), {text, kind.label}), cmd_, criterionOf(id), SortFlag::Unsorted, text), true);
        return;
    }
    // Audio that also holds items plays on a playlist's screen but is opened elsewhere, by the
    // test that follows. Outside a playlist, directPlayWithIndexPath() leads to the context menu
    // instead of playing at once.
    if ((kind.audio && !kind.children) || (kind.audio && offsetItem())) {
        table->deselectRowAtIndexPath(indexPath, true);
        if (offsetItem())
            playItemWithIndexPath(indexPath);
        else
            directPlayWithIndexPath(indexPath);
        return;
    }
    if (kind.children || kind.link) {
        descendInto(item);
        return;
    }
    // What is left has neither audio, items nor a link; it is sent to the player as a single item.
    table->deselectRowAtIndexPath(indexPath, true);
    playItemWithIndexPath(indexPath);
}

void BVXML::tableViewAccessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath& indexPath) { descendInto(itemAt(indexPath)); }

// Opens an item as a new screen under the same command. An entry without an id is ignored, since
// the id is the new screen's criterion. A playlist item also passes on its picture and gets the
// play-all row.
void BVXML::descendInto(const Dict& item)
{
    const Value id = nonNullObjextForKey(item, kId);
    if (id.isNull())
        return;
    const Kind kind(item);
    const Value image = item.value(kImage);
    BVXML* screen = submenu(kind.label, cmd_, criterionOf(id), kind.playlist, kind.playlist && image.isString() ? *image.stringPtr() : QString());
    if (NavigationController* nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

QStringList BVXML::itemIdsOnStack() const
{
    QStringList ids;
    const NavigationController* nav = navigationController();
    // Without a navigation controller the screen stands for the whole stack. The const_cast just
    // fits the list's element type; nothing is changed through it.
    for (ViewController* screen : nav ? nav->viewControllers() : QList<ViewController*>{const_cast<BVXML*>(this)}) {
        // Screens of another command are passed over, because their ids belong to a different
        // tree.
        if (const auto* xml = qobject_cast<const BVXML*>(screen); xml && xml->cmd_ == cmd_)
            ids << stringForKey(xml->criterion(), kItemId);
    }
    return ids;
}

// Opens the first entry without a tap if it is a playlist, and tells the caller whether it did. It
// judges by entry 0 alone, and the inhibitPushout state switches it off.
bool BVXML::pushout()
{
    if (AppDelegate::shared().boolAppStateForKey(QStringLiteral("inhibitPushout")) || !myList())
        return false;
    const Dict only = myList()->entryForRow(0);
    if (stringForKey(only, kType) != kPlaylist)
        return false;
    // A menu that holds itself would open itself for ever.
    if (itemIdsOnStack().contains(stringForKey(only, kId))) {
        Log::line(fillTemplate(QStringLiteral("Item %@ of \"%@ items\" holds itself: not opened by itself"), {stringForKey(only, kId), cmd_}));
        return false;
    }
    descendInto(only);
    setPopout(true);
    return true;
}

// Plays one item in the current mode. For load on a playlist's screen it loads the whole playlist
// and starts at the item, so that the rest follows; in the other cases it sends the item by
// itself.
void BVXML::playItemWithIndexPath(const IndexPath& indexPath)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    int row = -1;
    const Dict item = itemAt(indexPath, &row);
    if (item.isNull())
        return;
    const QString mode = playModeOrDefault();
    const Value id = nonNullObjextForKey(item, kId);
    // Without a player the commands reach nobody; "load" still leads to Now Playing.
    const auto single = [&] {
        if (player)
            player->xmlControl(cmd_, mode, id);
        if (mode == kLoad)
            switchOnPlay(true);
    };
    // Adding or inserting concerns the one item, and outside a playlist there is no surrounding
    // list to load.
    if (mode != kLoad || !offsetItem()) {
        single();
        return;
    }
    // Works out the item's place in the loaded playlist, where rows without audio do not count. If
    // the fourth row is tapped and the three before it are a text and two audio items, the index
    // is 2.
    int audioBefore = 0;
    for (int r = 0; r < row; ++r) {
        const Dict before = myList()->entryForRow(r);
        // A nested playlist stands for a number of tracks that cannot be told from its row, so no
        // index can be worked out and the item is played alone.
        if (stringForKey(before, kType) == kPlaylist) {
            single();
            return;
        }
        audioBefore += before.value(QStringLiteral("isaudio")).toBool() ? 1 : 0;
    }
    const Value playlistId = nonNullObjextForKey(criterion(), kItemId);
    if (playlistId.isNull())
        return;
    if (player) {
        // The order matters: shuffle goes off first so that the index counts in list order, then
        // the playlist is loaded, and then the player jumps. A shuffle of 0 or -1 needs no
        // command.
        List fragments;
        const int shuffle = player->shuffle();
        if (shuffle != 0 && shuffle != -1)
            fragments.append(List{kPlaylist, QStringLiteral("shuffle"), 0});
        fragments.append(List{cmd_, kPlaylist, kLoad, QStringLiteral("item_id:") + textForm(playlistId)});
        fragments.append(List{kPlaylist, QStringLiteral("index"), audioBefore});
        player->requestMultipleCMDsSerialized(fragments, nullptr, {}, {});
    }
    switchOnPlay(true);
}

// Acts on the whole playlist, whose id is the screen's own criterion; without that id or a player
// nothing is sent. Add and insert go out as one command.
void BVXML::specialItemActionForIndexPath(const IndexPath& indexPath)
{
    if (isViewLoaded())
        tableView()->deselectRowAtIndexPath(indexPath, true);
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const Value playlistId = nonNullObjextForKey(criterion(), kItemId);
    if (!player || playlistId.isNull())
        return;
    const QString mode = playModeOrDefault();
    // Here shuffle is switched on, and after the load, so that it applies to the new playlist.
    // This differs from playItemWithIndexPath(), which turns shuffle off to keep its index right.
    if (mode == kLoad && player->playothertracks()) {
        player->requestMultipleCMDsSerialized(List{List{cmd_, kPlaylist, kLoad, QStringLiteral("item_id:") + textForm(playlistId)},
                                                   List{kPlaylist, QStringLiteral("shuffle"), 1}},
                                              nullptr, {}, {});
        switchOnPlay(true);
        return;
    }
    player->xmlControl(cmd_, mode, playlistId);
}

// A touch on a picture loads that item at once, whatever the current play mode. On a playlist's
// screen it does nothing.
void BVXML::artworkPlay(Control* control)
{
    if (offsetItem())
        return;
    IndexPath path;
    TableViewCell* cell = rowCell(control, &path);
    if (!cell)
        return;
    // Under the play block this ends in the context menu, where the Play entry is missing but the
    // item can still be queued.
    if (PartyModeQueries::blockPlay()) {
        directPlayWithIndexPath(path);
        return;
    }
    const Value id = nonNullObjextForKey(itemAt(path), kId);
    if (id.isNull())
        return;
    showTouched(cell, path);
    if (ZVPlayer* player = ZVPlayer::currentPlayer())
        player->xmlControl(cmd_, kLoad, id);
    switchOnPlay(true);
}

// On a playlist's screen an item that holds others is opened; in other cases the item's menu is
// shown.
void BVXML::directPlayWithIndexPath(const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        specialItemActionForIndexPath(indexPath);
        return;
    }
    const Dict item = itemAt(indexPath);
    if (offsetItem() && Kind(item).children) {
        descendInto(item);
        return;
    }
    contextMenu(indexPath);
}

void BVXML::contextMenu(const IndexPath& indexPath)
{
    const Dict item = itemAt(indexPath);
    const Kind kind(item);
    const Value id = nonNullObjextForKey(item, kId);
    // The menu's commands need something playable and an id to name it, so other items get no
    // menu.
    if (!kind.audio || id.isNull())
        return;
    const AppDelegate& app = AppDelegate::shared();
    struct Entry {
        const char* token;
        const char* text;
        const char* icon;
        const char* nextWindow;
        const QString& mode;
    };
    // Each line becomes one menu entry, with its text looked up by token and the English text as
    // fallback. Play leads to Now Playing, the other two back to the parent screen.
    const Entry entries[] = {{"PLAY", "Play", "play", "nowPlaying", kLoad},
                             {"PLAY_NEXT", "Play next", "insert", "parent", kInsert},
                             {"ADD_TO_END", "Add to end", "add", "parent", kAdd}};
    List menu;
    for (const Entry& e : entries) {
        // The block removes just the entry that would replace the playlist; Play next and Add to
        // end remain.
        if (e.mode == kLoad && PartyModeQueries::blockPlay())
            continue;
        // The action has the form the menu screen carries out: the command words for this mode,
        // with the item's id as parameter.
        const Dict action{{"nextWindow", e.nextWindow}, {"cmd", List{cmd_, kPlaylist, e.mode}}, {"params", Dict{{kItemId, id}}}};
        menu.append(Dict{{"text", app.globalDictString(QString::fromLatin1(e.token), QString::fromLatin1(e.text))},
                         {"menuIconID", e.icon},
                         {"nextWindow", e.nextWindow},
                         {"actions", Dict{{"do", action}}}});
    }
    ScreenArguments arguments;
    arguments.itemTitle = kind.label;
    arguments.entries = menu;
    showContextMenu(ScreenClasses::make(QStringLiteral("BVContextMenu"), QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andMenu:"), arguments),
                    indexPath);
}
