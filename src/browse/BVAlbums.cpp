/*
 * Runs table screens of album rows over a list that is either a shared master or one made for a
 * single screen. A factory or the New Music constructor registers and titles the screen; its list
 * is attached then or, at the latest, when the view appears. Drawing a list row paints its entry
 * and then asks for covers further on, and an arriving cover goes to a visible cell. A tap joins
 * the album's id with the screen's criterion and pushes a track screen. The prefetch position and
 * the register of New Music screens are shared by the whole process.
 */
#include "BVAlbums.h"

#include "AppDelegate.h"
#include "BVTracks.h"
#include "BarButtonItem.h"
#include "DictionaryZorvo.h"
#include "ItemCellClasses.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "SBCellBase.h"
#include "Scheduler.h"
#include "StringZorvo.h"
#include "ZVAlbums.h"
#include "ZVNewMusic.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"
#include "ZVSortedAlbums.h"

#include <algorithm>

namespace {
const QString kId = QStringLiteral("id");
const QString kAlbumId = QStringLiteral("album_id");
const QString kMasterTimer = QStringLiteral("albumsMaster");

// Shared by every album screen: only one table draws at a time.
int lastRow = 0;
// The far end, inclusive, of the last prefetch window; the next window may resume here instead of
// beside the drawn row.
int windowEnd = 0;

const QStringList& cleaningKeys()
{
    static const QStringList keys{QStringLiteral("genre_id"), QStringLiteral("artist_id"), QStringLiteral("track_id"), QStringLiteral("year"),
                                  QStringLiteral("compilation")};
    return keys;
}

// Plain pointers, not owned: the constructor of BVNewMusic adds itself and the destructor takes
// itself out, so the static calls do not reach a deleted screen.
QList<BVNewMusic*>& newMusicScreens()
{
    static QList<BVNewMusic*> screens;
    return screens;
}

void setUpTitle(BVBase& screen, const QString& title)
{
    screen.setTitle(title);
    screen.navigationItem()->setTitle(title);
    screen.navigationItem()->setBackBarButtonItem(new BarButtonItem(title, BarButtonItem::Style::Plain));
}

// Adds to a deep copy, so the caller's first dictionary stays as it was. A null first counts as
// empty and a null more adds nothing.
Dict joined(const Dict& first, const Dict& more)
{
    Dict out = first.isNull() ? Dict() : first.deepCopy();
    if (!more.isNull())
        out.addEntries(more);
    return out;
}
}

// Stores the form and nothing else; registration, title and list are left to the factories and to
// the BVNewMusic constructor.
BVAlbums::BVAlbums(Form form) : BVBase(TableView::Style::Plain), form_(form) {}

BVAlbums::~BVAlbums()
{
    ZVSortedAlbums::classSide().unregisterNotifiersForTarget(this);
}

// Lists made for one screen report news through this action, while the masters report through the
// class registries. That is why the criterion and New Music forms register for ImageLoaded alone.
ZVBaseList::Action BVAlbums::listAction()
{
    return ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); });
}

BVAlbums* BVAlbums::rootScreen(const QString& title)
{
    auto* screen = new BVAlbums(Form::Root);
    ZVAlbums::classSide().registerMasterNotifier(screen, ListEvent::ListNew | ListEvent::ImageLoaded);
    setUpTitle(*screen, title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("ALBUMS"), QStringLiteral("Albums")) : title);
    // No list is attached here. The timer has the master made even if the tab stays unopened;
    // viewWillAppear or initMasterTable attaches it.
    screen->armMasterTimer();
    screen->setIsMaster(true);
    return screen;
}

