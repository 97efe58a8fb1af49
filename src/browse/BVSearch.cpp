/*
 * Searches while the user types and shows the hits in a section for each category of ZVSearch. The
 * search bar's callbacks keep searchString_ and start, restart or clear the ZVSearch list, and the
 * table methods read that list's indexes by section number. A section with two or more hits gets
 * an extra first row for the whole result; row counts, isSpecialRow and resultAt must agree on
 * that rule, or rows and hits drift apart. Taps open artists, albums and genres as screens of
 * their own, while tracks lead to a context menu.
 */
#include "BVSearch.h"

#include "AppDelegate.h"
#include "BVAlbums.h"
#include "BVArtists.h"
#include "BVTracks.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PartyModeQueries.h"
#include "ScreenClasses.h"
#include "SearchBar.h"
#include "Log.h"
#include "StringZorvo.h"
#include "TouchSet.h"
#include "Window.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVSearch.h"
#include "ZVSortFlags.h"

namespace {
const QString kAlbumId = QStringLiteral("album_id");

// The texts of one section. Each token is a key of the string table, followed by the English text
// to use if the key is missing; searchKey names the parameter that carries the search text in the
// context menu's commands.
struct Category {
    const char* token;
    const char* header;
    const char* allToken;
    const char* all;
    const char* searchKey;
};
// In section order: artists, albums, genres, tracks.
const Category kCategories[ZVSearch::kCategories] = {
    {"ARTISTS", "Artists", "ALL_ARTISTS", "All Artists", "contributor.namesearch"},
    {"ALBUMS", "Albums", "ALL_ALBUMS", "All Albums", "album.titlesearch"},
    {"GENRES", "Genres", "GENRESMATCHING", "Matching Genres", "genre.namesearch"},
    {"TRACK", "Tracks", "ALL_SONGS", "All Songs", "track.titlesearch"},
};

// The texts of the string table, taken once and kept for the run.
struct SearchTexts {
    QStringList headers;
    // Used in the title of the extra row's context menu, not in the table itself.
    QStringList labels;
    QStringList indexTitles;
};
const SearchTexts& texts()
{
    static const SearchTexts t = [] {
        SearchTexts s;
        const AppDelegate& app = AppDelegate::shared();
        // The blank titles at both ends make the strip two longer than the list of sections. The
        // leading one shifts the others by one, which tableViewSectionForSectionIndexTitle takes
        // off again.
        s.indexTitles << QStringLiteral(" ");
        for (const Category& c : kCategories) {
            s.headers << app.globalDictString(QString::fromLatin1(c.token), QString::fromLatin1(c.header));
            s.labels << app.globalDictString(QString::fromLatin1(c.allToken), QString::fromLatin1(c.all));
            // "Artists" becomes "Art" in the strip.
            s.indexTitles << s.headers.last().left(3);
        }
        s.indexTitles << QStringLiteral(" ");
        return s;
    }();
    return t;
}

// Takes over the screen: the navigation controller gets it, or it is deleted when there is none.
void push(BVBase& from, ViewController* screen)
{
    if (NavigationController* nav = from.navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

// Must hold before a section number is used on kCategories or on the text lists.
bool inCategories(int section) { return section >= 0 && section < ZVSearch::kCategories; }
}

BVSearch::BVSearch(const QString& title) : BVBase(TableView::Style::Plain)
{
    const QString shown = title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("SEARCH"), QStringLiteral("Search")) : title;
    setTitle(shown);
    // The back button of a screen pushed from here shows the same text as the title.
    navigationItem()->setBackBarButtonItem(new BarButtonItem(shown, BarButtonItem::Style::Plain));
    // Covers are asked of ZVAlbums by album id, so the screen listens on its class side from the
    // start and hears of images that load later.
    ZVAlbums::classSide().registerMasterNotifier(this, ListEvent::ImageLoaded);
    setList(ZVSearch::withTarget(ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); })));
}

BVSearch::~BVSearch() = default;

// Null without a list or with one of another class, so the callers test it before use.
ZVSearch* BVSearch::searchList() const { return qobject_cast<ZVSearch*>(myList()); }

void BVSearch::notifyServerChange(const Notification& notification)
{
    BVBase::notifyServerChange(notification);
    // The former hits belong to the former server, so a new list replaces the old one. This comes
    // after the base's handling, so the new list is the one that stays in place.
    setList(ZVSearch::withTarget(ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); })));
}

// --- The search bar ------------------------------------------------------------------------------

