/*
 * Fills a table with the tracks of a criterion and turns taps into player commands. The
 * constructors store title, sort order and criterion, and the public one then starts a track list
 * whose news comes back through listAction(). A criterion also puts an extra section for the
 * play-all row in front, so table sections and list sections differ by one; listSection() and
 * listPath() bridge that gap. Cells are built once with tagged labels and refilled by tag. A tap
 * ends in ordinaryPlayWithIndexPath(), which loads a whole album or list, or in
 * singleItemPlayWithIndexPath().
 */
#include "BVTracks.h"

#include "AppDelegate.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NavigationItem.h"
#include "PartyModeQueries.h"
#include "ScreenClasses.h"
#include "Log.h"
#include "StringZorvo.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVPlumexButton.h"
#include "ZVSortFlags.h"
#include "ZVTrackList.h"

namespace {
const QString kAlbumId = QStringLiteral("album_id");

// In these two sorts the criterion can be loaded as it stands and a row number used as the play
// index. In other sorts ordinaryPlayWithIndexPath() has to narrow the load to one album first.
bool playsInServerOrder(int sort) { return sort == SortFlag::TrackNumber || sort == SortFlag::Unsorted; }
}

// Makes no list, so a subclass must set its own. With takeAlbum false, albumID_ stays null and the
// first row keeps its plain, coverless form.
BVTracks::BVTracks(const QString& title, const Dict& criterion, int sortOrder, bool takeAlbum) : BVBase(TableView::Style::Plain)
{
    setTitle(title);
    navigationItem()->setTitle(title);
    navigationItem()->setBackBarButtonItem(new BarButtonItem(title, BarButtonItem::Style::Plain));
    setSortOrder(sortOrder);
    setCriterion(criterion);
    // Without a criterion there is nothing to play as a whole, so the extra first section is left
    // out.
    setOffsetItem(!criterion.isNull());
    if (takeAlbum && !criterion.isNull())
        albumID_ = criterion.value(kAlbumId);
    // Brings covers that arrive later to announceImageLoaded(), which picks out the one for this
    // album.
    ZVAlbums::classSide().registerMasterNotifier(this, ListEvent::ImageLoaded);
}

BVTracks::BVTracks(const QString& title, const Dict& criterion, int sortOrder) : BVTracks(title, criterion, sortOrder, true)
{
    // Runs after the delegated constructor has finished, so the screen is set up before the list
    // can report to it.
    setList(ZVBaseList::withCriterion<ZVTrackList>(criterion, sortOrder, listAction(), 50));
}

BVTracks::~BVTracks() = default;

ZVBaseList::Action BVTracks::listAction()
{
    return ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); });
}

// Must agree with configureSpecialCell(), which centres the label on this height and shows the
// cover under the same albumID_ test.
qreal BVTracks::bvSpecialRowHeight() const { return albumID_.isNull() ? kPlainSpecialRowHeight : kCoverSpecialRowHeight; }

// Gives the player's search term, such as track_id:42. A row without an entry or without an id
// gives a null string, which singleItemPlayWithIndexPath() takes as nothing to send.
QString BVTracks::getElementForIndexPath(const IndexPath& indexPath)
{
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    const Value id = item.isNull() ? Value() : item.value(QStringLiteral("id"));
    return id.isNull() ? QString() : QStringLiteral("track_id:") + textForm(id);
}

QString BVTracks::itemName4IndexPath(const IndexPath& indexPath)
{
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    if (item.isNull())
        return QString();
    return fillTemplate(QStringLiteral("%@ %@ %@"), {stringForKey(item, QStringLiteral("title")),
                                                    AppDelegate::shared().globalDictString(QStringLiteral("BY"), QStringLiteral("by")),
                                                    stringForKey(item, QStringLiteral("artist"))});
}

// --- Play ---------------------------------------------------------------------------------------

void BVTracks::createRightBarButton() { createPlayModeBar(); }

void BVTracks::addPlayModes() { addPlayModeStates(); }

void BVTracks::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    // A negative list section marks the play-all row, which has no track behind it and must be
    // handled before any lookup.
    if (listSection(indexPath.section()) < 0) {
        specialItemActionForIndexPath(indexPath);
        return;
    }
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (player && player->playothertracks() && playMode() == kLoad)
        ordinaryPlayWithIndexPath(indexPath);
    else
        singleItemPlayWithIndexPath(indexPath);
}