BVAlbums* BVAlbums::criterionScreen(const QString& title, const Dict& criterion, int sortOrder, bool clean)
{
    auto* screen = new BVAlbums(Form::Criterion);
    setUpTitle(*screen, title);
    Dict kept = criterion;
    if (clean) {
        // Null, not an empty dictionary, stands for no criterion left. For example {genre_id: 5,
        // other: 1} keeps {genre_id: 5}, and {other: 1} alone becomes null.
        kept = Dict::null();
        if (!criterion.isNull()) {
            Dict only;
            for (const auto& [key, value] : criterion.entries()) {
                if (cleaningKeys().contains(key))
                    only.insert(key, value);
            }
            if (!only.isEmpty())
                kept = only;
        }
    }
    screen->setCriterion(kept);
    screen->setSortOrder(sortOrder);
    // Tests the criterion as given, not the cleaned one, so the heading row stays even when
    // cleaning leaves nothing.
    screen->setOffsetItem(!criterion.isNull());
    ZVAlbums::classSide().registerMasterNotifier(screen, ListEvent::ImageLoaded);
    screen->setList(ZVBaseList::withMaster<ZVAlbums>(ZVAlbums::albumsMaster(), criterion, sortOrder, screen->listAction(),
                                                     criterion.isNull() ? 750 : 10));
    return screen;
}

BVAlbums* BVAlbums::sortedScreen(const QString& title)
{
    auto* screen = new BVAlbums(Form::Sorted);
    setUpTitle(*screen, title);
    screen->setSortOrder(SortFlag::ArtistYearAlbum);
    // Its rows are the albums master's items: either master's news redraws it.
    ZVSortedAlbums::classSide().registerMasterNotifier(screen, ListEvent::ListNew);
    ZVAlbums::classSide().registerMasterNotifier(screen, ListEvent::ListNew | ListEvent::ImageLoaded);
    screen->setSharedList(ZVSortedAlbums::sortedAlbumsMaster());
    screen->setIsMaster(true);
    return screen;
}

void BVAlbums::armMasterTimer()
{
    // Cancelling first restarts the full delay when the timer is armed again, as after a server
    // change.
    Scheduler::instance().cancel(this, kMasterTimer);
    Scheduler::instance().after(this, kMasterTimer, kMasterDelay, [] { ZVAlbums::albumsMaster(); });
}

void BVAlbums::initMasterTable()
{
    if (!myList())
        setSharedList(ZVAlbums::albumsMaster());
}

// The list must be in place before the base runs. The cast gives both branches of the choice one
// pointer type, since the two masters are of different classes.
void BVAlbums::viewWillAppear(bool animated)
{
    // A server change took the list; the sorted form keeps its own order.
    if (!myList())
        setSharedList(form_ == Form::Sorted ? static_cast<ZVBaseList*>(ZVSortedAlbums::sortedAlbumsMaster()) : ZVAlbums::albumsMaster());
    BVBase::viewWillAppear(animated);
}

void BVAlbums::notifyServerChange(const Notification& notification)
{
    // The base goes first so that this screen has let its list go before the masters are released.
    // The delay gives the other screens time to handle the same notice.
    BVBase::notifyServerChange(notification);
    if (!keepsTheMaster())
        return;
    // The sorted master goes with the albums master: every screen that showed it has just emptied it.
    Scheduler::instance().after(this, QStringLiteral("releaseMaster"), kReleaseDelay, [] {
        ZVAlbums::releaseMaster();
        ZVSortedAlbums::releaseMaster();
    });
    const ZVServer* server = ZVServer::currentServer();
    if (server && server->hasMyMusic())
        armMasterTimer();
}

// --- Rows ------------------------------------------------------------------------------------------

QString BVAlbums::getElementForIndexPath(const IndexPath& indexPath)
{
    // With a heading row, table and list positions differ, so listPath converts before the list is
    // asked. An album with id 42 gives "album_id:42"; a missing list, entry or id gives an empty
    // string.
    const Dict entry = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    const Value id = entry.isNull() ? Value() : entry.value(kId);
    return id.isNull() ? QString() : QStringLiteral("album_id:") + textForm(id);
}

QString BVAlbums::getAlbumElementForIndexPath(const IndexPath& indexPath)
{
    // A negative list section marks the heading row, which stands for no single album.
    return listSection(indexPath.section()) < 0 ? QString() : getElementForIndexPath(indexPath);
}

