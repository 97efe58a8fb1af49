/*
 * Lists the server's saved playlists from a master list held by ZVPlaylists, and handles opening,
 * menus and deletion. The master is asked for when the screen first appears or when a timer runs
 * out. A deletion takes two steps: deleteAsked removes the row and remembers the id, and the next
 * viewWillAppear arms judgeDelete_ and refreshes. announceListNew then looks for that id in the
 * new list and shows a banner if it is still there. A server change releases the master and may
 * start the timer again.
 */
#include "BVPlaylists.h"

#include "AppDelegate.h"
#include "BVPlaylistsTracks.h"
#include "BarButtonItem.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "Log.h"
#include "StringZorvo.h"
#include "ZVPlaylists.h"
#include "ZVServer.h"
#include "ZVError.h"
#include "ZVSortFlags.h"

namespace {
const QString kId = QStringLiteral("id");
const QString kPlaylist = QStringLiteral("playlist");
const QString kMasterTimer = QStringLiteral("playlistsMaster");
}

BVPlaylists::BVPlaylists(const QString& title) : BVBase(TableView::Style::Plain)
{
    ZVPlaylists::classSide().registerMasterNotifier(this, ListEvent::ListNew);
    const QString shown = title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("PLAYLISTS"), QStringLiteral("Playlists")) : title;
    setTitle(shown);
    navigationItem()->setTitle(shown);
    navigationItem()->setBackBarButtonItem(new BarButtonItem(shown, BarButtonItem::Style::Plain));
    armMasterTimer();
    setIsMaster(true);
    // The callback holds a pointer to this screen, so the destructor must remove the observer
    // before the object goes.
    NotificationCenter::defaultCenter().addObserver(this, kDeleteAsked, nullptr, [this](const Notification& n) {
        deleteAsked(n.userInfo.value(QStringLiteral("playlist_id")));
    });
}

BVPlaylists::~BVPlaylists() { NotificationCenter::defaultCenter().removeObserver(this); }

void BVPlaylists::deleteAsked(const Value& playlistId)
{
    ZVBaseList* list = myList();
    // The name is read before the row is removed, as the banner may need it when the entry is
    // gone.
    const Dict item = list ? list->entryForID(playlistId) : Dict::null();
    if (item.isNull()) {
        // Ids may come as texts or numbers: find it by its text.
        for (const Value& v : list ? list->theList() : List()) {
            if (textForm(v.toDict().value(kId)) == textForm(playlistId))
                pendingName_ = stringForKey(v.toDict(), kPlaylist);
        }
    } else {
        pendingName_ = stringForKey(item, kPlaylist);
    }
    // If no row was removed, nothing becomes pending and no banner can follow from this call.
    if (!list || !list->removeEntryWithID(playlistId))
        return;
    pendingDelete_ = playlistId;
    // Lists announced before the next showing may be older than the deletion, so they are not
    // judged.
    judgeDelete_ = false;
}

void BVPlaylists::announceListNew(ZVBaseList* list)
{
    BVBase::announceListNew(list);
    ZVBaseList* own = myList();
    if (!judgeDelete_ || pendingDelete_.isNull() || !own || !(own->state() & ZVBaseList::Kept))
        return;
    bool stillThere = false;
    for (const Value& v : own->theList())
        stillThere = stillThere || textForm(v.toDict().value(kId)) == textForm(pendingDelete_);
    // Cleared before the exits below, so a deletion is judged once, even if no view is there to
    // show the banner.
    judgeDelete_ = false;
    pendingDelete_ = Value();
    if (!stillThere || !isViewLoaded())
        return;
    const QString text = fillTemplate(QStringLiteral("The playlist \"%@\" was not deleted."), {pendingName_});
    Log::line(text);
    // The tag marks a banner that is still up, so a second one is not stacked on it.
    if (!view()->viewWithTag(kErrorBannerTag))
        ZVError::show(text, view())->view()->setTag(kErrorBannerTag);
}

void BVPlaylists::armMasterTimer()
{
    // Cancelling first keeps a single timer under this key; arming again starts the full 37
    // seconds anew.
    Scheduler::instance().cancel(this, kMasterTimer);
    Scheduler::instance().after(this, kMasterTimer, kMasterDelay, [] { ZVPlaylists::playlistsMaster(); });
}

void BVPlaylists::initMasterTable()
{
    if (!myList())
        setSharedList(ZVPlaylists::playlistsMaster());
}

void BVPlaylists::viewWillAppear(bool animated)
{
    initMasterTable();
    // A playlist saved or deleted meanwhile changes the total: the list reloads whole.
    if (shownBefore_) {
        // Armed before the refresh, so that even an answer that arrives at once is judged. Without
        // a pending deletion it stays off.
        judgeDelete_ = !pendingDelete_.isNull();
        refreshView(ZVBaseList::FirstPageRefresh);
    }
    shownBefore_ = true;
    BVBase::viewWillAppear(animated);
}

