// ZVPlaylistTracks: the tracks of one saved playlist (criterion
// {"playlist_id": id}) in the playlist's own order, cut into numbered
// chunks. Tracks without "id" are neither held nor counted.
#pragma once

#include "ZVTrackList.h"

class ZVPlaylistTracks : public ZVTrackList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    void popList(const Dict& data) override;
    // The base list's sections (numbered chunks), not runs of albums.
    void indexMake() override { ZVBaseList::indexMake(); }
    QStringList indexArray() const override { return ZVBaseList::indexArray(); }
    std::optional<QList<ZVIndexElement>> metaIndex() const override { return std::nullopt; }

protected:
    ZVPlaylistTracks() = default;
    Dict cmdLoadDict() const override;
    QString loopIdentifier() const override { return QStringLiteral("playlisttracks_loop"); }

private:
    int droppedInLoad_ = 0;
};
