/*
 * Shows one folder of the server's music and turns taps into new screens, play commands or menus.
 * A screen made with a criterion starts its list at once, while the root screen waits for
 * viewWillAppear. The list reports to announceListNew, which settles the special row, the row
 * height and the sort order before the base class takes over. Cells and actions read entries
 * through entryAt. Track cells keep the track id in their tag, and the image announcements use it
 * to find the cells that need a cover.
 */
#include "BVMusicFolder.h"

#include "AppDelegate.h"
#include "BrowseRowViews.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "ScreenClasses.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVMusicFolder.h"
#include "ZVPlayer.h"
#include "ZVSortFlags.h"

namespace {
const QString kId = QStringLiteral("id");
const QString kType = QStringLiteral("type");
const QString kFilename = QStringLiteral("filename");
const QString kFolder = QStringLiteral("folder");
const QString kPlaylist = QStringLiteral("playlist");
const QString kTrack = QStringLiteral("track");
const QString kFolderId = QStringLiteral("folder_id");
const QString kPlaylistId = QStringLiteral("playlist_id");

const Image& rightArrow()
{
    static const Image image = Image::named(QStringLiteral("rightarrow.png"));
    return image;
}

// Tells rows that push a screen from rows that play. Tracks and unknown types both give false, so
// a tap on them goes on to playItemWithIndexPath.
bool opensAScreen(const QString& type) { return type == kFolder || type == kPlaylist; }
}

BVMusicFolder::BVMusicFolder(const QString& title) : BVBase(TableView::Style::Plain)
{
    setTitle(title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("BROWSE_MUSIC_FOLDER"), QStringLiteral("Music Folder")) : title);
}

BVMusicFolder::BVMusicFolder(const QString& title, const Dict& criterion, int sortOrder) : BVMusicFolder(title)
{
    setSortOrder(sortOrder);
    setCriterion(criterion);
    // makeList reads the criterion and the sort order, so both must be set before it runs.
    makeList();
}

// Leaves the list unmade and sets no criterion; viewWillAppear makes the list when the screen is
// about to show.
BVMusicFolder* BVMusicFolder::rootScreen(const QString& title)
{
    auto* screen = new BVMusicFolder(title);
    screen->setSortOrder(SortFlag::FileName);
    screen->isRoot_ = true;
    return screen;
}

BVMusicFolder::~BVMusicFolder() = default;

void BVMusicFolder::registerScreens()
{
    using A = const ScreenArguments&;
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand, [](A a) -> ViewController* { return rootScreen(a.title); });
    ScreenClasses::registerScreen(kClassName, kCriterionInit,
                                  [](A a) -> ViewController* { return new BVMusicFolder(a.title, a.criterion, a.sortOrder); });
}

ZVMusicFolder* BVMusicFolder::folderList() const { return qobject_cast<ZVMusicFolder*>(myList()); }

void BVMusicFolder::makeList()
{
    setList(ZVBaseList::withCriterion<ZVMusicFolder>(criterion(), sortOrder(),
                                                     ZVBaseList::Action(this, [this](ZVBaseList* l) { announceListNew(l); }), 100));
}

void BVMusicFolder::viewWillAppear(bool animated)
{
    if (!myList())
        makeList();
    BVBase::viewWillAppear(animated);
}

// Translates a table path into a list row and its entry. Without a list, or when the list finds no
// row, the entry is a null Dict and row receives a negative number.
Dict BVMusicFolder::entryAt(const IndexPath& indexPath, int* row) const
{
    const ZVBaseList* list = myList();
    const int r = list ? list->rowForIndexPath(listPath(indexPath), offsetItem()) : -1;
    if (row)
        *row = r;
    return r < 0 ? Dict::null() : list->entryForRow(r);
}

// --- The look ----------------------------------------------------------------------------------

void BVMusicFolder::createRightBarButton()
{
    if (playModeButton())
        addPlayModes();
    else
        createPlayModeBar();
}

void BVMusicFolder::addPlayModes()
{
    if (offsetItem())
        addPlayModeStates();
}

// 66 leaves room for square covers; 44 is the plain height and also holds before the list exists.
// The answer can change when a list arrives, which announceListNew checks.
qreal BVMusicFolder::bvRowHeight() const
{
    const ZVMusicFolder* list = folderList();
    return list && list->hasImages() ? 66 : 44;
}

bool BVMusicFolder::titleInTitle() const { return isRoot_ || count() > kTitleInHeaderUpTo; }

int BVMusicFolder::numberOfSectionsInTableView(TableView*)
{
    // Fewer than two index sections count as one plain section, and the special row adds one more.
    // Five indexes with the special row give 6; an empty list without it still gives 1.
    const int n = myList() ? int(myList()->indexes().size()) : 0;
    return (n >= 2 ? n : 1) + (offsetItem() ? 1 : 0);
}

