// BVBase: play mode, the special row's play, artwork taps and holds,
// switching to Now Playing, going back, and context menus.
#include "BVBase.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "BarButtonItem.h"
#include "BVTableView.h"
#include "Color.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NowPlayingAccess.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "TableViewControllerZorvo.h"
#include "ZVPlumexButton.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <algorithm>

namespace {
const QString kContextMenuClass = QStringLiteral("BVContextMenu");

// One level of the browse hierarchy: levelTitle hands token and text to globalDictString, and
// itemType returns type as the menu's item type.
struct LevelKey {
    const char* key;
    const char* token;
    const char* text;
    const char* type;
};
// The first key a criterion holds decides the menu's title and the item's type.
const LevelKey kLevels[] = {
    {"track_id", "SONG_INFO", "Song Info", "track"},
    {"album_id", "ALBUM_INFO", "Album Info", "album"},
    {"artist_id", "ARTIST_INFO", "Artist Info", "artist"},
    {"genre_id", "GENRE_INFO", "Genre Info", "genre"},
    {"year", "YEAR_INFO", "Year Info", "year"},
    {"playlist_id", "PLAYLIST_INFO", "Playlist Info", "playlist"},
};

// The order of kLevels decides, not the order inside the criterion: with both artist_id and
// album_id present, the album row matches first and the type is "album". A key whose value is null
// counts as absent. Callers must handle nullptr, which means no known key was found.
const LevelKey* levelOf(const Dict& criterion)
{
    if (criterion.isNull())
        return nullptr;
    for (const LevelKey& level : kLevels) {
        if (!criterion.value(QString::fromLatin1(level.key)).isNull())
            return &level;
    }
    return nullptr;
}

// "key:value" split at its first colon (a value may hold colons); none without one.
std::optional<Dict> elementCriterion(const QString& element)
{
    const qsizetype colon = element.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    // "album_id:12" has its colon at index 8 and gives {album_id: "12"}; the value stays text, and
    // may be empty when nothing follows the colon.
    return Dict{{element.left(colon), element.mid(colon + 1)}};
}
}

// --- Play mode -------------------------------------------------------------------------------------

QString BVBase::playMode() const { return playModeButton_ ? playModeButton_->mode().toString() : QString(); }

// Under the block, anything but "add" leads to "add", so a leftover "load" moves on to a permitted
// mode. Without it, "insert" and an unknown or empty mode both lead to "load".
QString BVBase::nextPlayMode(const QString& mode, bool blockPlay)
{
    if (blockPlay)
        return mode == kAdd ? kInsert : kAdd;
    if (mode == kLoad)
        return kAdd;
    return mode == kAdd ? kInsert : kLoad;
}

void BVBase::togglePlayMode(QObject*)
{
    if (!playModeButton_)
        return;
    const QString next = nextPlayMode(playMode(), PartyModeQueries::blockPlay());
    // The button comes first, because playMode() reads the mode from it and the redraw below takes
    // its label from playMode(). The stored copy serves playModeOrDefault when a screen is built
    // later.
    playModeButton_->setMode(next);
    AppDelegate::shared().addAppState(next, playmodeKey());
    // The special row tells what the mode does.
    redrawSpecialRow();
}

void BVBase::createPlayModeBar()
{
    auto* box = new View(Rect(0, 0, kNowPlayingButtonRight, 32));
    std::unique_ptr<ZVPlumexButton> nowPlaying = ZVPlumexButton::createButton();
    const Rect frame = nowPlaying->frame();
    // Right-aligned by its own width: in a box 95 wide, a button 40 wide starts at x = 55.
    nowPlaying->setFrame(Rect(kNowPlayingButtonRight - frame.width(), 0, frame.width(), frame.height()));
    nowPlaying->addTarget(Action(this, QStringLiteral("showNowPlaying"), [this](QObject* sender, const Event*) { showNowPlaying(sender); }),
                          Control::TouchUpInside);
    // The target is added before this line because release() empties the unique_ptr; from here on
    // the view tree holds the button.
    box->addSubview(nowPlaying.release());
    auto* modes = new NPUIMultiStateButton(Rect(0, 0, 32, 32));
    box->addSubview(modes);
    // Must precede addPlayModes: addPlayModeStates works on the stored button and returns at once
    // when there is none.
    setPlayModeButton(modes);
    addPlayModes();
    navigationItem()->setRightBarButtonItem(new BarButtonItem(box), false);
}

