/*
 * Shows a menu's entries as table rows and decides what a tap on one of them does. makeList()
 * builds the list from nodes, inline data or a command, and the list reports back to
 * announceListNew(), which takes over its window fields and title. itemAt() turns a table path
 * into an entry, and the choice of cell, the row height and the selection all start from that
 * entry. A tap is tested against a fixed order of cases that ends in doAction() or goAction().
 * Covers arrive separately and are matched against the cells on view, not against stored rows.
 */
#include "BVMenu.h"

#include "AppDelegate.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "CurrentServer.h"
#include "DictionaryZorvo.h"
#include "ItemCellClasses.h"
#include "Log.h"
#include "MenuScreenNames.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PartyModeQueries.h"
#include "SBCellBase.h"
#include "ScreenClasses.h"
#include "TabBarController.h"
#include "UrlOpener.h"
#include "ZVAlbums.h"
#include "ZVMenuRegistry.h"
#include "ZVSortFlags.h"

namespace {
const QString kText = QStringLiteral("text");
const QString kWindow = QStringLiteral("window");
const QString kItemLoop = QStringLiteral("item_loop");
const QString kContextMenuClass = QStringLiteral("BVContextMenu");
const QString kImageViewerClass = QStringLiteral("ZVSplashImage");
constexpr int kFirstPage = 100;

// True for one or more digits and nothing else: "12" passes, while "-12", "1.5" and an empty text
// do not.
bool isNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}
}

// --- Making the screen ----------------------------------------------------------------------------

BVMenu::BVMenu(Source source, const QString& title, const Value& command, const Dict& windowFields, int sortOrder, QObject* parent)
    : BVBase(TableView::Style::Plain, parent), source_(source), cmd_(command.toDict()), windowFields_(windowFields)
{
    setTitle(title);
    setSortOrder(sortOrder);
    // The mere presence of a non-null "setupWindow" makes the screen modal, and pushScreen() hands
    // that state on to the browse screens opened from it.
    if (!windowFields_.isNull() && !nonNullObjextForKey(windowFields_, QStringLiteral("setupWindow")).isNull())
        setIsModal(true);
    if (source == Source::Root || source == Source::Nodes) {
        isRoot_ = true;
        navigationItem()->setTitle(title);
    }
    // Only a command is complete at this point. The factories fill data_ or nodes_ after the
    // constructor returns, and makeList() reads them, so those screens get their list later.
    if (source == Source::Command)
        makeList();
}

BVMenu::BVMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder, QObject* parent)
    : BVMenu(Source::Command, title, command, windowFields, sortOrder, parent)
{
}

BVMenu* BVMenu::withData(const QString& title, const Dict& item, int sortOrder)
{
    // Null tells the caller that the entry holds no inline menu; pushScreen() accepts that null
    // and does nothing.
    if (arrayForKey(item, kItemLoop).isNull())
        return nullptr;
    auto* menu = new BVMenu(Source::Data, title, Value(), dictionaryForKey(item, kWindow), sortOrder);
    // The data must be in place before makeList(), which reads both the entries and their count
    // from it.
    menu->data_ = item;
    menu->makeList();
    return menu;
}

BVMenu* BVMenu::rootMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder)
{
    auto* menu = new BVMenu(Source::Root, title, command, windowFields, sortOrder);
    // Without a command the root menu shows these two nodes. makeList() looks at the nodes first,
    // so the null command is not used for the list, which viewWillAppear() makes on first showing.
    if (menu->cmd_.isNull())
        menu->nodes_ = QStringList{QStringLiteral("myMusic"), QStringLiteral("home")};
    return menu;
}

BVMenu* BVMenu::nodeMenu(const QString& title, const Value& nodes, const Dict& windowFields)
{
    auto* menu = new BVMenu(Source::Nodes, title, Value(), windowFields, kNodeOrder);
    // One node or a list of them is accepted: "home" gives one name, ["a", "b"] gives two in the
    // same order.
    if (nodes.isList()) {
        for (const Value& node : nodes.toList())
            menu->nodes_.append(textForm(node));
    } else if (!nodes.isNull()) {
        menu->nodes_.append(textForm(nodes));
    }
    return menu;
}

