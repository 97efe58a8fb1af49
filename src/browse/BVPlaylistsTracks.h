// BVPlaylistsTracks: the tracks of one saved playlist in its own order, each
// row with its album's cover (a tap on it plays the album). A tap on a track
// in "load" clears the player's playlist, loads the saved playlist and jumps
// to the track; the playlist's name heads its first rows.
#pragma once

#include "BVTracks.h"

class BVPlaylistsTracks : public BVTracks {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 66;
    static constexpr int kCoverTag = -5;
    static constexpr int kAlbumTag = -6;
    inline static const QString kClassName = QStringLiteral("BVPlaylistsTracks");

    BVPlaylistsTracks(const QString& title, const Dict& criterion, int sortOrder);

    qreal bvRowHeight() const override { return kRowHeight; }
    QString getAlbumElementForIndexPath(const IndexPath& indexPath) override;
    void announceImageLoaded(const QImage& image, int row, const QString& id) override;
    void ordinaryPlayWithIndexPath(const IndexPath& indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
};