void BVBase::addPlayModeStates()
{
    NPUIMultiStateButton* button = playModeButton_.data();
    if (!button)
        return;
    const AppDelegate& app = AppDelegate::shared();
    const bool blocked = PartyModeQueries::blockPlay();
    const Action toggle(this, QStringLiteral("togglePlayMode"), [this](QObject* sender, const Event*) { togglePlayMode(sender); });
    // The mode is held by reference, which is sound here because kLoad, kAdd and kInsert are
    // static members that outlive the array.
    struct Mode {
        const QString& mode;
        const char* image;
        const char* token;
        const char* text;
    };
    const Mode modes[] = {{kLoad, "barplay.png", "PLAY", "Play"}, {kAdd, "barplus.png", "ADD_TO_END", "Add to End"},
                          {kInsert, "barplaynext.png", "PLAY_NEXT", "Play next"}};
    for (const Mode& m : modes) {
        // The block is read once, while the states are being added, so a later change of party
        // mode does not add or remove the "load" state here.
        if (m.mode == kLoad && blocked)
            continue;
        button->addStateWithMode(m.mode, toggle, Image::named(QString::fromLatin1(m.image)));
        button->setAccessibilityLabel(
            fillTemplate(QStringLiteral("%@. Mode"), {app.globalDictString(QString::fromLatin1(m.token), QString::fromLatin1(m.text))}), m.mode);
    }
    // Set after the loop, when the states the mode can name have been added.
    button->setMode(playModeOrDefault());
}

// Looks at the shown mode first, then the stored one, then the default. A stored "load" under the
// block is passed over in favour of "add" but not overwritten, so it applies again once the block
// is gone. An unknown stored text falls through to the default as well.
QString BVBase::playModeOrDefault() const
{
    const QString shown = playMode();
    if (!shown.isEmpty())
        return shown;
    const QString stored = AppDelegate::shared().getAppStateForKey(playmodeKey()).toString();
    const bool blocked = PartyModeQueries::blockPlay();
    if (stored == kAdd || stored == kInsert || (stored == kLoad && !blocked))
        return stored;
    return blocked ? kAdd : kLoad;
}

void BVBase::showPlayAllText(TableViewCell* cell, bool shuffleMark)
{
    static constexpr int kShuffleTag = -10;
    // Without a mode button playMode() is empty, so the row then reads "Add All" and gets no
    // shuffle mark.
    const bool plays = playMode() == kLoad;
    if (auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag)))
        label->setText(specialItemTrackText(plays));
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (shuffleMark && plays && player && player->playothertracks()) {
        View* accessory = cell->accessoryView();
        // The tag identifies a mark set by an earlier call, so configuring the same cell
        // repeatedly keeps its image view instead of building a new one each time.
        if (!accessory || accessory->tag() != kShuffleTag) {
            auto* mark = new ImageView(shuffleImage());
            mark->setTag(kShuffleTag);
            cell->setAccessoryView(mark);
        }
    } else if (cell->accessoryView()) {
        // Cells are reused and the mode can change, so an accessory left from before has to be
        // taken off; this removes whichever accessory is there, not just the shuffle mark.
        cell->setAccessoryView(nullptr);
    }
}

void BVBase::redrawSpecialRow()
{
    if (!isViewLoaded() || !offsetItem_)
        return;
    const IndexPath special(0, 0);
    // No cell comes back while the row is scrolled out of sight; it is then configured when the
    // table asks for it again.
    if (TableViewCell* cell = tableView()->cellForRowAtIndexPath(special))
        configureCell(cell, special);
}

// Relies on the subclass tagging each row's cell with its numeric album id. An id that is not a
// number, or is 0, changes nothing.
void BVBase::showCoverInRows(const QImage& image, const QString& albumId, int coverTag)
{
    bool ok = false;
    const int album = albumId.toInt(&ok);
    if (!isViewLoaded() || !ok || album == 0)
        return;
    for (TableViewCell* cell : tableView()->visibleCells()) {
        // The loop goes on after a match, since several visible rows, such as tracks of one album,
        // can carry the same id.
        if (cell->tag() != album)
            continue;
        if (auto* cover = qobject_cast<ZVImageControl*>(cell->contentView()->viewWithTag(coverTag)))
            cover->setImage(Image::fromImage(image));
    }
}