void BVSearch::viewDidLoad()
{
    auto* bar = new SearchBar(Rect(0, 0, 235, 44));
    bar->setTintColor(Color::rgb255(23, 59, 102));
    bar->setAutocorrectionType(TextField::Autocorrection::No);
    bar->setKeyboardAppearance(TextField::KeyboardAppearance::Alert);
    bar->setAutoresizingMask(View::FlexibleWidth);
    bar->setDelegate(this);
    searchBar_ = bar;
    // The bar takes the place of the title in the navigation bar, and is there before the base's
    // viewDidLoad runs.
    navigationItem()->setTitleView(bar);
    BVBase::viewDidLoad();
}

// Gives the bar 395 by 32 points in landscape and 235 by 44 otherwise, keeping its position. A
// view that is not in a window yet counts as portrait.
void BVSearch::sizeSearchBar()
{
    if (!searchBar_)
        return;
    const Window* window = view()->window();
    const bool landscape = window && Window::isLandscape(interfaceOrientation());
    Rect frame = searchBar_->frame();
    frame.setSize(landscape ? Size(395, 32) : Size(235, 44));
    searchBar_->setFrame(frame);
}

void BVSearch::viewWillAppear(bool animated)
{
    // Done at each appearance, because the device may have been turned while another screen was on
    // top.
    sizeSearchBar();
    BVBase::viewWillAppear(animated);
}

void BVSearch::viewDidAppear(bool animated)
{
    // The keyboard opens only while there are no results, so coming back from a pushed screen does
    // not cover the hits.
    if (searchBar_ && count() == 0)
        searchBar_->becomeFirstResponder();
    BVBase::viewDidAppear(animated);
}

// Searches for searchString_, so callers set that first. The flag is false while typing and true
// from the Search button.
void BVSearch::startSearch(bool all)
{
    ZVSearch* list = searchList();
    if (!list)
        return;
    // The running search is stopped first, so its answers do not mix with those of the new text.
    list->cancelLoading();
    list->startLoading(searchString_, all);
}

void BVSearch::clearResults()
{
    if (ZVSearch* list = searchList()) {
        // Loading is cancelled before the list is cleared; the other way round, a late answer
        // could fill it again.
        list->cancelLoading();
        list->clearList(false);
    }
    if (isViewLoaded())
        tableView()->reloadData();
}

void BVSearch::searchBarTextDidChange(SearchBar*, const QString& text)
{
    const QString trimmed = text.trimmed();
    // Only a change of the trimmed text counts, so a space typed after "blue" does not start the
    // search anew.
    if (trimmed == searchString_)
        return;
    searchString_ = trimmed;
    // A single character does neither: going from "ab" to "a" leaves the hits for "ab" on screen,
    // and removing the "a" clears them.
    if (trimmed.size() >= 2)
        startSearch(false);
    else if (trimmed.isEmpty())
        clearResults();
}

void BVSearch::searchBarSearchButtonClicked(SearchBar* bar)
{
    bar->resignFirstResponder();
    // Not compared with the former text, unlike while typing: the same text must be searched again
    // here, now with the flag set. Fewer than two characters clear the results, a single one
    // included.
    searchString_ = bar->text().trimmed();
    if (searchString_.size() >= 2)
        startSearch(true);
    else
        clearResults();
}

void BVSearch::hitNotification(const TouchSet&, const Event&)
{
    // A touch while the bar is being edited acts like its Search button. The editing test keeps
    // later taps on the results from starting the search again.
    if (searchBar_ && searchBar_->isEditing())
        searchBarSearchButtonClicked(searchBar_);
}

// --- Rows --------------------------------------------------------------------------------------------

bool BVSearch::isSpecialRow(const IndexPath& indexPath) const
{
    ZVSearch* list = searchList();
    const int s = indexPath.section();
    // With three hits a section has rows 0 to 3, and row 0 is the special one; a single hit has no
    // such row. The size test covers a list whose indexes do not reach this section.
    return list && inCategories(s) && s < list->indexes().size() && list->indexes().at(s).count() >= 2 && indexPath.row() == 0;
}

Dict BVSearch::resultAt(const IndexPath& indexPath) const
{
    ZVSearch* list = searchList();
    const int s = indexPath.section();
    if (!list || !inCategories(s) || s >= list->indexes().size())
        return Dict::null();
    // Tells the list that row 0 is taken by the extra row, so with three hits row 1 is the first
    // hit. With one hit there is no shift and row 0 is the hit itself.
    const bool offset = list->indexes().at(s).count() >= 2;
    return list->entryForIndexPath(ZVListPath{s, indexPath.row()}, offset);
}