QString BVMusicFolder::tableViewTitleForHeaderInSection(TableView*, int section)
{
    const int s = listSection(section);
    const ZVBaseList* list = myList();
    if (s < 0 || !list)
        return QString();
    // Short lists carry the screen's title over their first section; longer ones get section
    // titles made from the sort order.
    if (count() <= kTitleInHeaderUpTo)
        return s == 0 ? title() : QString();
    return sectionTitleByOrder(s, {SortFlag::FileName, SortFlag::TextKey});
}

qreal BVMusicFolder::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return listSection(indexPath.section()) < 0 ? bvSpecialRowHeight() : bvRowHeight();
}

// The result is the term a play command takes. When it is empty, singleItemPlayWithIndexPath sends
// no command.
QString BVMusicFolder::getElementForIndexPath(const IndexPath& indexPath)
{
    const Dict entry = entryAt(indexPath);
    const QString id = stringForKey(entry, kId);
    const QString type = stringForKey(entry, kType);
    if (id.isEmpty())
        return QString();
    if (type == kFolder)
        return QStringLiteral("folder_id:") + id;
    if (type == kTrack)
        return QStringLiteral("track_id:") + id;
    if (type == kPlaylist)
        return QStringLiteral("playlist_id:") + id;
    return QString();
}

QString BVMusicFolder::itemName4IndexPath(const IndexPath& indexPath) { return stringForKey(entryAt(indexPath), kFilename); }

// --- Cells -------------------------------------------------------------------------------------

TableViewCell* BVMusicFolder::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    const qreal h = bvRowHeight();
    TableViewCell* cell = BrowseRowViews::newCell(identifier, bvBackgroundColor());
    BrowseRowViews::addTitle(cell, Rect(11, (h - 42) / 2, 285, 42), 2, bvTextColor());
    auto* cover = new ImageView(Rect(0, 0, h, h));
    cover->setTag(kCoverTag);
    cover->setHidden(true);
    cover->setContentMode(View::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(cover);
    return cell;
}

void BVMusicFolder::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        configureSpecialCell(cell, indexPath);
        return;
    }
    const Dict entry = entryAt(indexPath);
    const QString type = stringForKey(entry, kType);
    const QString id = stringForKey(entry, kId);
    const bool track = type == kTrack;
    const qreal tw = tableWidth();
    const qreal h = bvRowHeight();
    // Only tracks reserve a square for the cover. In a table 320 wide with rows 66 high, a track's
    // label starts at 77 and is 219 wide, while a folder's starts at 11 and is 285 wide.
    const qreal w = track ? h : 0;
    cell->setAccessoryType(count() <= kDisclosureUpTo && opensAScreen(type) ? TableViewCell::AccessoryType::DisclosureIndicator
                                                                             : TableViewCell::AccessoryType::None);
    // The tag links the cell to its track for images that arrive later. The -1 marks a row without
    // a cover and keeps a reused cell from answering for its former track.
    cell->setTag(track ? int(leadingInteger(id)) : -1);
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kLabelTag));
    if (!label)
        return;
    label->setFrame(Rect(w + 11, (h - 42) / 2, tw - 35 - w, 42));
    if (entry.isNull()) {
        label->setText(QString());
        label->setLineBreakMode(Label::LineBreakMode::TailTruncation);
    } else {
        const QString filename = stringForKey(entry, kFilename);
        // Short names get the larger font. At a width of 320 the limit is 22 characters, since 320
        // / 14 is cut down to 22.
        label->setFont(filename.size() <= int(tw / 14) ? BrowseRowViews::bold19() : BrowseRowViews::bold15());
        label->setText(filename);
    }
    if (type == kPlaylist) {
        cell->imageView()->setImage(rightArrow());
        label->setFrame(Rect(w + 30, (h - 42) / 2, tw - 55 - w, 42));
    } else {
        cell->imageView()->setImage(Image());
    }
    auto* cover = qobject_cast<ImageView*>(cell->viewWithTag(kCoverTag));
    if (!cover)
        return;
    cover->setHidden(!track);
    if (!track)
        return;
    cover->setFrame(Rect(0, 0, h, h));
    // Registered before the artwork is asked for, so a picture that loads later can come back
    // through the two image announcements. While the album is unknown, the track id is used to
    // ask.
    registerForImages(ListEvent::ImageLoaded | ListEvent::TrackImageLoaded);
    const QString album = ZVAlbums::getAlbum4Track(id);
    cover->setImage(Image::fromImage(album.isEmpty() ? ZVAlbums::getArtworkWithTrackID(id) : ZVAlbums::getArtworkWithID(album)));
}