void BVMenu::registerScreens()
{
    using namespace MenuScreenNames;
    ScreenClasses::registerScreen(kMenuClass, kCommandInit, [](const ScreenArguments& a) {
        return new BVMenu(a.title, a.command, a.windowFields, a.sortOrder);
    });
    // The command argument carries the inline data for this initialiser.
    ScreenClasses::registerScreen(kMenuClass, kDataInit, [](const ScreenArguments& a) -> ViewController* {
        return withData(a.title, a.command.toDict(), a.sortOrder);
    });
    ScreenClasses::registerScreen(kMenuClass, kRootCommandInit, [](const ScreenArguments& a) -> ViewController* {
        return rootMenu(a.title, a.command, a.windowFields, a.sortOrder);
    });
    // This initialiser has neither window fields nor a sort order, so null and the server's order
    // stand in; both menu classes below share it.
    const auto root = [](const ScreenArguments& a) -> ViewController* { return rootMenu(a.title, a.command, Dict::null(), kServerOrder); };
    ScreenClasses::registerScreen(kMenuClass, ScreenClasses::kRootTitleAndCommand, root);
    // The radio menu is the plain menu by another name: nothing of its own.
    ScreenClasses::registerScreen(kRadiosMenuClass, ScreenClasses::kRootTitleAndCommand, root);
    // The command argument carries the node or list of nodes here.
    ScreenClasses::registerScreen(kMenuClass, kNodeInit, [](const ScreenArguments& a) -> ViewController* {
        return nodeMenu(a.title, a.command, a.windowFields);
    });
}

// Ends the registration made by setImageLoader(), which names this screen as its target; without
// this ZVAlbums would keep a target that no longer exists.
BVMenu::~BVMenu() { ZVAlbums::classSide().unregisterNotifiersForTarget(this); }

void BVMenu::makeList()
{
    const ZVBaseList::Action action(this, [this](ZVBaseList* list) { announceListNew(list); });
    std::unique_ptr<ZVMenu> list;
    // Nodes come before data and command, so a root menu that fell back to its default nodes gets
    // a node list although its source is Root.
    if (!nodes_.isEmpty())
        list = ZVMenu::withNodes(Value(QStringList(nodes_)), action);
    else if (source_ == Source::Data)
        list = ZVMenu::withData(data_, sortOrder(), action, std::max(1, arrayForKey(data_, kItemLoop).size()));
    else
        list = ZVMenu::withCommand(cmd_, sortOrder(), action, kFirstPage);
    setList(std::move(list));
}

void BVMenu::addCustomItems(const List& items)
{
    // The entries are handed straight to the list and not kept here, so the list must exist before
    // this is called. An empty array is passed on as null.
    if (ZVMenu* list = menuList())
        list->setCustomItems(items.isEmpty() ? List::null() : items);
}

// --- Queries --------------------------------------------------------------------------------------

QString BVMenu::getMenuId()
{
    if (windowFields_.isNull())
        return QString();
    // The screen's own "windowId" wins over the one nested under "base", and the keys match in any
    // letter case.
    const QString id = stringForCaseInsensitiveKey(windowFields_, QStringLiteral("windowId"));
    if (!id.isNull())
        return id;
    return stringForCaseInsensitiveKey(dictionaryForKey(windowFields_, QStringLiteral("base")), QStringLiteral("windowId"));
}

Dict BVMenu::itemAt(const IndexPath& indexPath) const
{
    // The table may have one extra section above the list's own; listPath() and offsetItem() take
    // it into account. Without a list the entry is null, which callers must test for.
    const ZVMenu* list = menuList();
    return list ? list->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
}

QString BVMenu::getElementForIndexPath(const IndexPath& indexPath) { return stringForKey(itemAt(indexPath), QStringLiteral("id")); }

int BVMenu::minRowsForIndex() const
{
    // A list can switch the section index off for itself; otherwise the base's threshold applies.
    const ZVMenu* list = menuList();
    return list && list->noIndex() ? kNoIndex : BVBase::minRowsForIndex();
}