void BVTracks::singleItemPlayWithIndexPath(const IndexPath& indexPath)
{
    const QString element = getElementForIndexPath(indexPath);
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (player && !element.isEmpty())
        player->playlistControl(playMode(), element);
    switchOnPlay();
}

// Shuffle is switched off before the load, so that a play index sent afterwards counts in list
// order. A shuffle of 0 or -1 adds no such command, and a missing player counts as 0; the load is
// then the sole fragment.
List BVTracks::loadFragments(const Dict& criterion)
{
    List fragments;
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const int shuffle = player ? player->shuffle() : 0;
    if (shuffle != 0 && shuffle != -1)
        fragments.append(List{QStringLiteral("playlist"), QStringLiteral("shuffle"), 0});
    fragments.append(ZVPlayer::playlistControlWords(kLoad, criterion));
    return fragments;
}

// Loads everything around the track and then jumps to it. Row 3 sends the load followed by
// playlist index 3; row 0 needs no jump. If no entry, player or album can be used, the track is
// played alone instead.
void BVTracks::ordinaryPlayWithIndexPath(const IndexPath& indexPath)
{
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (item.isNull() || !player) {
        singleItemPlayWithIndexPath(indexPath);
        return;
    }
    Dict chosen = criterion();
    if (!playsInServerOrder(sortOrder())) {
        const Value album = item.value(kAlbumId);
        // The copy keeps the album_id inserted below out of the screen's own criterion, which
        // later taps and the play-all row still use.
        chosen = criterion().isNull() ? Dict() : criterion().deepCopy();
        // Without an album there is nothing to narrow the load to, and matches of a track search
        // are played one by one.
        if (album.isNull() || stringForKey(chosen, QStringLiteral("_searchType")) == QLatin1String("tracks")) {
            singleItemPlayWithIndexPath(indexPath);
            return;
        }
        chosen.insert(kAlbumId, album);
    }
    List fragments = loadFragments(chosen);
    // The row within its section: in the track sorts a section is one album, the one the load plays.
    if (indexPath.row() != 0)
        fragments.append(List{QStringLiteral("playlist"), QStringLiteral("index"), indexPath.row()});
    // The fragments go out together and in order: the index means nothing until the load before it
    // has replaced the playlist.
    player->playlistMultipleCMDs(fragments);
    switchOnPlay();
}

void BVTracks::contextMenu(const IndexPath& indexPath) { createTrackInfoMenu(indexPath); }

void BVTracks::announceImageLoaded(const QImage&, int, const QString& id)
{
    // The registry reports covers of other albums too. Ids are compared as text because albumID_
    // is a Value and may hold a number.
    if (!albumID_.isNull() && id == textForm(albumID_))
        redrawSpecialRow();
}

bool BVTracks::didShowSplashHelp(bool set) { return didShowModeHelp(set); }

void BVTracks::showSplashHelp() { showModeHelp(); }

// --- The table ---------------------------------------------------------------------------------------

int BVTracks::numberOfSectionsInTableView(TableView*)
{
    const int sections = myList() ? int(myList()->indexes().size()) : 0;
    // At least one section is reported even while the list is missing or empty. Three index
    // entries with the play-all row give 4.
    return std::max(1, sections + (offsetItem() ? 1 : 0));
}

QStringList BVTracks::sectionIndexTitlesForTableView(TableView*)
{
    if (!myList())
        return QStringList();
    return myList()->metaIndex() ? indexElements() : myList()->indexArray();
}

// Maps a touched index letter to a table section, counting the play-all section in. Without a meta
// index, letters and sections match one to one. Otherwise a negative first() marks a letter
// without sections: with firsts 0, -1, 4 and an offset of 1, touching index 1 skips to the third
// entry and returns 5.
int BVTracks::tableViewSectionForSectionIndexTitle(TableView*, const QString&, int index)
{
    const int offset = offsetItem() ? 1 : 0;
    const std::optional<QList<ZVIndexElement>> meta = myList() ? myList()->metaIndex() : std::nullopt;
    if (!meta)
        return index + offset;
    // Also catches an empty meta index, for which last() must not be called.
    if (index >= meta->size())
        return (meta->isEmpty() ? 0 : meta->last().first()) + offset;
    // The first letter at or after the one touched that has sections.
    for (qsizetype i = index; i < meta->size(); ++i) {
        if (meta->at(i).first() >= 0)
            return meta->at(i).first() + offset;
    }
    return meta->last().first() + offset;
}