bool BVBase::hasListSectionForKey(const QString& key) const
{
    // Checked before the row limit, so a short list in the server's order still counts as having
    // sections; the key plays no part here.
    if (list_ && list_->sort() == SortFlag::Unsorted)
        return count() > 0;
    // With 50 rows the answer is no; from 51 on the letter itself is looked up.
    if (count() <= kTitleInHeaderUpTo)
        return false;
    return tableViewHasSectionForKey(key);
}

QString BVBase::sectionTitleByOrder(int s, std::initializer_list<int32_t> letterOrders) const
{
    if (!list_ || s < 0 || s >= list_->indexes().size())
        return QString();
    const int32_t sort = list_->sort();
    if (std::find(letterOrders.begin(), letterOrders.end(), sort) != letterOrders.end()) {
        // The list section number doubles as the index into the letters: 0 is "#", 1 is "A". A
        // list may report more sections than there are letters, hence this second bound.
        if (s >= indexElements().size())
            return QString();
        const QString letter = indexElements().at(s);
        return hasListSectionForKey(letter) ? letter : QString();
    }
    if (sort == SortFlag::Unsorted)
        return list_->indexes().at(s).key();
    return QString();
}

void BVBase::registerForImages(uint32_t events)
{
    if ((imageEvents_ & events) == events)
        return;
    // Bits add up, and the whole set is passed on: after 4, a call with 8 registers 12, and a
    // further call with 4 returns above without registering again.
    imageEvents_ |= events;
    ZVAlbums::classSide().registerMasterNotifier(this, imageEvents_);
}

qreal BVBase::tableWidth() const
{
    // The const_cast is needed because tableView() is not const; the view's state is tested first
    // so that asking for a width does not touch the table before loading.
    TableView* table = isViewLoaded() ? const_cast<BVBase*>(this)->tableView() : nullptr;
    return table ? table->bounds().width() : 320;
}

void BVBase::switchOnPlay(bool playing)
{
    // playing covers callers such as artworkPlay, which send "load" whatever mode the button
    // shows. The "autoNowPlaying" setting must be on in either case.
    if ((playing || playMode() == kLoad) && AppDelegate::shared().boolAppStateForKey(QStringLiteral("autoNowPlaying")))
        showNowPlaying(this);
}

void BVBase::specialItemActionForIndexPath(const IndexPath&)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const QString mode = playMode();
    // Shuffled play needs all of these: a player, track-number or server order, "load" mode and
    // the player's playothertracks. Otherwise the plain command below is sent with the current
    // mode.
    if (player && (sortOrder_ == SortFlag::TrackNumber || sortOrder_ == SortFlag::Unsorted) && mode == kLoad && player->playothertracks()) {
        // The shuffle command stands ahead of the load in one batch, so shuffling is asked for
        // before the new tracks are.
        player->playlistMultipleCMDs(List{List{QStringLiteral("playlist"), QStringLiteral("shuffle"), 1}, ZVPlayer::playlistControlWords(mode, criterion_)});
        switchOnPlay(true);
        return;
    }
    // Without a player the command reaches nobody, but "load" still leads to Now Playing.
    if (player)
        player->playlistControl(mode, criterion_);
    switchOnPlay();
}

QString BVBase::specialItemTrackText(bool plays) const
{
    const AppDelegate& app = AppDelegate::shared();
    if (!plays)
        return app.globalDictString(QStringLiteral("JIVE_ADD_ALL"), QStringLiteral("Add All"));
    // Without a player the text falls back to "Play all".
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (player && player->playothertracks())
        return app.globalDictString(QStringLiteral("PLAYING_RANDOMLY_FROM_DBL"), QStringLiteral("Play shuffled"));
    return app.globalDictString(QStringLiteral("JIVE_PLAY_ALL"), QStringLiteral("Play all"));
}