qreal BVMenu::bvRowHeight() const
{
    // One image in the list makes its rows tall whatever their text. Otherwise the line count
    // decides: one line gives the low row, two give the tall one.
    const ZVMenu* list = menuList();
    if (!list)
        return kOneLineRow;
    if (list->hasImages())
        return kTallRow;
    return list->maxLines() < 2 ? kOneLineRow : kTallRow;
}

QColor BVMenu::bvSelectionColor() const
{
    return isInPlayerManagementPage() ? Color::rgb255(145, 181, 225) : Color::rgb255(29, 74, 128);
}

QString BVMenu::style() const
{
    // Worked out on first use and then kept. A command without the type "slideshow", or no command
    // at all, gives "non-slideshow".
    if (style_.isNull()) {
        const Value type = dictionaryForKey(cmd_, QStringLiteral("params")).value(QStringLiteral("type"));
        style_ = type == Value("slideshow") ? QStringLiteral("slideshow") : QStringLiteral("non-slideshow");
    }
    return style_;
}

// A menu of nodes reports its splash help as already shown, so the base is not asked.
bool BVMenu::didShowSplashHelp(bool set) { return !nodes_.isEmpty() ? true : BVBase::didShowSplashHelp(set); }

void BVMenu::setImageLoader(bool tracks)
{
    // The first call settles which events are registered; later calls change nothing, whatever
    // their argument.
    if (imageLoader_)
        return;
    imageLoader_ = true;
    ZVAlbums::classSide().registerMasterNotifier(this, uint32_t(ListEvent::ImageLoaded) | (tracks ? uint32_t(ListEvent::TrackImageLoaded) : 0u));
}

// --- Sections and headers ---------------------------------------------------------------------------

int BVMenu::numberOfSectionsInTableView(TableView*)
{
    const ZVMenu* list = menuList();
    // A list without indexes still counts as one section, and the extra section adds one: no
    // indexes give 1, three indexes with the extra section give 4.
    const int sections = std::max(1, list ? int(list->indexes().size()) : 0);
    return offsetItem() ? sections + 1 : sections;
}

bool BVMenu::hasSectionForKey(const QString& key) const
{
    const ZVMenu* list = menuList();
    if (!list)
        return false;
    // In the server's order the key itself is not looked at; any entry in the list is enough.
    if (list->sort() == kServerOrder)
        return list->count() > 0;
    // Short lists get no letter headings.
    if (list->count() <= kTitleInHeaderUpTo)
        return false;
    // The position among the index letters is also the position among the list's indexes. An
    // unknown letter gives -1, and the range test keeps it from being used to read the indexes.
    const qsizetype position = indexElements().indexOf(key);
    return position >= 0 && position < list->indexes().size() && list->indexes().at(position).count() > 0;
}

QString BVMenu::tableViewTitleForHeaderInSection(TableView*, int section)
{
    // A negative section is the extra one above the list, which has no title here.
    const int s = listSection(section);
    const ZVMenu* list = menuList();
    if (s < 0 || !list)
        return QString();
    // The first section carries the screen's title, except on a root or node menu, where it is
    // left out. Index headings therefore begin with the second section.
    if (s == 0)
        return isRoot_ ? QString() : title();
    if (s >= list->indexes().size())
        return QString();
    // A fullscreen list uses the text of its first entry as the heading; if there is none, the
    // sort order decides below.
    if (list->isFullscreen()) {
        const QString first = stringForKey(list->entryForRow(0), kText);
        if (!first.isNull())
            return first;
    }
    // Server, node and weight orders use the index's own key as the heading; text orders use the
    // letter at the same position, and the remaining orders have none. The larger values are
    // tested first, so each comparison deals with one range.
    const int32_t v = list->sort();
    if (v > 0x1FFFFF)
        return v == kServerOrder ? list->indexes().at(s).key() : QString();
    if (v >= kNodeOrder)
        return v == kNodeOrder ? list->indexes().at(s).key() : QString();
    if (v == SortFlag::TextKey || v == kTextOrder) {
        const QString letter = indexElements().value(s);
        // The letter is shown only if its section really holds entries and the list is long
        // enough, both of which hasSectionForKey() checks.
        return !letter.isEmpty() && hasSectionForKey(letter) ? letter : QString();
    }
    return v == SortFlag::Weight ? list->indexes().at(s).key() : QString();
}