void BVPlaylists::notifyServerChange(const Notification& notification)
{
    BVBase::notifyServerChange(notification);
    // The release comes after 0.1 s, well before the new timer's 37 s, so the timer asks for a
    // master after the old one was released. Without hasMyMusic no timer is started here.
    Scheduler::instance().after(this, QStringLiteral("releaseMaster"), kReleaseDelay, [] { ZVPlaylists::releaseMaster(); });
    const ZVServer* server = ZVServer::currentServer();
    if (server && server->hasMyMusic())
        armMasterTimer();
}

Dict BVPlaylists::entry(const IndexPath& indexPath) const
{
    return myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
}

QString BVPlaylists::getElementForIndexPath(const IndexPath& indexPath)
{
    const Dict item = entry(indexPath);
    const Value id = item.isNull() ? Value() : item.value(kId);
    return id.isNull() ? QString() : QStringLiteral("playlist_id:") + textForm(id);
}

QString BVPlaylists::itemName4IndexPath(const IndexPath& indexPath)
{
    const Dict item = entry(indexPath);
    return item.isNull() ? QString() : stringForKey(item, kPlaylist);
}

TableViewCell* BVPlaylists::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setBackgroundColor(bvBackgroundColor());
    cell->setOpaque(true);
    return cell;
}

void BVPlaylists::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    const Dict item = entry(indexPath);
    // A missing entry or a name that is not a text gives an empty label, which also clears what a
    // reused cell showed before.
    const Value name = item.isNull() ? Value() : item.value(kPlaylist);
    cell->textLabel()->setText(name.isString() ? name.toString() : QString());
    cell->textLabel()->setTextColor(bvTextColor());
    // Over 50 playlists the section index takes the right edge.
    cell->setAccessoryType(count() <= 50 ? TableViewCell::AccessoryType::DisclosureIndicator : TableViewCell::AccessoryType::None);
}

void BVPlaylists::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    const Dict item = entry(indexPath);
    const Value id = item.isNull() ? Value() : item.value(kId);
    NavigationController* nav = navigationController();
    if (id.isNull() || !nav)
        return;
    // The cell can be null when the row is not on screen; the title then comes from the entry.
    TableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
    const QString title = cell ? cell->textLabel()->text() : stringForKey(item, kPlaylist);
    nav->pushViewController(new BVPlaylistsTracks(title, Dict{{QStringLiteral("playlist_id"), id}}, SortFlag::Unsorted), true);
}

// Builds a menu entry from a text and a go action with its command and params. For id 12 and the
// name Rock, the default text puts Rock on its second line and the command carries playlist_id 12.
// The id stands once more at the top level, so the code that runs the entry can tell which
// playlist goes.
Dict BVPlaylists::deleteEntry(const Value& playlistId, const QString& name)
{
    const QString text = fillTemplate(AppDelegate::shared().globalDictString(QStringLiteral("JIVE_DELETE_PLAYLIST"), QStringLiteral("Delete Playlist\n%@")), {name});
    const Dict params{{QStringLiteral("menu"), QStringLiteral("track")},
                      {QStringLiteral("menu_all"), QStringLiteral("1")},
                      {QStringLiteral("isContextMenu"), QStringLiteral("1")},
                      {QStringLiteral("playlist_id"), playlistId}};
    const Dict go{{QStringLiteral("cmd"), List{QStringLiteral("jiveplaylists"), QStringLiteral("delete")}}, {QStringLiteral("params"), params}};
    return Dict{{QStringLiteral("text"), text}, {QStringLiteral("actions"), Dict{{QStringLiteral("go"), go}}}, {kDeletesKey, playlistId}};
}

void BVPlaylists::createContextMenu(const Dict& criterion, const QString& itemType, const QString& itemName, const IndexPath& indexPath)
{
    ScreenArguments arguments;
    arguments.title = levelTitle(criterion);
    arguments.itemTitle = itemName;
    arguments.itemType = itemType;
    arguments.criterion = criterion;
    ZVServer* server = ZVServer::currentServer();
    QString initialiser;
    // An empty item type gets the generated menu, a server with context menus its own menu, and an
    // older or missing server the legacy one. Only the middle case can add the Delete entry.
    if (itemType.isEmpty()) {
        initialiser = QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andItem:");
    } else if (server && server->canContextMenu()) {
        initialiser = QStringLiteral("initMenuWithTitle:andItemType:andItem:");
        if (!PartyModeQueries::blockPlay())
            arguments.entries = List{deleteEntry(criterion.value(QStringLiteral("playlist_id")), itemName)};
    } else {
        initialiser = QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andItem:");
    }
    showContextMenu(ScreenClasses::make(QStringLiteral("BVContextMenu"), initialiser, arguments), indexPath);
}
