// Sort flags: one bit per sort order, shared by list models, screens and
// menus, and what each means for a list: the server's sort word, the item
// key its sections follow, the item keys of the local sort, and whether its
// section index is numbered.
#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace SortFlag {
enum : int32_t {
    Album = 1,
    New = 2,
    ArtistYearAlbum = 4,
    Genre = 8,
    Title = 16,
    Artist = 32,
    TrackNumber = 64,
    AlbumNumberTitle = 128,
    ArtistsAlbumNumber = 256,
    GenreArtist = 512,
    Playlist = 2048,
    PlaylistIndex = 4096,
    Name = 8192,
    TitleServerOrder = 16384,
    FileName = 32768,
    TextKey = 65536,
    Text = 131072,
    Weight = 262144,
    NodeWeight = 524288,
    YearAlbum = 1048576,
    Unsorted = 2097152,
};
// The flags whose section index is numbered (2, 64, 4096, 262144, 524288, 1048576, 2097152).
inline constexpr int32_t kNumberedMask = 3936322;
}

struct SortOrder {
    QString sortKey;       // the server's "sort" word; empty for none
    QString indexKey;      // the item key of the sections; empty for none
    QStringList sortArray; // the item keys of the local sort, compared in order
    bool numbered = false;
};

// The order of a flag; a value that is no single known flag has no keys and no numbered index.
const SortOrder& sortOrderFor(int32_t flags);
// A server sort tag as a flag: "artflow"/"artistalbum" 4, "title" 16,
// "tracknum" 64, "album" 1, "new" 2; anything else (or no text) 2097152.
int32_t sortFromTag(const Value& tag);
inline bool hasNumberedIndex(int32_t flags) { return (flags & SortFlag::kNumberedMask) != 0; }