// --- Cells ----------------------------------------------------------------------------------------

Dict BVMenu::rowWindowFields(const Dict& item) const
{
    // The first dictionary that is not null is used whole, in the order screen, list, entry; they
    // are not merged here. The entry's own window is therefore read only when the other two have
    // none.
    if (!windowFields_.isNull())
        return windowFields_;
    if (const ZVMenu* list = menuList(); list && !list->windowFields().isNull())
        return list->windowFields();
    return dictionaryForKey(item, kWindow);
}

QString BVMenu::findCellIdentifierForIndexPath(const IndexPath& indexPath)
{
    const Dict item = itemAt(indexPath);
    const ZVMenu* list = menuList();
    // A row beyond the entries held so far has no entry yet and gets the plain cell.
    if (item.isNull())
        return SBCellBase::cellIdentifier();
    // The order of these tests matters, since the first match wins: an entry with both "slider"
    // and "checkbox" gets a slider. A slideshow command makes every entry with an icon count as
    // big artwork.
    const bool icon = !nonNullObjextForKey(item, QStringLiteral("icon")).isNull();
    const bool big = !nonNullObjextForKey(item, QStringLiteral("showBigArtwork")).isNull() || style() == QLatin1String("slideshow");
    if ((icon && big) || !nonNullObjextForCaseInsensitiveKey(item, QStringLiteral("textarea")).isNull())
        return QStringLiteral("SBCellVar");
    if (item.contains(QStringLiteral("slider")))
        return QStringLiteral("SBCellSlider");
    if (item.contains(QStringLiteral("input")))
        return QStringLiteral("SBCellInput");
    if (item.contains(QStringLiteral("selectedIndex")))
        return QStringLiteral("SBCellSelection");
    if (item.contains(QStringLiteral("checkbox")))
        return QStringLiteral("SBCellSwitch");
    const List loop = arrayForKey(item, kItemLoop);
    // A slider may also sit in the first entry of an inline list. The test for an empty list must
    // come before at(0).
    if (!loop.isNull() && !loop.isEmpty() && loop.at(0).toDict().contains(QStringLiteral("slider")))
        return QStringLiteral("SBCellSlider");
    // From here on the list as a whole decides: one that has images gives image cells even to its
    // entries without an icon.
    if ((list && list->hasImages()) || stringForKey(rowWindowFields(item), QStringLiteral("menuStyle")) == QLatin1String("multiline"))
        return QStringLiteral("SBCellImage");
    if (list && list->maxLines() > 1)
        return QStringLiteral("SBCellDual");
    return SBCellBase::cellIdentifier();
}

TableViewCell* BVMenu::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0)
        return BVBase::tableViewCellForRowAtIndexPath(table, indexPath);
    const QString identifier = findCellIdentifierForIndexPath(indexPath);
    // A reused cell still shows its former row, so it is configured every time, just like a new
    // one. The identifier must match the one used for the height.
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = ItemCellClasses::produceCell(identifier);
    configureCell(cell, indexPath);
    return cell;
}

void BVMenu::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        BVBase::configureCell(cell, indexPath);
        return;
    }
    auto* itemCell = qobject_cast<SBCellBase*>(cell);
    ZVMenu* list = menuList();
    if (!itemCell || !list)
        return;
    // The row counts through the whole list, not within its section, and is kept as the cell's
    // tag.
    const int row = list->rowForIndexPath(listPath(indexPath), offsetItem());
    itemCell->setTag(row);
    // A row past the items held (the server's total counts more) is drawn empty.
    itemCell->drawItem(row < 0 ? Dict() : list->entryForRow(row), list, this);
}

qreal BVMenu::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0)
        return kOneLineRow;
    // Uses the same identifier as the cell itself, so that the height fits the cell the row gets.
    return ItemCellClasses::cellHeightForItem(findCellIdentifierForIndexPath(indexPath), itemAt(indexPath), menuList(), this);
}

// --- List arrival ---------------------------------------------------------------------------------