// --- Artwork taps and holds --------------------------------------------------------------------------

TableViewCell* BVBase::rowCell(Control* control, IndexPath* path)
{
    TableViewCell* cell = TableViewControllerZorvo::cellForSubview(control);
    if (!cell)
        return nullptr;
    *path = tableView()->indexPathForCell(cell);
    // A cell can exist without a row in the table at that moment. The path has been written by
    // then, so callers must go by the returned cell and ignore the path when it is null.
    return path->isValid() ? cell : nullptr;
}

void BVBase::setContentOpaque(TableViewCell* cell, bool opaque)
{
    View* content = cell->contentView();
    const QColor fill = opaque ? bvBackgroundColor() : Color::clear();
    // Only the direct subviews are switched; views nested deeper keep their own background.
    for (View* v : content->subviews()) {
        v->setOpaque(opaque);
        v->setBackgroundColor(fill);
    }
    content->setOpaque(opaque);
    content->setBackgroundColor(fill);
}

void BVBase::showTouched(TableViewCell* cell, const IndexPath& path)
{
    // Transparent, so the selection shows through, and deselected again shortly.
    setContentOpaque(cell, false);
    // The cell may be destroyed before the delay ends, so the callback holds it weakly. Timing:
    // deselected 0.3 s after the touch, opaque again 0.5 s later, about 0.8 s in all.
    QPointer<TableViewCell> held(cell);
    Scheduler::instance().after(this, QStringLiteral("deselectCell"), kDeselectDelay, [this, held] {
        if (held)
            deselectCell(held);
    });
    tableView()->selectRowAtIndexPath(path, true, TableView::ScrollPosition::None);
}

void BVBase::artworkPlay(Control* control)
{
    IndexPath path;
    TableViewCell* cell = rowCell(control, &path);
    if (!cell)
        return;
    // Under party mode's play block a tap on the artwork acts as a tap on the row, so the
    // subclass's selection handling decides what happens.
    if (PartyModeQueries::blockPlay()) {
        tableViewDidSelectRowAtIndexPath(tableView(), path);
        return;
    }
    const QString element = getAlbumElementForIndexPath(path);
    if (element.isEmpty())
        return;
    showTouched(cell, path);
    // Always "load", independent of the mode button. Without a player nothing is sent, yet the
    // switch to Now Playing below still takes place.
    if (ZVPlayer* player = ZVPlayer::currentPlayer())
        player->playlistControl(kLoad, element);
    switchOnPlay(true);
}

// Marks the row as touched and passes it to directPlayWithIndexPath, which in this class opens a
// context menu and sends no play command; a subclass can override that step.
void BVBase::directPlay(Control* control)
{
    IndexPath path;
    TableViewCell* cell = rowCell(control, &path);
    if (!cell)
        return;
    showTouched(cell, path);
    directPlayWithIndexPath(path);
}

void BVBase::directPlayWithIndexPath(const IndexPath& indexPath)
{
    // listSection gives -1 for the special section, whose menu covers the screen's whole criterion
    // instead of one row's item.
    if (listSection(indexPath.section()) < 0)
        specialItemContextMenu(indexPath);
    else
        contextMenu(indexPath);
}

void BVBase::deselectCell(TableViewCell* cell)
{
    if (!cell)
        return;
    // The path is looked up now rather than remembered from the touch, because the cell may have
    // moved to another row or left the table meanwhile.
    const IndexPath path = tableView()->indexPathForCell(cell);
    if (path.isValid())
        tableView()->deselectRowAtIndexPath(path, true);
    QPointer<TableViewCell> held(cell);
    // Scheduled even when the cell had no valid path, so it does not stay transparent. The wait
    // lets the animated deselection run before the opaque fill covers it.
    Scheduler::instance().after(this, QStringLiteral("cleanupDeselectCell"), kCleanupDeselectDelay, [this, held] {
        if (held)
            cleanupDeselectCell(held);
    });
}

void BVBase::cleanupDeselectCell(TableViewCell* cell)
{
    if (cell)
        setContentOpaque(cell, true);
}

// --- Now Playing and going back ----------------------------------------------------------------------

