/*
 * Lists artists or genres as text rows and turns a tap into the next screen: a genre leads to its
 * artists, an artist to albums. Rows are read through the attached list, either a class-wide
 * master picked up when the screen is about to appear or a list the screen owns, made from that
 * master for a criterion. A server change drops the list first, then a timer releases the master,
 * and a later one makes it again if the server has its own music. The two screens share this
 * machinery and supply their item key, master and delay.
 */
#include "BVArtists.h"

#include "AppDelegate.h"
#include "BVAlbums.h"
#include "BarButtonItem.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Scheduler.h"
#include "ZVArtists.h"
#include "ZVGenres.h"
#include "ZVImageControl.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

namespace {
const QString kId = QStringLiteral("id");
const QString kGenreId = QStringLiteral("genre_id");
const QString kMasterTimer = QStringLiteral("makeMaster");

// The back button is made here as well, so that a screen pushed on top of this one can lead back
// under the same title.
void setUpTitle(BVBase& screen, const QString& title)
{
    screen.setTitle(title);
    screen.navigationItem()->setTitle(title);
    screen.navigationItem()->setBackBarButtonItem(new BarButtonItem(title, BarButtonItem::Style::Plain));
}

// Takes over the new screen: without a navigation controller nobody would hold it, so it is
// deleted here.
void push(BVBase& from, ViewController* screen)
{
    if (NavigationController* nav = from.navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}
}

// --- Text rows -------------------------------------------------------------------------------------

BVTextRows::BVTextRows(const QString& key, const QString& element) : BVBase(TableView::Style::Plain), key_(key), element_(element) {}

ZVBaseList::Action BVTextRows::listAction()
{
    return ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); });
}

// Gives a null Dict when no list is attached, so callers test isNull() before reading a key. The
// path keeps the table's section number, which is why offsetItem() goes along with it.
Dict BVTextRows::entry(const IndexPath& indexPath) const
{
    return myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
}

QString BVTextRows::rowText(const IndexPath& indexPath) const
{
    const Dict item = entry(indexPath);
    const Value text = item.isNull() ? Value() : item.value(key_);
    return text.isString() ? text.toString() : QString();
}

// With the element "artist_id" and an id whose text form is 42 this gives "artist_id:42"; a row
// without entry or id gives an empty string.
QString BVTextRows::getElementForIndexPath(const IndexPath& indexPath)
{
    const Dict item = entry(indexPath);
    const Value id = item.isNull() ? Value() : item.value(kId);
    return id.isNull() ? QString() : element_ + u':' + textForm(id);
}

QString BVTextRows::itemName4IndexPath(const IndexPath& indexPath)
{
    const Dict item = entry(indexPath);
    return item.isNull() ? QString() : stringForKey(item, key_);
}

TableViewCell* BVTextRows::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setBackgroundColor(bvBackgroundColor());
    cell->setOpaque(true);
    return cell;
}

void BVTextRows::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    // A special row has no list entry behind it, so it is filled separately and must not reach the
    // text code below.
    if (listSection(indexPath.section()) < 0) {
        configureSpecialCell(cell, indexPath);
        return;
    }
    // The section index takes the right edge from 51 rows on.
    cell->setAccessoryType(count() < minRowsForIndex() ? TableViewCell::AccessoryType::DisclosureIndicator : TableViewCell::AccessoryType::None);
    cell->textLabel()->setText(rowText(indexPath));
    cell->textLabel()->setTextColor(bvTextColor());
}

// Cancelling first makes a second call restart the delay instead of adding a timer. The result of
// master() is not used: the call only gets the master made, and initMasterTable() attaches it
// later.
void BVTextRows::armMasterTimer()
{
    Scheduler::instance().cancel(this, kMasterTimer);
    Scheduler::instance().after(this, kMasterTimer, masterDelay(), [this] { master(); });
}

void BVTextRows::initMasterTable()
{
    // A list already set, such as the one owned by a criterion screen, is kept.
    if (!myList())
        setSharedList(master());
}

void BVTextRows::viewWillAppear(bool animated)
{
    // Must come before the base class, which reloads the table and decides about the spinner from
    // the attached list.
    initMasterTable();
    BVBase::viewWillAppear(animated);
}

void BVTextRows::notifyServerChange(const Notification& notification)
{
    // The base class drops the list first, so this screen has let go of the master before the
    // release at 0.1; the new master follows only at 11.0 or 29.0.
    BVBase::notifyServerChange(notification);
    Scheduler::instance().after(this, QStringLiteral("releaseMaster"), kReleaseDelay, [this] { releaseMaster(); });
    const ZVServer* server = ZVServer::currentServer();
    if (server && server->hasMyMusic())
        armMasterTimer();
}

// --- Artists ---------------------------------------------------------------------------------------

BVArtists::BVArtists() : BVTextRows(QStringLiteral("artist"), QStringLiteral("artist_id")) {}

BVArtists* BVArtists::rootScreen(const QString& title)
{
    auto* screen = new BVArtists();
    // Registered with the class rather than with a list, because no list is attached until the
    // screen is about to appear.
    ZVArtists::classSide().registerMasterNotifier(screen, ListEvent::ListNew);
    screen->setOffsetItem(true);
    setUpTitle(*screen, title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("ARTISTS"), QStringLiteral("Artists")) : title);
    screen->armMasterTimer();
    screen->setIsMaster(true);
    return screen;
}