void BVMenu::viewWillAppear(bool animated)
{
    // Root and node menus get their list here, on first showing. A list set earlier, as the
    // context menu's factories do, is kept.
    if (!myList())
        makeList();
    // Skipped on the first showing; coming back from another screen refreshes what is already
    // there.
    if (shownBefore_)
        refreshView(2);
    shownBefore_ = true;
    BVBase::viewWillAppear(animated);
}

void BVMenu::announceListNew(ZVBaseList* base)
{
    activeCmds_.clear();
    auto* list = qobject_cast<ZVMenu*>(base);
    // The list's fields are taken over whole when the screen has none and added to the screen's
    // otherwise. rowWindowFields() and getMenuId() read the result.
    if (list && !list->windowFields().isNull()) {
        if (windowFields_.isNull())
            windowFields_ = list->windowFields();
        else
            windowFields_.addEntries(list->windowFields());
    }
    if (list && !list->title().isEmpty() && list->title() != title()) {
        setTitle(list->title());
        navigationItem()->setBackBarButtonItem(new BarButtonItem(list->title(), BarButtonItem::Style::Plain));
    }
    // Only for a list that turns out to be modal on a screen that is not: such a screen needs its
    // own way to be dismissed.
    if (list && list->isModal() && !isModal()) {
        navigationItem()->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Cancel, Action(this, &BVMenu::dismissMe)), false);
        setPlayModeButton(nullptr);
    }
    // The base comes last, when the fields, the title and the buttons are already in place.
    BVBase::announceListNew(base);
}

bool BVMenu::pushout()
{
    // Opens the first entry without a tap, provided the application state does not inhibit it and
    // the entry's "go" action leads to a playlist. In all other cases nothing is opened and the
    // result is false.
    if (AppDelegate::shared().getAppStateForKey(QStringLiteral("inhibitPushout")).toInt() != 0)
        return false;
    const ZVMenu* list = menuList();
    const Dict item = list ? list->entryForRow(0) : Dict::null();
    if (item.isNull() || findDoGoAction(item) != QLatin1String("go"))
        return false;
    const Dict action = findAction(QStringLiteral("go"), item, IndexPath());
    if (action.isNull() || !isPlaylist(action, item))
        return false;
    goAction(action, item, IndexPath());
    setPopout(true);
    return true;
}

// --- Covers ---------------------------------------------------------------------------------------

QList<SBCellBase*> BVMenu::visibleItemCells() const
{
    QList<SBCellBase*> cells;
    // Checked first because asking for the table could load a view that nobody has shown yet.
    if (!isViewLoaded())
        return cells;
    for (TableViewCell* cell : const_cast<BVMenu*>(this)->tableView()->visibleCells()) {
        if (auto* itemCell = qobject_cast<SBCellBase*>(cell))
            cells.append(itemCell);
    }
    return cells;
}

bool BVMenu::cellMatchesAddress(const SBCellBase* cell, const QString& address) const
{
    // Cells whose artwork is not a text, or is an empty one, cannot match.
    const Value artwork = cell->currentArtworkString();
    if (!artwork.isString() || artwork.stringPtr()->isEmpty())
        return false;
    const QString text = *artwork.stringPtr();
    // Whole ids and whole addresses: a suffix names another cover.
    if (resolvedOnCurrentServer(text) == resolvedOnCurrentServer(address))
        return true;
    // The artwork may also be a track's id. It then matches through the album known for that
    // track, a pairing announceTrackImageLoaded() records.
    const QString album = ZVAlbums::getAlbum4Track(text);
    return !album.isEmpty() && album == address;
}