QString BVAlbums::itemName4IndexPath(const IndexPath& indexPath)
{
    const Dict entry = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    if (entry.isNull())
        return QString();
    return fillTemplate(QStringLiteral("%@ %@ %@"), {stringForKey(entry, QStringLiteral("album")),
                                                    AppDelegate::shared().globalDictString(QStringLiteral("BY"), QStringLiteral("by")),
                                                    stringForKey(entry, QStringLiteral("artist"))});
}

TableViewCell* BVAlbums::tableviewCellWithReuseIdentifier(const QString&)
{
    if (!ItemCellClasses::hasClass(kCellClass))
        Log::once(QStringLiteral("The album cell class %1 is not there").arg(kCellClass));
    SBCellBase* cell = ItemCellClasses::produceCell(kCellClass);
    cell->setBackgroundColor(BVBase::bvBackgroundColor());
    return cell;
}

void BVAlbums::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        configureSpecialCell(cell, indexPath);
        return;
    }
    ZVBaseList* list = myList();
    // Row -1 means there is no list. The cell is then drawn from an empty dictionary, which clears
    // it for reuse, and no prefetch starts.
    const int row = list ? list->rowForIndexPath(listPath(indexPath), offsetItem()) : -1;
    const Dict entry = list ? list->entryForRow(row) : Dict::null();
    if (auto* albumCell = qobject_cast<SBCellBase*>(cell))
        albumCell->drawItem(entry.isNull() ? Dict() : entry, nullptr, this);
    if (row >= 0)
        prefetchCovers(row);
}

qreal BVAlbums::tableViewHeightForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // Without a heading row the answer is -1 for all rows, and neither the entry nor the cell
    // class is consulted.
    if (!offsetItem())
        return -1;
    if (listSection(indexPath.section()) < 0 || !ItemCellClasses::hasClass(kCellClass))
        return bvSpecialRowHeight();
    const Dict entry = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    Q_UNUSED(table);
    return ItemCellClasses::cellHeightForItem(kCellClass, entry, nullptr, this);
}

// Asks for up to 15 covers beyond row r, downwards if r is greater than the last drawn row,
// otherwise upwards. From the reset state, row 1 of a long list asks for rows 2 to 16; row 2 then
// finds the end, 16, inside its reach and resumes there, asking for 16 to 30. A window end outside
// that reach, as after a jump or a turn, makes the window start beside r.
void BVAlbums::prefetchCovers(int r)
{
    ZVBaseList* list = myList();
    if (!list)
        return;
    const int n = list->count();
    int s = 0, e = 0, step = 1;
    if (r > lastRow) {
        s = (r < windowEnd && windowEnd < r + kPrefetch) ? windowEnd : r + 1;
        // Clamped to the list: drawing the last row gives a start beyond the end, so the loop does
        // not run. Upwards, row 0 likewise gives -1 against an end of 0.
        e = std::min(s + kPrefetch - 1, n - 1);
    } else {
        s = (r - kPrefetch < windowEnd && windowEnd < r) ? windowEnd : r - 1;
        e = std::max(s - kPrefetch + 1, 0);
        step = -1;
    }
    lastRow = r;
    windowEnd = e;
    for (int d = s; step > 0 ? d <= e : d >= e; d += step) {
        const Dict entry = list->entryForRow(d);
        if (!entry.isNull())
            ZVAlbums::getArtworkWithID(entry.value(kId));
    }
}

void BVAlbums::resetPrefetchForTests()
{
    lastRow = 0;
    windowEnd = 0;
}

int BVAlbums::prefetchLastRow() { return lastRow; }
int BVAlbums::prefetchWindowEnd() { return windowEnd; }

void BVAlbums::announceImageLoaded(const QImage& image, int, const QString& id)
{
    if (!isViewLoaded())
        return;
    for (TableViewCell* cell : tableView()->visibleCells()) {
        auto* albumCell = qobject_cast<SBCellBase*>(cell);
        // The artwork id is a Value while the announced id is a string, so both are compared as
        // text.
        if (albumCell && !albumCell->currentArtworkString().isNull() && textForm(albumCell->currentArtworkString()) == id) {
            albumCell->setImage(Image::fromImage(image));
            return;
        }
    }
}