void BVMusicFolder::configureSpecialCell(TableViewCell* cell, const IndexPath&)
{
    showPlayAllText(cell, myList() && myList()->sort() == SortFlag::Unsorted);
    if (auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag)))
        label->setFrame(Rect(10, (bvSpecialRowHeight() - 1 - 30) / 2, 275, 30));
    if (auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag))) {
        image->setImage(Image());
        image->setHidden(true);
    }
}

// --- Events ------------------------------------------------------------------------------------

void BVMusicFolder::announceListNew(ZVBaseList* list)
{
    if (ZVMusicFolder* folder = folderList(); folder && list) {
        // A folder that is gone (or empty) offers nothing to play.
        const bool nothing = folder->state() == ZVBaseList::Complete && folder->count() == 0;
        if (nothing && !offsetItem())
            Log::line(fillTemplate(QStringLiteral("Music folder %@ holds nothing"), {textForm(criterion().value(kFolderId))}));
        bool madeBar = false;
        // The special row plays the whole folder, so it goes when sub-folders turn up or the
        // finished list is empty. Otherwise it is added once, and later announcements leave it and
        // its bar alone.
        if (folder->hasSubfolders() || nothing) {
            setOffsetItem(false);
        } else if (!offsetItem()) {
            setOffsetItem(true);
            createRightBarButton();
            madeBar = true;
        }
        // Whether there are images may become known only with the list, so the height can jump
        // from 44 to 66. The bar is built here unless that was just done above, which avoids
        // building it twice in one announcement.
        if (isViewLoaded() && tableView()->rowHeight() != bvRowHeight()) {
            if (!madeBar)
                createRightBarButton();
            tableView()->setRowHeight(bvRowHeight());
        }
        setSortOrder(folder->sort());
    }
    // Runs last, so the base class works with the special row, row height and sort order set
    // above.
    BVBase::announceListNew(list);
}

void BVMusicFolder::showCover(View* cover, const QImage& image)
{
    if (auto* view = qobject_cast<ImageView*>(cover))
        view->setImage(Image::fromImage(image));
}

void BVMusicFolder::announceTrackImageLoaded(const QImage& image, const QString& trackId, const QString& albumId)
{
    // Stored even when no view is loaded, because configureCell and announceImageLoaded later look
    // the album up by track.
    ZVAlbums::setTrack(trackId, albumId);
    if (!isViewLoaded())
        return;
    const int track = int(leadingInteger(trackId));
    for (TableViewCell* cell : tableView()->visibleCells()) {
        if (cell->reuseIdentifier() == cellIdentifier() && cell->tag() == track)
            showCover(cell->viewWithTag(kCoverTag), image);
    }
}

// Matches by album and not by row, so one picture fills the visible tracks of that album. With
// tracks 11 and 12 both stored under album 3, a picture for 3 reaches both cells. Folder and
// playlist cells drop out by their negative tag.
void BVMusicFolder::announceImageLoaded(const QImage& image, int row, const QString& albumId)
{
    if (row == -1 || !isViewLoaded())
        return;
    for (TableViewCell* cell : tableView()->visibleCells()) {
        if (cell->reuseIdentifier() == cellIdentifier() && cell->tag() >= 0 && ZVAlbums::getAlbum4Track(QString::number(cell->tag())) == albumId)
            showCover(cell->viewWithTag(kCoverTag), image);
    }
}

// --- Selecting and playing ---------------------------------------------------------------------

void BVMusicFolder::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    if (listSection(indexPath.section()) < 0) {
        // The screen takes over the list's current order first, so the special action runs with
        // the order the list really has.
        if (ZVBaseList* list = myList())
            setSortOrder(list->sort());
        specialItemActionForIndexPath(indexPath);
        return;
    }
    const Dict entry = entryAt(indexPath);
    if (entry.isNull())
        return;
    if (opensAScreen(stringForKey(entry, kType))) {
        open(entry);
        return;
    }
    playItemWithIndexPath(indexPath);
}

bool BVMusicFolder::open(const Dict& entry)
{
    const Value id = nonNullObjextForKey(entry, kId);
    NavigationController* nav = navigationController();
    if (id.isNull() || !nav)
        return false;
    const QString filename = stringForKey(entry, kFilename);
    ViewController* screen = nullptr;
    if (stringForKey(entry, kType) == kFolder) {
        screen = new BVMusicFolder(filename, Dict{{kFolderId, id}}, SortFlag::FileName);
    } else {
        ScreenArguments arguments;
        arguments.title = filename;
        arguments.criterion = Dict{{kPlaylistId, id}};
        arguments.sortOrder = SortFlag::Unsorted;
        screen = ScreenClasses::make(QStringLiteral("BVPlaylistsTracks"), kCriterionInit, arguments);
    }
    if (!screen)
        return false;
    nav->pushViewController(screen, true);
    return true;
}