QString BVSearch::getElementForIndexPath(const IndexPath& indexPath)
{
    const Dict item = resultAt(indexPath);
    if (item.isNull())
        return QString();
    const QString category = ZVSearch::searchCategory(indexPath.section());
    Value id = item.value(category + QStringLiteral("_id"));
    // A track may carry its id under plain "id" instead of the category's own key.
    if (id.isNull() && indexPath.section() == ZVSearch::kTrackSection)
        id = item.value(QStringLiteral("id"));
    if (id.isNull())
        return QString();
    // An artist's id comes as "contributor_id"; the element names an artist.
    const QString key = indexPath.section() == 0 ? QStringLiteral("artist") : category;
    // An artist with contributor_id 12 gives "artist_id:12".
    return key + QStringLiteral("_id:") + textForm(id);
}

QString BVSearch::getAlbumElementForIndexPath(const IndexPath& indexPath)
{
    // Only album and track hits belong to an album; artists and genres give an empty text.
    if (indexPath.section() != 1 && indexPath.section() != ZVSearch::kTrackSection)
        return QString();
    const Dict item = resultAt(indexPath);
    const Value album = item.isNull() ? Value() : item.value(kAlbumId);
    return album.isNull() ? QString() : QStringLiteral("album_id:") + textForm(album);
}

int BVSearch::numberOfSectionsInTableView(TableView*) { return ZVSearch::kCategories; }

int BVSearch::tableViewNumberOfRowsInSection(TableView*, int section)
{
    ZVSearch* list = searchList();
    if (!list || !inCategories(section) || section >= list->indexes().size())
        return 0;
    const int results = std::max(0, list->indexes().at(section).count());
    // The extra row makes 2 hits into 3 rows, while 1 stays 1 and 0 stays 0. The limit of two must
    // match the one in isSpecialRow and resultAt.
    return results >= 2 ? results + 1 : results;
}

QString BVSearch::tableViewTitleForHeaderInSection(TableView* table, int section)
{
    // A section without rows gets no header, so empty categories do not show.
    if (!inCategories(section) || tableViewNumberOfRowsInSection(table, section) == 0)
        return QString();
    return texts().headers.at(section);
}

QStringList BVSearch::sectionIndexTitlesForTableView(TableView*) { return texts().indexTitles; }

int BVSearch::tableViewSectionForSectionIndexTitle(TableView*, const QString&, int index)
{
    // Takes off the leading blank: titles 1 to 4 lead to sections 0 to 3. The clamp sends the
    // blanks at the ends, 0 and 5, to the first and last section.
    return std::clamp(index - 1, 0, ZVSearch::kCategories - 1);
}

TableViewCell* BVSearch::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    const bool special = isSpecialRow(indexPath);
    // The two kinds of row have different views inside, so they use separate identifiers and a
    // cell of one kind is not reused for the other.
    const QString identifier = special ? kSpecialCellIdentifier : cellIdentifier();
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = special ? specialTableviewCellWithReuseIdentifier(identifier) : tableviewCellWithReuseIdentifier(identifier);
    if (special)
        configureSpecialCell(cell, indexPath);
    else
        configureCell(cell, indexPath);
    return cell;
}

// Builds the views for hits with a cover; artist and genre rows reuse the same cell and hide them.
// The labels get no frame here, since that depends on the table's width and is set in
// configureCell.
TableViewCell* BVSearch::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setOpaque(true);
    cell->setBackgroundColor(bvBackgroundColor());
    auto* cover = new ZVImageControl(Rect(0, 0, 65, 65));
    cover->setTag(kCoverTag);
    cover->addTarget(Action(this, QStringLiteral("artworkPlay"), [this](QObject* sender, const Event*) { artworkPlay(qobject_cast<Control*>(sender)); }),
                     Control::TouchUpInside);
    cell->contentView()->addSubview(cover);
    // Adds a label that configureCell finds again by its tag.
    const auto label = [&](int tag, const Font& font, const QColor& color) {
        auto* l = new Label();
        l->setTag(tag);
        l->setFont(font);
        l->setTextColor(color);
        l->setHighlightedTextColor(Color::white(1.0));
        l->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
        l->setBackgroundColor(bvBackgroundColor());
        l->setOpaque(true);
        cell->contentView()->addSubview(l);
        return l;
    };
    Label* title = label(kTitleTag, Font::boldSystemFontOfSize(15), Color::darkText());
    // A long title shrinks from 15 to 13 points before its middle is cut out.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumFontSize(13);
    label(kArtistTag, Font::systemFontOfSize(13), Color::white(0.333));
    label(kDetailTag, Font::systemFontOfSize(13), Color::darkText());
    return cell;
}