// --- Opening an album -------------------------------------------------------------------------------

void BVAlbums::pushTracks(const QString& title, const Dict& criterion, int sortOrder)
{
    // The track screen is created inside the test, so without a navigation controller none is made
    // and left without an owner.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(new BVTracks(title, criterion, sortOrder), true);
}

void BVAlbums::tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        // The heading row opens the songs of the whole criterion: no title, no album id, and an
        // order that spans albums.
        pushTracks(QString(), joined(Dict::null(), criterion()), SortFlag::AlbumNumberTitle);
        return;
    }
    const Dict entry = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    const Value id = entry.isNull() ? Value() : entry.value(kId);
    if (id.isNull())
        return;
    // Album 42 on a screen kept to {artist_id: 7} opens with both keys, so the tracks stay within
    // that artist.
    pushTracks(stringForKey(entry, QStringLiteral("album")), joined(Dict{{kAlbumId, id}}, criterion()), SortFlag::TrackNumber);
}

// Opens the album in row 0 without a tap, using the same title, criterion and order as a tap
// would. False means that the setting forbids it or that row 0 has no id yet.
bool BVAlbums::pushout()
{
    // The settings switch stores "1" or "0"; a number counts as well.
    if (AppDelegate::shared().boolAppStateForKey(QStringLiteral("inhibitPushout")))
        return false;
    const Dict entry = myList() ? myList()->entryForRow(0) : Dict::null();
    const Value id = entry.isNull() ? Value() : entry.value(kId);
    if (id.isNull())
        return false;
    pushTracks(stringForKey(entry, QStringLiteral("album")), joined(Dict{{kAlbumId, id}}, criterion()), SortFlag::TrackNumber);
    setPopout(true);
    return true;
}

// --- New Music ----------------------------------------------------------------------------------------

BVNewMusic::BVNewMusic(const QString& title) : BVAlbums(Form::NewMusic)
{
    ZVAlbums::classSide().registerMasterNotifier(this, ListEvent::ImageLoaded);
    setUpTitle(*this, title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("BROWSE_NEW_MUSIC"), QStringLiteral("New Music")) : title);
    setSortOrder(SortFlag::New);
    newMusicScreens().append(this);
}

BVNewMusic::~BVNewMusic() { newMusicScreens().removeAll(this); }

QList<BVNewMusic*> BVNewMusic::liveScreens() { return newMusicScreens(); }

// A screen that still has a list keeps it, so fresh contents need clearMenu or clearAll first.
void BVNewMusic::rePopulateMenu()
{
    if (!myList())
        setList(ZVBaseList::withCriterion<ZVNewMusic>(Dict::null(), SortFlag::New, listAction(), 100));
}

void BVNewMusic::rePopulateAll()
{
    // Nothing called in this loop may create or destroy a New Music screen, because that would
    // change the list being walked; the same holds in clearAll.
    for (BVNewMusic* screen : newMusicScreens())
        screen->rePopulateMenu();
}

void BVNewMusic::clearMenu() { dropList(); }

void BVNewMusic::clearAll()
{
    for (BVNewMusic* screen : newMusicScreens())
        screen->clearMenu();
}

void BVNewMusic::viewWillAppear(bool animated)
{
    // Must come before the base call: BVAlbums would give a screen without a list the albums
    // master instead of the newest albums.
    rePopulateMenu();
    BVAlbums::viewWillAppear(animated);
}

QString BVNewMusic::tableViewTitleForHeaderInSection(TableView*, int section)
{
    // Titles need more than 50 albums, so 50 give none and 51 give them from section 1 on. The
    // last test keeps at() within the indexes.
    if (section == 0 || count() <= 50 || !myList() || section >= myList()->indexes().size())
        return QString();
    return myList()->indexes().at(section).key();
}