void BVBase::showNowPlaying(QObject*)
{
    ViewController* nowPlaying = AppScreenDelegate::shared().getNowPlaying();
    NavigationController* nav = navigation();
    if (!nowPlaying || !nav)
        return;
    // Inside the page nothing is pushed: the Now Playing screen only turns to its own page.
    if (isInPlayerManagementPage()) {
        if (auto* screen = dynamic_cast<NowPlayingScreenAccess*>(nowPlaying))
            screen->goToPage(QStringLiteral("Now Playing"));
        return;
    }
    auto* screen = dynamic_cast<NowPlayingScreenAccess*>(nowPlaying);
    // A screen offering NowPlayingScreenAccess answers for itself whether it is visible; for any
    // other, being on top of the stack counts as visible.
    if (screen ? screen->isVisible4NavigationController(nav) : nav->topViewController() == nowPlaying)
        return;
    const QList<ViewController*> stack = nav->viewControllers();
    const qsizetype at = stack.indexOf(nowPlaying);
    nowPlaying->setHidesBottomBarWhenPushed(true);
    if (at < 0) {
        nav->pushViewController(nowPlaying, true);
        return;
    }
    // Back to it, never a second copy: first the screens below it and this one, then the way back.
    QList<ViewController*> shortened = stack.mid(0, std::max<qsizetype>(at, 1));
    // Example: [Home, Now Playing, Albums, this] has Now Playing at 1, is cut to [Home] and
    // becomes [Home, this]. With Now Playing at 0, max keeps that one screen, giving [Now Playing,
    // this].
    if (!shortened.contains(this))
        shortened.append(this);
    // Not animated, so that the pop in pop2NowPlaying is the only movement seen. That step waits
    // for the next pass, after this change of the stack.
    nav->setViewControllers(shortened, false);
    Scheduler::instance().nextPass(this, [this] { pop2NowPlaying(); });
}

void BVBase::pop2NowPlaying()
{
    NavigationController* nav = navigation();
    ViewController* nowPlaying = AppScreenDelegate::shared().getNowPlaying();
    if (!nav || !nowPlaying)
        return;
    QList<ViewController*> stack = nav->viewControllers();
    // The stack may have changed since this call was scheduled; if this screen is no longer on it,
    // nothing is done.
    const qsizetype at = stack.indexOf(this);
    if (stack.isEmpty() || at < 0)
        return;
    if (!stack.contains(nowPlaying)) {
        // Puts Now Playing directly beneath this screen: [Home, this] becomes [Home, Now Playing,
        // this], and the pop then uncovers it like an ordinary step back.
        stack.insert(at, nowPlaying);
        nav->setViewControllers(stack, false);
    }
    QPointer<NavigationController> held(nav);
    // Tied to the navigation controller rather than to this screen, since the pop concerns the
    // controller; the weak pointer covers its disappearance before the next pass.
    Scheduler::instance().nextPass(nav, [held] {
        if (held)
            held->popViewControllerAnimated(true);
    });
}

void BVBase::backOut()
{
    NavigationController* nav = navigation();
    const QList<ViewController*> stack = nav ? nav->viewControllers() : QList<ViewController*>();
    const qsizetype at = stack.indexOf(this);
    if (stack.size() > 1 && at > 0) {
        ViewController* beneath = stack.at(at - 1);
        // Now Playing beneath is reached through showNowPlaying, which also handles the
        // player-management page; other screens are simply popped to.
        if (beneath == AppScreenDelegate::shared().NPviewController())
            showNowPlaying(this);
        else
            nav->popToViewController(beneath, true);
        return;
    }
    // Reached when there is nothing beneath to return to. Only a modal screen can then close; for
    // others going back does nothing.
    if ((at == 0 || stack.size() <= 1) && isModal_)
        dismissMe();
}

void BVBase::dismissMe()
{
    // The presentation this screen's stack is part of.
    NavigationController* nav = navigation();
    (nav ? static_cast<ViewController*>(nav) : this)->dismissModalViewControllerAnimated(true);
}

// --- Context menus -----------------------------------------------------------------------------------

QString BVBase::levelTitle(const Dict& criterion) const
{
    // Only a null criterion falls back to the screen's own; one that is given but holds no known
    // key yields an empty title.
    const LevelKey* level = levelOf(criterion.isNull() ? criterion_ : criterion);
    if (!level)
        return QString();
    return AppDelegate::shared().globalDictString(QString::fromLatin1(level->token), QString::fromLatin1(level->text));
}