void BVMenu::announceImageLoaded(const QImage& qimage, int row, const QString& id)
{
    const Image image = Image::fromImage(qimage);
    // With row -1 the id is compared with each visible cell's artwork, and all the cells that
    // match get the image. With any other row it is taken as an album's id and the first match
    // ends the search; the row number itself is not used to find the cell.
    if (row == -1) {
        for (SBCellBase* cell : visibleItemCells()) {
            if (cellMatchesAddress(cell, id))
                cell->setImage(image);
        }
        return;
    }
    for (SBCellBase* cell : visibleItemCells()) {
        const Dict params = dictionaryForKey(cell->dataset(), QStringLiteral("params"));
        // "album_id" is preferred and "album" is used when it is missing. Comparing text forms
        // lets the number 42 match the id "42".
        Value album = nonNullObjextForKey(params, QStringLiteral("album_id"));
        if (album.isNull())
            album = nonNullObjextForKey(params, QStringLiteral("album"));
        if (!album.isNull() && textForm(album) == id) {
            cell->setImage(image);
            return;
        }
        // An entry without a matching album can still match through its icon: if that id is a
        // track's, the track's album is compared.
        const Value iconId = nonNullObjextForKey(cell->dataset(), QStringLiteral("icon-id"));
        const QString trackAlbum = iconId.isNull() ? QString() : ZVAlbums::getAlbum4Track(iconId);
        if (!trackAlbum.isEmpty() && trackAlbum == id) {
            cell->setImage(image);
            return;
        }
    }
}

void BVMenu::announceTrackImageLoaded(const QImage& qimage, const QString& trackId, const QString& albumId)
{
    // Recorded before any cell is looked at, so that later covers can be matched by album even if
    // no cell on view shows this track.
    ZVAlbums::setTrack(trackId, albumId);
    const Image image = Image::fromImage(qimage);
    for (SBCellBase* cell : visibleItemCells()) {
        const Value artwork = cell->currentArtworkString();
        if (artwork.isNull())
            continue;
        const QString text = textForm(artwork);
        // Every text ends with an empty one, so without the test for empty text a numeric track id
        // would match cells that have no artwork text.
        if (text == trackId || (!text.isEmpty() && trackId.endsWith(text) && isNumeric(trackId)))
            cell->setImage(image);
    }
}

// --- Selection --------------------------------------------------------------------------------------

void BVMenu::pushScreen(ViewController* screen, bool passModal)
{
    // Lets callers pass on the result of a factory that may have returned null.
    if (!screen)
        return;
    if (passModal && isModal()) {
        if (auto* browse = qobject_cast<BVBase*>(screen))
            browse->setIsModal(true);
    }
    // The screen belongs to this method from the call on: it goes to the navigation controller or,
    // without one, is deleted, so callers must not use it afterwards.
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
}