BVArtists::BVArtists(const QString& title, const Dict& criterion, int sortOrder) : BVArtists()
{
    setUpTitle(*this, title);
    setCriterion(criterion);
    setSortOrder(sortOrder);
    // The "All Albums" row takes a section of its own, and only a screen with a criterion gets it
    // here.
    setOffsetItem(!criterion.isNull());
    setList(ZVBaseList::withMaster<ZVArtists>(ZVArtists::artistsMaster(), criterion, sortOrder, listAction(), criterion.isNull() ? 100 : 10));
}

ZVBaseList* BVArtists::master() const { return ZVArtists::artistsMaster(); }
void BVArtists::releaseMaster() const { ZVArtists::releaseMaster(); }

void BVArtists::configureSpecialCell(TableViewCell* cell, const IndexPath&)
{
    const qreal r = tableView()->rowHeight();
    if (auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag))) {
        label->setText(AppDelegate::shared().globalDictString(QStringLiteral("ALL_ALBUMS"), QStringLiteral("All Albums")));
        // The label starts at 10 because the image beside it is hidden below. A row height of 44
        // puts it at (44 - 1 - 30) / 2 = 6.5.
        label->setFrame(Rect(10, (r - 1 - 30) / 2, 275, 30));
    }
    if (auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag))) {
        image->setImage(Image());
        image->setHidden(true);
    }
}

bool BVArtists::albumsByTitle() { return AppDelegate::shared().boolAppStateForKey(QStringLiteral("albumsortAlbum")); }

// Tells whether the genre is handed on to the albums. A server without genre filter gets it only
// for the special row, which has no artist to narrow the albums; having no server counts as
// filtering.
bool BVArtists::genreJoins(bool special) const
{
    const ZVServer* server = ZVServer::currentServer();
    const bool filters = !server || !server->noGenreFilter();
    return !criterion().isNull() && criterion().contains(kGenreId) && (filters || special);
}

// Example on a filtering server: with the criterion genre_id 7, artist 42 opens albums for
// artist_id 42 and genre_id 7, while "All Albums" opens them for genre_id 7 alone.
void BVArtists::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    const bool special = listSection(indexPath.section()) < 0;
    QString title;
    Dict chosen = Dict::null();
    int sort = 0;
    if (special) {
        title = AppDelegate::shared().globalDictString(QStringLiteral("ALL_ALBUMS"), QStringLiteral("All Albums"));
        sort = albumsByTitle() ? SortFlag::Album : SortFlag::ArtistYearAlbum;
    } else {
        const Dict item = entry(indexPath);
        const Value id = item.isNull() ? Value() : item.value(kId);
        if (id.isNull())
            return;
        chosen = Dict{{QStringLiteral("artist_id"), id}};
        title = rowText(indexPath);
        sort = albumsByTitle() ? SortFlag::Album : SortFlag::YearAlbum;
    }
    if (genreJoins(special)) {
        // The special row has nothing chosen yet and takes a deep copy, so the next screen does
        // not work on this screen's own criterion.
        if (chosen.isNull())
            chosen = criterion().deepCopy();
        else
            chosen.addEntries(criterion());
    }
    // Nothing is chosen only for the special row without a genre; then the order of the current
    // list decides which album screen opens.
    if (!chosen.isNull())
        push(*this, BVAlbums::criterionScreen(title, chosen, sort));
    else if (myList() && myList()->sort() == SortFlag::TextKey)
        push(*this, BVAlbums::sortedScreen(title));
    else
        push(*this, BVAlbums::criterionScreen(title, Dict::null(), sort));
}

// Opens the albums of the first artist without a tap; the base class calls it when the list holds
// a single entry. False means nothing was pushed.
bool BVArtists::pushout()
{
    // The settings switch stores "1" or "0"; a number counts as well.
    if (AppDelegate::shared().boolAppStateForKey(QStringLiteral("inhibitPushout")))
        return false;
    const Dict item = myList() ? myList()->entryForRow(0) : Dict::null();
    const Value id = item.isNull() ? Value() : item.value(kId);
    if (id.isNull())
        return false;
    Dict chosen{{QStringLiteral("artist_id"), id}};
    if (genreJoins(false))
        chosen.addEntries(criterion());
    push(*this, BVAlbums::criterionScreen(stringForKey(item, QStringLiteral("artist")), chosen, SortFlag::Album));
    // Makes the base class leave this screen when it shows again, so going back does not stop at a
    // list of one row.
    setPopout(true);
    return true;
}

// --- Genres ---------------------------------------------------------------------------------------------

BVGenres::BVGenres(const QString& title) : BVTextRows(QStringLiteral("genre"), QStringLiteral("genre_id"))
{
    ZVGenres::classSide().registerMasterNotifier(this, ListEvent::ListNew);
    setUpTitle(*this, title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("GENRES"), QStringLiteral("Genres")) : title);
    // masterDelay() is virtual and pure in BVTextRows, so the timer can be armed in this
    // constructor but not in the base one.
    armMasterTimer();
    setIsMaster(true);
}

ZVBaseList* BVGenres::master() const { return ZVGenres::genresMaster(); }
void BVGenres::releaseMaster() const { ZVGenres::releaseMaster(); }

void BVGenres::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // The id goes on under genre_id, the key genreJoins() looks for, so the genre can also reach
    // the album screens.
    const Dict item = entry(indexPath);
    const Value id = item.isNull() ? Value() : item.value(kId);
    if (id.isNull())
        return;
    // The genre's artists in artist order with letter sections, whatever the albums' order.
    push(*this, new BVArtists(rowText(indexPath), Dict{{kGenreId, id}}, SortFlag::ArtistYearAlbum));
}