void BVSearch::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    const Dict item = resultAt(indexPath);
    const int section = indexPath.section();
    const QString category = ZVSearch::searchCategory(section);
    QString text = item.isNull() ? QString() : stringForKey(item, category);
    // Hits without a text under their category's name are shown by their "title".
    if (text.isEmpty() && !item.isNull())
        text = stringForKey(item, QStringLiteral("title"));
    const bool withCover = section == 1 || section == ZVSearch::kTrackSection;
    const qreal w = tableView()->bounds().width();
    View* content = cell->contentView();
    auto* cover = qobject_cast<ZVImageControl*>(content->viewWithTag(kCoverTag));
    auto* title = qobject_cast<Label*>(content->viewWithTag(kTitleTag));
    auto* artist = qobject_cast<Label*>(content->viewWithTag(kArtistTag));
    auto* detail = qobject_cast<Label*>(content->viewWithTag(kDetailTag));
    // Set in both directions on each use, as a reused cell may come from the other kind of
    // section.
    for (View* v : std::initializer_list<View*>{cover, title, artist, detail}) {
        if (v)
            v->setHidden(!withCover);
    }
    if (!withCover) {
        cell->textLabel()->setText(text);
        // Tag 0 stands for no album, so the cell does not keep the album id of its former use.
        cell->setTag(0);
        return;
    }
    // Empties the cell's own label, which an artist or genre may have filled before, so it does
    // not show behind the cover and its labels.
    cell->textLabel()->setText(QString());
    const Value album = item.isNull() ? Value() : item.value(kAlbumId);
    if (cover) {
        cover->setFrame(Rect(0, 0, 65, 65));
        cover->setImage(album.isNull() ? Image() : Image::fromImage(ZVAlbums::getArtworkWithID(album)));
    }
    if (title) {
        title->setText(text);
        // At width 320 the title runs from 75 to 295. The three lines start at 3, 26 and 42 and
        // end at 58, beside the cover.
        title->setFrame(Rect(75, 3, w - 100, 26));
    }
    if (artist) {
        artist->setText(item.isNull() ? QString() : stringForKey(item, QStringLiteral("artist")));
        artist->setFrame(Rect(75, 26, w - 100, 16));
    }
    if (detail) {
        // A track shows its album, an album its year (none for "0").
        QString line = item.isNull() ? QString() : stringForKey(item, section == 1 ? QStringLiteral("year") : QStringLiteral("album"));
        if (section == 1 && line == QLatin1String("0"))
            line.clear();
        detail->setText(line);
        detail->setFrame(Rect(75, 42, w - 100, 16));
    }
    cell->setTag(album.isNull() ? 0 : int(intForKey(item, kAlbumId)));
}

void BVSearch::configureSpecialCell(TableViewCell* cell, const IndexPath&)
{
    const qreal w = tableView()->bounds().width();
    if (auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag))) {
        label->setText(AppDelegate::shared().globalDictString(QStringLiteral("JIVE_PLAY_ALL_SONGS"), QStringLiteral("Play All Songs")));
        // Centres a label 30 points high in the row height less one point.
        label->setFrame(Rect(10, (kRowHeight - 1 - 30) / 2, w - 45, 30));
    }
    if (auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag))) {
        image->setImage(Image());
        image->setHidden(true);
    }
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(TableViewCell::AccessoryType::None);
}

void BVSearch::announceImageLoaded(const QImage& image, int, const QString& id) { showCoverInRows(image, id, kCoverTag); }

// --- Taps and holds -----------------------------------------------------------------------------------

void BVSearch::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // Tested before resultAt, because the extra row stands for the whole section and not for one
    // hit.
    if (isSpecialRow(indexPath)) {
        specialItemActionForIndexPath(indexPath);
        return;
    }
    const Dict item = resultAt(indexPath);
    if (item.isNull())
        return;
    // Looks up an id of the hit. In the cases below a hit without its id opens nothing, since the
    // next screen would have no criterion.
    const auto id = [&](const char* key) { return item.value(QString::fromLatin1(key)); };
    switch (indexPath.section()) {
    case 0:
        if (!id("contributor_id").isNull()) {
            // The artist's albums come by title or by year, depending on the stored setting.
            const bool byTitle = AppDelegate::shared().boolAppStateForKey(QStringLiteral("albumsortAlbum"));
            push(*this, BVAlbums::criterionScreen(stringForKey(item, QStringLiteral("contributor")), Dict{{QStringLiteral("artist_id"), id("contributor_id")}},
                                                  byTitle ? SortFlag::Album : SortFlag::YearAlbum));
        }
        break;
    case 1:
        if (!id("album_id").isNull())
            push(*this, new BVTracks(stringForKey(item, QStringLiteral("album")), Dict{{kAlbumId, id("album_id")}}, SortFlag::TrackNumber));
        break;
    case 2:
        if (!id("genre_id").isNull())
            push(*this, new BVArtists(stringForKey(item, QStringLiteral("genre")), Dict{{QStringLiteral("genre_id"), id("genre_id")}}, SortFlag::Artist));
        break;
    // Tracks have no screen of their own and go on to the context menu.
    default:
        directPlayWithIndexPath(indexPath);
        break;
    }
}