void BVMenu::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The cases below are tried in order and the first that applies ends the method, so moving one
    // changes what mixed entries do.
    table->deselectRowAtIndexPath(indexPath, true);
    const Dict item = itemAt(indexPath);
    if (item.isNull())
        return;
    // 1. Big artwork with a command of its own.
    if (item.contains(QStringLiteral("showBigArtwork"))) {
        // Without a "do" action the entry is not finished here and goes on to the later cases.
        const Dict action = findAction(QStringLiteral("do"), item, indexPath);
        if (!action.isNull()) {
            replacementArtwork(action, item);
            return;
        }
    }
    // 2. An image to look at.
    const Value icon = nonNullObjextForKey(item, QStringLiteral("icon"));
    if (stringForKey(item, QStringLiteral("style")) == QLatin1String("itemNoAction") && icon.isString()) {
        ViewController* viewer = ScreenClasses::make(kImageViewerClass, ScreenClasses::kPlainInit);
        // Covers both a null screen and one that cannot load an image: the cast gives null and the
        // else branch deletes what was made. The tap ends here either way.
        if (auto* access = dynamic_cast<ImageViewerAccess*>(viewer)) {
            viewer->view()->setBackgroundColor(QColor(0, 0, 0));
            // Presented on the tab bar controller where there is one, otherwise on this screen.
            ViewController* host = navigationController() && navigationController()->tabBarController()
                                       ? static_cast<ViewController*>(navigationController()->tabBarController())
                                       : this;
            host->presentModalViewController(viewer, true);
            access->loadUrl(resolvedOnCurrentServer(*icon.stringPtr()));
        } else {
            delete viewer;
        }
        return;
    }
    const QString text = stringForKey(item, kText);
    // 3. An inline sub-menu.
    if (item.contains(kItemLoop)) {
        const Dict window = dictionaryForKey(item, kWindow);
        // The window's text names the new screen; the entry's own text is used when the window has
        // none.
        const QString screenTitle = !stringForKey(window, kText).isNull() ? stringForKey(window, kText) : text;
        const Value contextFlag = window.value(QStringLiteral("isContextMenu"));
        ViewController* screen = nullptr;
        // The flag has to be a number other than zero; the text "1" would open a plain menu.
        if (contextFlag.isNumber() && contextFlag.toInt() != 0) {
            ScreenArguments a;
            a.title = screenTitle;
            a.command = item;
            a.sortOrder = kTextOrder;
            screen = ScreenClasses::make(kContextMenuClass, MenuScreenNames::kDataInit, a);
        }
        // Falls back to a plain menu, both for ordinary entries and when the context menu could
        // not be made.
        if (!screen)
            screen = withData(screenTitle, item, kTextOrder);
        pushScreen(screen);
        return;
    }
    // 4. A node of the registry.
    if (item.contains(QStringLiteral("isANode"))) {
        // The entry's own id comes first, then the others: id "a" with otherNodes ["b", "c"] opens
        // a menu of a, b and c.
        List nodes{stringForKey(item, QStringLiteral("id"))};
        for (const Value& other : arrayForKey(item, QStringLiteral("otherNodes")))
            nodes.append(other);
        pushScreen(nodeMenu(text, nodes, Dict::null()));
        return;
    }
    // 5. An application item names its screen.
    const QString screenClass = stringForKey(item, QStringLiteral("class"));
    // An entry whose class does not answer this initialiser is not dropped; it continues with the
    // cases below.
    if (intForKey(item, QStringLiteral("ZorvoItemType")) == MenuItemType::Application &&
        ScreenClasses::answers(screenClass, ScreenClasses::kRootTitleAndCommand)) {
        pushScreen(ScreenClasses::makeWithRootTitle(screenClass, text, item.value(QStringLiteral("classCMD"))), false);
        return;
    }
    // 6. A tap that would play opens the context menu.
    if (cancelItemplay(item)) {
        createContextMenu(item, indexPath, true);
        return;
    }
    // 7. The item's action.
    const QString kind = findDoGoAction(item);
    const bool blocked = PartyModeQueries::blockPlay();
    // Reached without an action, or with a play action while playing is blocked. A web link is
    // tried first, then the next window; plain playing comes last and only without the block, so a
    // blocked play entry with neither of the two does nothing.
    if (kind.isNull() || (blocked && kind == QLatin1String("play"))) {
        const Value weblink = item.value(QStringLiteral("weblink"));
        if (weblink.isString())
            UrlOpener::open(QUrl(*weblink.stringPtr()), UrlOpener::Origin::Server);
        else if (item.contains(QStringLiteral("nextWindow")))
            performNextWindow(stringForKey(item, QStringLiteral("nextWindow")));
        else if (!blocked)
            itemPlayWithIndexPath(indexPath, QStringLiteral("play"));
        return;
    }
    const Dict action = findAction(kind, item, indexPath);
    if (action.isNull())
        return;
    // goAction() is left for a "go" that names no next window in either the entry or the action;
    // everything else runs through doAction().
    if (item.contains(QStringLiteral("nextWindow")) || action.contains(QStringLiteral("nextWindow")) || kind != QLatin1String("go")) {
        doAction(action, item, false);
        // An entry that names a next window already says where to go, so switchOnPlay() is called
        // only for a play without one.
        if (!item.contains(QStringLiteral("nextWindow")) && kind == QLatin1String("play"))
            switchOnPlay(true);
        return;
    }
    goAction(action, item, indexPath);
}

void BVMenu::directPlayWithIndexPath(const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        BVBase::directPlayWithIndexPath(indexPath);
        return;
    }
    // A row of the list opens its context menu instead of playing at once. The last argument is
    // false here and true when the menu comes from a tap on the row.
    createContextMenu(itemAt(indexPath), indexPath, false);
}

void BVMenu::artworkPlay(View* control)
{
    // The base takes a Control, so any other kind of view is ignored.
    if (auto* c = qobject_cast<Control*>(control))
        BVBase::artworkPlay(c);
}