QString BVBase::itemType(const Dict& criterion) const
{
    const LevelKey* level = levelOf(criterion.isNull() ? criterion_ : criterion);
    if (!level)
        return QString();
    // Playlists have a type only when the server can build context menus. The empty type otherwise
    // returned makes createContextMenu choose the generated menu.
    if (QLatin1String(level->key) == QLatin1String("playlist_id")) {
        ZVServer* server = ZVServer::currentServer();
        if (!server || !server->canContextMenu())
            return QString();
    }
    return QString::fromLatin1(level->type);
}

void BVBase::contextMenu(const IndexPath& indexPath)
{
    if (!ZVPlayer::currentPlayer())
        return;
    const std::optional<Dict> criterion = elementCriterion(getElementForIndexPath(indexPath));
    if (!criterion)
        return;
    createContextMenu(*criterion, itemType(*criterion), itemName4IndexPath(indexPath), indexPath);
}

void BVBase::specialItemContextMenu(const IndexPath& indexPath)
{
    if (!ZVPlayer::currentPlayer())
        return;
    // The menu is for everything the screen lists, so the screen's own criterion and title stand
    // in for a row's item and name.
    createContextMenu(criterion_, itemType(criterion_), title(), indexPath);
}

void BVBase::createContextMenu(const Dict& criterion, const IndexPath& indexPath)
{
    // The empty type selects the generated menu in the overload below, and the item title stays
    // empty.
    createContextMenu(criterion, QString(), QString(), indexPath);
}

void BVBase::createContextMenu(const Dict& criterion, const QString& type, const QString& itemName, const IndexPath& indexPath)
{
    ScreenArguments arguments;
    arguments.title = levelTitle(criterion);
    arguments.itemTitle = itemName;
    arguments.itemType = type;
    arguments.criterion = criterion;
    QString initialiser;
    if (type.isEmpty()) {
        initialiser = QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andItem:");
    } else {
        ZVServer* server = ZVServer::currentServer();
        // A known type goes to the server's own menu when it supports them, else to the legacy
        // one: an album on a server without context menus gets the legacy menu, while a playlist
        // there arrives with no type and was handled above.
        initialiser = server && server->canContextMenu() ? QStringLiteral("initMenuWithTitle:andItemType:andItem:")
                                                         : QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andItem:");
    }
    showContextMenu(ScreenClasses::make(kContextMenuClass, initialiser, arguments), indexPath);
}

void BVBase::createTrackInfoMenu(const IndexPath& indexPath)
{
    if (!ZVPlayer::currentPlayer())
        return;
    const std::optional<Dict> element = elementCriterion(getElementForIndexPath(indexPath));
    if (!element)
        return;
    // "track_id:7" ends up as the parameters {track_id: "7", menu: "nowhere"} of a "trackinfo
    // items" command; the extra entry goes into a copy, leaving the parsed element as it was.
    Dict params = element->deepCopy();
    params.insert(QStringLiteral("menu"), QStringLiteral("nowhere"));
    ScreenArguments arguments;
    arguments.title = AppDelegate::shared().globalDictString(QStringLiteral("SONG_INFO"), QStringLiteral("Song Info"));
    arguments.command = Dict{{QStringLiteral("cmd"), List{QStringLiteral("trackinfo"), QStringLiteral("items")}}, {QStringLiteral("params"), params}};
    showContextMenu(ScreenClasses::make(kContextMenuClass, QStringLiteral("initWithTitle:andItemTitle:andCommand:andWindowFields:"), arguments),
                    indexPath);
}

// Takes over the menu passed in. Null is accepted and shows nothing.
void BVBase::showContextMenu(ViewController* menu, const IndexPath&)
{
    NavigationController* nav = navigation();
    if (!menu)
        return;
    if (!nav) {
        // With no navigation controller nothing else would take the new menu, so it is deleted
        // here instead of leaking.
        delete menu;
        return;
    }
    nav->pushViewController(menu, true);  // the stack keeps a screen without owner
}