QString BVTracks::tableViewTitleForHeaderInSection(TableView*, int section)
{
    const int s = listSection(section);
    // The table can have a section with no index entry behind it, because the section count does
    // not go below 1.
    if (s < 0 || !myList() || s >= myList()->indexes().size())
        return QString();
    return myList()->indexes().at(s).key();
}

// The label gets no frame here; configureCell() finds it by its tag and places it for the current
// table width.
Label* BVTracks::rowLabel(TableViewCell* cell, int tag, const Font& font, const QColor& color)
{
    auto* label = new Label();
    label->setTag(tag);
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(Color::white(1.0));
    label->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    label->setOpaque(true);
    cell->contentView()->addSubview(label);
    return label;
}

void BVTracks::place(View* view, const Rect& frame)
{
    if (view && view->frame() != frame)
        view->setFrame(frame);
}

// Fractions are cut off and minutes are not split into hours: 245.7 gives 4:05 and 3725 gives
// 62:05. A duration that is not a number gives a null string, which leaves the label blank.
QString BVTracks::durationText(const Dict& item)
{
    const Value duration = item.value(QStringLiteral("duration"));
    if (!duration.isNumber())
        return QString();
    const int seconds = int(duration.toDouble());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TableViewCell* BVTracks::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setOpaque(true);
    cell->setBackgroundColor(bvBackgroundColor());
    Label* title = rowLabel(cell, kTitleTag, Font::boldSystemFontOfSize(17), Color::darkText());
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumFontSize(13);
    rowLabel(cell, kArtistTag, Font::systemFontOfSize(13), Color::white(0.333));
    Label* duration = rowLabel(cell, kDurationTag, Font::systemFontOfSize(13), Color::white(0.333));
    duration->setTextAlignment(Label::TextAlignment::Right);
    duration->setLineBreakMode(Label::LineBreakMode::TailTruncation);
    return cell;
}

void BVTracks::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        configureSpecialCell(cell, indexPath);
        return;
    }
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    const qreal w = tableView()->bounds().width();
    const QColor background = bvBackgroundColor();
    cell->setBackgroundColor(background);
    // Writes the label even when the entry is absent or the value is no string, since a reused
    // cell would otherwise keep the text of its former row.
    const auto text = [&](int tag, const QString& key, const Rect& frame) {
        auto* label = qobject_cast<Label*>(cell->contentView()->viewWithTag(tag));
        if (!label)
            return;
        const Value v = item.isNull() ? Value() : item.value(key);
        label->setText(v.isString() ? v.toString() : QString());
        label->setBackgroundColor(background);
        place(label, frame);
    };
    text(kTitleTag, QStringLiteral("title"), Rect(10, 1, w - 40, 26));
    text(kArtistTag, QStringLiteral("artist"), Rect(10, 27, w - 75, 16));
    if (auto* duration = qobject_cast<Label*>(cell->contentView()->viewWithTag(kDurationTag))) {
        duration->setText(item.isNull() ? QString() : durationText(item));
        duration->setBackgroundColor(background);
        // The section index takes the right edge once it shows.
        place(duration, Rect(count() <= 50 ? w - 65 : w - 75, 27, 50, 16));
    }
    cell->setTag(item.isNull() ? 0 : int(intForKey(item, QStringLiteral("id"))));
}

void BVTracks::configureSpecialCell(TableViewCell* cell, const IndexPath& indexPath)
{
    BVBase::configureSpecialCell(cell, indexPath);
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag));
    auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag));
    // Offers the wording that fits the sort order, by the same test that
    // ordinaryPlayWithIndexPath() uses.
    showPlayAllText(cell, playsInServerOrder(sortOrder()));
    const qreal y = (bvSpecialRowHeight() - 1 - 30) / 2;
    if (label) {
        // Wraps the text the label holds by now, so it has to follow the calls above. With 12
        // entries, a label reading Play becomes Play (12) with a trailing space. A negative count
        // adds nothing.
        if (myList() && myList()->numentries() >= 0)
            label->setText(fillTemplate(QStringLiteral("%@ (%@) "), {label->text(), QString::number(myList()->numentries())}));
        label->setFrame(albumID_.isNull() ? Rect(10, y, 275, 30) : Rect(85, y, 200, 30));
    }
    if (image) {
        // Both cases set the picture as well as its visibility, so a reused cell cannot show
        // another screen's cover.
        image->setHidden(albumID_.isNull());
        image->setImage(albumID_.isNull() ? Image() : Image::fromImage(ZVAlbums::getArtworkWithID(albumID_)));
    }
}
