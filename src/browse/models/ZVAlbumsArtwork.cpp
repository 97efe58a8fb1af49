// ZVAlbums: the class operations of the covers, served by the cover service.
#include "ZVAlbums.h"

#include "ZVCoverService.h"

namespace {
// The shared service is fetched anew at each call, so no reference to it is held here.
ZVCoverService& covers() { return ZVCoverService::shared(); }
}

QImage ZVAlbums::getArtworkWithIDorURL(const Value& key, bool isUrl, bool withStaticImage, bool doScale)
{
    return covers().getArtworkWithIDorURL(key, isUrl, withStaticImage, doScale);
}

QImage ZVAlbums::getArtworkWithIDorURL(const Value& key, bool isUrl) { return covers().getArtworkWithIDorURL(key, isUrl); }

QImage ZVAlbums::getArtworkWithID(const Value& albumId) { return covers().getArtworkWithID(albumId); }

QImage ZVAlbums::getArtworkWithTrackID(const Value& trackId) { return covers().getArtworkWithTrackID(trackId); }

QString ZVAlbums::getAlbum4Track(const Value& trackId) { return covers().getAlbum4Track(trackId); }

void ZVAlbums::setTrack(const Value& trackId, const Value& albumId) { covers().setTrack(trackId, albumId); }

void ZVAlbums::loadImageForURL(const QString& address, bool doScale) { covers().loadImageForURL(address, doScale); }

QImage ZVAlbums::coverImage() { return covers().coverImage(); }

QImage ZVAlbums::radioImage() { return covers().radioImage(); }

QImage ZVAlbums::bigImage() { return covers().bigImage(); }

void ZVAlbums::clearImageStack() { covers().clearImageStack(); }

// A row outside the list gives a null entry from entryForRow; getArtworkWithIndexPath checks the
// range before it comes here.
QImage ZVAlbums::getArtworkWithRow(int row) const { return getArtworkWithID(entryForRow(row).value(QStringLiteral("id"))); }

QImage ZVAlbums::getArtworkWithIndexPath(const ZVListPath& path, bool offset) const
{
    // With offset, table section 1 is list section 0, and the special section itself becomes -1
    // and gets the placeholder.
    const int section = offset ? path.section - 1 : path.section;
    if (section < 0 || section >= indexes().size())
        return coverImage();
    // first() is the list row at which the section starts: from 40, path row 2 is list row 42. The
    // test after it is against the whole list, not the section's own length.
    const int row = indexes().at(section).first() + path.row;
    return row >= 0 && row < count() ? getArtworkWithRow(row) : coverImage();
}
