/*
 * Holds one table from sort flag to server sort word, section key, local sort keys and numbering,
 * and translates the server's sort words back to flags. The way back is narrower than the way out:
 * Artist and ArtistYearAlbum both send "artflow", which comes back as ArtistYearAlbum, and "genre"
 * comes back as Unsorted.
 */
#include "ZVSortFlags.h"

#include <QHash>

namespace {
QHash<int32_t, SortOrder> makeOrders()
{
    using namespace SortFlag;
    const QString album = QStringLiteral("album"), artist = QStringLiteral("artist"), genre = QStringLiteral("genre"),
                  title = QStringLiteral("title"), tracknum = QStringLiteral("tracknum"), artflow = QStringLiteral("artflow"),
                  year = QStringLiteral("year"), playlist = QStringLiteral("playlist");
    // Values stand in the field order of SortOrder. The last one repeats what kNumberedMask says
    // in the header, so a flag changed in one place must be changed in the other.
    return {
        {Album, {album, album, {album}, false}},
        {New, {QStringLiteral("new"), {}, {}, true}},
        {ArtistYearAlbum, {artflow, artist, {artist, year, album}, false}},
        {Genre, {genre, genre, {genre}, false}},
        {Title, {title, title, {title}, false}},
        {Artist, {artflow, artist, {artist}, false}},
        {TrackNumber, {tracknum, album, {}, true}},
        // A track keeps its place among those of its album by disc, then number.
        {AlbumNumberTitle, {tracknum, album, {album, QStringLiteral("disc"), tracknum, title}, false}},
        {ArtistsAlbumNumber, {tracknum, album, {QStringLiteral("artists"), album, tracknum}, false}},
        {GenreArtist, {genre, genre, {genre, artist}, false}},
        {Playlist, {playlist, playlist, {playlist}, false}},
        {PlaylistIndex, {{}, QStringLiteral("playlist index"), {}, true}},
        {Name, {{}, QStringLiteral("name"), {}, false}},
        {TitleServerOrder, {{}, title, {}, false}},
        {FileName, {{}, QStringLiteral("filename"), {}, false}},
        {TextKey, {{}, QStringLiteral("textkey"), {}, false}},
        {Text, {{}, QStringLiteral("text"), {}, false}},
        {Weight, {{}, {}, {QStringLiteral("weight")}, true}},
        {NodeWeight, {{}, {}, {QStringLiteral("node"), QStringLiteral("weight")}, true}},
        {YearAlbum, {album, year, {year, album}, true}},
        {Unsorted, {{}, {}, {}, true}},
    };
}
}

// Looks up the whole value, not its bits: Album with Title is 17, which has no entry and gives the
// empty order. The table is built on first use and never changed, so the returned reference stays
// valid.
const SortOrder& sortOrderFor(int32_t flags)
{
    static const QHash<int32_t, SortOrder> orders = makeOrders();
    static const SortOrder none;
    const auto it = orders.constFind(flags);
    return it == orders.constEnd() ? none : *it;
}

int32_t sortFromTag(const Value& tag)
{
    const QString* text = tag.stringPtr();
    if (!text)
        return SortFlag::Unsorted;
    // Words are matched exactly, including case. "artistalbum" is accepted here although no order
    // in the table sends it.
    if (*text == QLatin1String("artflow") || *text == QLatin1String("artistalbum"))
        return SortFlag::ArtistYearAlbum;
    if (*text == QLatin1String("title"))
        return SortFlag::Title;
    if (*text == QLatin1String("tracknum"))
        return SortFlag::TrackNumber;
    if (*text == QLatin1String("album"))
        return SortFlag::Album;
    if (*text == QLatin1String("new"))
        return SortFlag::New;
    return SortFlag::Unsorted;
}
