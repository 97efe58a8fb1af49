/*
 * Fills the BVTracks table with the tracks a playlist criterion selects, and plays a tapped one as
 * part of the whole list. The constructor supplies a ZVPlaylistTracks list; the row methods then
 * map table index paths onto it through listSection and listPath, passing offsetItem() along.
 * Building a cell and filling it are separate steps that meet through view tags, and filling also
 * leaves the album id in the cell's own tag for covers that arrive later.
 */
#include "BVPlaylistsTracks.h"

#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "ZVAlbums.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVPlaylistTracks.h"

namespace {
const QString kAlbumId = QStringLiteral("album_id");
}

BVPlaylistsTracks::BVPlaylistsTracks(const QString& title, const Dict& criterion, int sortOrder) : BVTracks(title, criterion, sortOrder, false)
{
    setList(ZVBaseList::withCriterion<ZVPlaylistTracks>(criterion, sortOrder, listAction(), 50));
}

QString BVPlaylistsTracks::getAlbumElementForIndexPath(const IndexPath& indexPath)
{
    // A negative list section means the table section has no tracks of the list behind it, so
    // there is no album to name.
    if (listSection(indexPath.section()) < 0 || !myList())
        return QString();
    const Dict item = myList()->entryForIndexPath(listPath(indexPath), offsetItem());
    const Value album = item.isNull() ? Value() : item.value(kAlbumId);
    return album.isNull() ? QString() : QStringLiteral("album_id:") + textForm(album);
}

void BVPlaylistsTracks::announceImageLoaded(const QImage& image, int, const QString& id) { showCoverInRows(image, id, kCoverTag); }

// Sends clear, load and jump as one batch. The jump stays last because its index counts within the
// tracks loaded before it; position 7 ends the batch with playlist, index, 7.
void BVPlaylistsTracks::ordinaryPlayWithIndexPath(const IndexPath& indexPath)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    // The position in the whole playlist, the first track's too.
    const int position = myList() ? myList()->rowForIndexPath(listPath(indexPath), offsetItem()) : -1;
    // Without a player or a place in the list the jump has no target, so the single-item path
    // takes over.
    if (!player || position < 0) {
        singleItemPlayWithIndexPath(indexPath);
        return;
    }
    List fragments{List{QStringLiteral("playlist"), QStringLiteral("clear")}};
    for (const Value& f : loadFragments(criterion()))
        fragments.append(f);
    fragments.append(List{QStringLiteral("playlist"), QStringLiteral("index"), position});
    player->playlistMultipleCMDs(fragments);
    switchOnPlay();
}

QString BVPlaylistsTracks::tableViewTitleForHeaderInSection(TableView*, int section)
{
    const int s = listSection(section);
    if (s < 0 || !myList())
        return QString();
    if (s == 0)
        return title();
    // Keys head the later sections only above 50 tracks: 50 give none, 51 do. The size check keeps
    // at(s) within the indexes.
    if (count() <= 50 || s >= myList()->indexes().size())
        return QString();
    return myList()->indexes().at(s).key();
}

TableViewCell* BVPlaylistsTracks::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    TableViewCell* cell = BVTracks::tableviewCellWithReuseIdentifier(identifier);
    if (auto* title = qobject_cast<Label*>(cell->contentView()->viewWithTag(kTitleTag)))
        title->setFont(Font::boldSystemFontOfSize(15));
    Label* album = rowLabel(cell, kAlbumTag, Font::systemFontOfSize(13), Color::darkText());
    album->setTextColor(Color::darkText());
    auto* cover = new ZVImageControl(Rect(0, 0, 65, 65));
    cover->setTag(kCoverTag);
    cover->setContentMode(View::ContentMode::ScaleAspectFit);
    cover->addTarget(Action(this, QStringLiteral("artworkPlay"), [this](QObject* sender, const Event*) { artworkPlay(qobject_cast<Control*>(sender)); }),
                     Control::TouchUpInside);
    cell->contentView()->addSubview(cover);
    return cell;
}

void BVPlaylistsTracks::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    BVTracks::configureCell(cell, indexPath);
    if (listSection(indexPath.section()) < 0)
        return;
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath), offsetItem()) : Dict::null();
    const qreal w = tableView()->bounds().width();
    View* content = cell->contentView();
    place(content->viewWithTag(kTitleTag), Rect(75, 3, w - 100, 26));
    place(content->viewWithTag(kArtistTag), Rect(75, 26, w - 145, 16));
    // At width 320 the duration starts at 260, or at 250 once the list passes 50 tracks, the same
    // limit the section headers use.
    place(content->viewWithTag(kDurationTag), Rect(count() <= 50 ? w - 60 : w - 70, 26, 50, 16));
    if (auto* album = qobject_cast<Label*>(content->viewWithTag(kAlbumTag))) {
        album->setText(item.isNull() ? QString() : stringForKey(item, QStringLiteral("album")));
        album->setBackgroundColor(bvBackgroundColor());
        place(album, Rect(75, 42, w - 100, 16));
    }
    const Value albumId = item.isNull() ? Value() : item.value(kAlbumId);
    // A reused cell may still show another album's cover, so a track without an album gets an
    // empty image.
    if (auto* cover = qobject_cast<ZVImageControl*>(content->viewWithTag(kCoverTag)))
        cover->setImage(albumId.isNull() ? Image() : Image::fromImage(ZVAlbums::getArtworkWithID(albumId)));
    // Arriving covers find their rows by album.
    cell->setTag(albumId.isNull() ? 0 : int(intForKey(item, kAlbumId)));
}