void BVSearch::specialItemActionForIndexPath(const IndexPath& indexPath)
{
    // In party mode the tap opens the context menu instead, where the Play entry is left out.
    if (PartyModeQueries::blockPlay()) {
        directPlayWithIndexPath(indexPath);
        return;
    }
    // The text as typed is one word of the command, written as JSON.
    if (ZVPlayer* player = ZVPlayer::currentPlayer())
        player->searchAction(indexPath.section(), QStringLiteral("play"), searchBar_ ? searchBar_->text() : searchString_);
    switchOnPlay();
}

// Opens a menu rather than playing at once: the whole-result menu for the extra row, the usual one
// for a hit.
void BVSearch::directPlayWithIndexPath(const IndexPath& indexPath)
{
    if (isSpecialRow(indexPath))
        specialItemContextMenu(indexPath);
    else
        contextMenu(indexPath);
}

// Builds the Play, Play next and Add to end entries for one section's result. It is empty for a
// section outside the categories, which also protects the look-up of searchKey.
List BVSearch::makeSearchContextMenu(const IndexPath& indexPath) const
{
    const int section = indexPath.section();
    List entries;
    if (!inCategories(section))
        return entries;
    const AppDelegate& app = AppDelegate::shared();
    // The commands carry the search text and not the ids of the hits: "blue" in the album section
    // gives "album.titlesearch" with "blue".
    const Dict params{{QString::fromLatin1(kCategories[section].searchKey), searchBar_ ? searchBar_->text() : searchString_}};
    struct Entry {
        const char* token;
        const char* text;
        const char* icon;
        const char* command;
        const char* next;
    };
    const Entry table[] = {{"PLAY", "Play", "play", "loadtracks", "nowPlaying"},
                           {"PLAY_NEXT", "Play next", "insert", "inserttracks", "parent"},
                           {"ADD_TO_END", "Add to end", "add", "addtracks", "parent"}};
    for (const Entry& e : table) {
        // Party mode drops the entry with the "play" icon, so two of the three remain.
        if (QLatin1String(e.icon) == QLatin1String("play") && PartyModeQueries::blockPlay())
            continue;
        // The parameters are copied for each entry, so a change made to one entry's set does not
        // reach the others.
        const Dict action{{QStringLiteral("cmd"), List{QStringLiteral("playlist"), QString::fromLatin1(e.command)}},
                          {QStringLiteral("params"), params.deepCopy()},
                          {QStringLiteral("nextWindow"), QString::fromLatin1(e.next)}};
        entries.append(Dict{{QStringLiteral("text"), app.globalDictString(QString::fromLatin1(e.token), QString::fromLatin1(e.text))},
                            {QStringLiteral("menuIconID"), QString::fromLatin1(e.icon)},
                            {QStringLiteral("actions"), Dict{{QStringLiteral("do"), action}}},
                            {QStringLiteral("nextWindow"), QString::fromLatin1(e.next)}});
    }
    return entries;
}

void BVSearch::specialItemContextMenu(const IndexPath& indexPath)
{
    const int section = indexPath.section();
    const QString text = searchBar_ ? searchBar_->text() : searchString_;
    // Without a search text the commands would have nothing to match, so no menu opens.
    if (!inCategories(section) || text.isEmpty())
        return;
    ScreenArguments arguments;
    arguments.title = AppDelegate::shared().globalDictString(QStringLiteral("SEARCHRESULTS"), QStringLiteral("Search Results"));
    // For "blue" in the album section the title has two lines, "blue:" and "All Albums".
    arguments.itemTitle = fillTemplate(QStringLiteral("%@:\n%@"), {text, texts().labels.at(section)});
    arguments.entries = makeSearchContextMenu(indexPath);
    showContextMenu(ScreenClasses::make(QStringLiteral("BVContextMenu"), QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andMenu:"), arguments),
                    indexPath);
}