QStringList BVMusicFolder::folderIdsOnStack() const
{
    QStringList ids;
    const NavigationController* nav = navigationController();
    for (ViewController* screen : nav ? nav->viewControllers() : QList<ViewController*>{const_cast<BVMusicFolder*>(this)}) {
        if (const auto* folder = qobject_cast<const BVMusicFolder*>(screen))
            ids << stringForKey(folder->criterion(), kFolderId);
    }
    return ids;
}

// Opens row 0 without a tap if it is a folder or playlist with an id. If folder 7 holds 9 and 9
// holds 7 again, the stack gives 7 and 9, so the second 7 stays closed. A tap does not pass this
// check and can still open it.
bool BVMusicFolder::pushout()
{
    if (AppDelegate::shared().boolAppStateForKey(QStringLiteral("inhibitPushout")) || !myList())
        return false;
    const Dict only = myList()->entryForRow(0);
    const QString type = stringForKey(only, kType);
    if (!opensAScreen(type) || nonNullObjextForKey(only, kId).isNull())
        return false;
    // A folder linked into itself would open itself for ever.
    if (type == kFolder && folderIdsOnStack().contains(stringForKey(only, kId))) {
        Log::line(fillTemplate(QStringLiteral("Music folder %@ holds itself: not opened by itself"), {stringForKey(only, kId)}));
        return false;
    }
    if (!open(only))
        return false;
    setPopout(true);
    return true;
}

// Ends in one of three ways: load the whole folder and start at this row, play or add the single
// item, or show its menu. The whole folder is taken only in load mode with playothertracks on, no
// sub-folders and a criterion to send. The row serves as the playlist index, and sub-folder rows
// would shift that number.
void BVMusicFolder::playItemWithIndexPath(const IndexPath& indexPath)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const ZVMusicFolder* list = folderList();
    const QString mode = playModeOrDefault();
    if (player && list && mode == kLoad && player->playothertracks() && !list->hasSubfolders() && !criterion().isNull()) {
        int row = -1;
        if (entryAt(indexPath, &row).isNull() || row < 0)
            return;
        // Shuffle is turned off before loading, so that the index counts in list order, and is put
        // back last. With shuffle 1 and row 4 in folder 12 the order is clear, shuffle 0, load
        // folder_id:12, index 4, shuffle 1. For 0 and -1 no shuffle command is sent.
        const int shuffle = player->shuffle();
        const bool shuffled = shuffle != 0 && shuffle != -1;
        List fragments{List{kPlaylist, QStringLiteral("clear")}};
        if (shuffled)
            fragments.append(List{kPlaylist, QStringLiteral("shuffle"), 0});
        List load{QStringLiteral("playlistcontrol"), QStringLiteral("cmd:") + kLoad};
        for (const auto& [key, value] : criterion().entries())
            load.append(key + u':' + textForm(value));
        fragments.append(load);
        fragments.append(List{kPlaylist, QStringLiteral("index"), row});
        if (shuffled)
            fragments.append(List{kPlaylist, QStringLiteral("shuffle"), shuffle});
        player->playlistMultipleCMDs(fragments);
        switchOnPlay(true);
        return;
    }
    // While the special row shows, a single item is played or added at once; without it the row
    // gets a menu instead.
    if (offsetItem()) {
        singleItemPlayWithIndexPath(indexPath);
        return;
    }
    directPlayWithIndexPath(indexPath);
}

void BVMusicFolder::singleItemPlayWithIndexPath(const IndexPath& indexPath)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const QString element = getElementForIndexPath(indexPath);
    if (player && !element.isEmpty())
        player->playlistControl(playModeOrDefault(), element);
    switchOnPlay();
}

void BVMusicFolder::directPlayWithIndexPath(const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0)
        specialItemContextMenu(indexPath);
    else
        contextMenu(indexPath);
}

void BVMusicFolder::contextMenu(const IndexPath& indexPath)
{
    if (!ZVPlayer::currentPlayer())
        return;
    const Dict entry = entryAt(indexPath);
    const Value id = nonNullObjextForKey(entry, kId);
    if (id.isNull())
        return;
    const QString type = stringForKey(entry, kType);
    if (type == kTrack) {
        createTrackInfoMenu(indexPath);
        return;
    }
    // Tracks have left by now. A playlist with id 12 gives the single pair playlist_id 12; the
    // remaining types are sent as folder_id.
    const Dict item{{type == kPlaylist ? kPlaylistId : kFolderId, id}};
    createContextMenu(item, itemType(item), stringForKey(entry, kFilename), indexPath);
}
