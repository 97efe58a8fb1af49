/*
 * Answers browsing, search, playlist and context menu queries from a catalogue computed out of the
 * generated library's albums, and fills a player's playlist when a play command names items of it.
 * Queries from both transports go through respond(), which picks the answering method and records
 * the words for queries() to return later. The album and track answers share one path: albumRows()
 * or trackRows() filters and sorts, albumItem() or trackItem() turns a row into keys by tag
 * letter, and pagedReply() cuts the page. Play commands come in separately, by signal, to
 * played(), which uses the same row methods. Tracks are not stored: tracksOfAlbum() computes them
 * again on each call, so ids and titles hold between queries only while its sequence stays as it
 * is.
 */
#include "BrowseLibraryDouble.h"

#include "CommandWords.h"

#include <algorithm>
#include <functional>
#include <tuple>

using CommandWords::paramsOf;

namespace {
// The position and number of the words decide the generated titles, so adding, removing or moving
// one renames tracks throughout the catalogue. One word is not ASCII, which gives sorting and
// index letters an accented case and is why the words are read with fromUtf8().
const char* const kWords[] = {"Morning", "Echo",   "Harbour", "Static", "Velvet", "Signal", "Lantern", "Drift",  "Copper", "Meridian",
                              "Tide",    "Ember",  "Glass",   "Hollow", "Orbit",  "Prism",  "Quiet",   "Rain",   "Saffron", "Thunder",
                              "Umbra",   "Violet", "Wander",  "Zephyr", "Ärlig",  "Ode",    "Nocturne", "Lullaby", "Ballad", "Reprise"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));
// A track id is the album id times this, plus a position from 1: the third track of album 12 is
// 1203. Dividing by it gives the album back. An album has at most 12 tracks, so ids of
// neighbouring albums cannot meet.
constexpr int kTracksPerAlbumId = 100;

// A cheap, stable sequence per album: the same album always gets the same tracks.
struct Sequence {
    quint32 state;
    explicit Sequence(int seed) : state(quint32(seed) * 2654435761u + 0x9e3779b9u) {}
    quint32 next()
    {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform.
        // The low bits of such a generator repeat after a short period, so the lowest eight are
        // dropped; the 24 bits left also convert to int without turning negative.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

QString sortText(const QString& text) { return LibraryDouble::sortTitle(text); }

// The decomposed form puts the base letter ahead of its accents, so a text starting with "Ä" gives
// "A" and is indexed with the plain letter. An empty text gives an empty string.
QString baseLetter(const QString& text)
{
    if (text.isEmpty())
        return QString();
    const QString d = QString(text.front()).normalized(QString::NormalizationForm_D);
    return QString(d.front().toUpper());
}

List page(const List& all, int start, int count)
{
    List out;
    // The sum is taken in 64 bits because start and count come from the request and could overflow
    // an int. Negative values count as 0 and the end is held to the list: of 10 items, start 8 and
    // count 5 give items 8 and 9, and a start past the end gives an empty page.
    const int64_t end = std::min<int64_t>(int64_t(std::max(start, 0)) + std::max(count, 0), all.size());
    for (int64_t i = std::max(start, 0); i < end; ++i)
        out.append(all.at(int(i)));
    return out;
}

// A reply of a paged query: the loop left out when the page is empty, "count" always.
Dict pagedReply(const QString& loop, const List& all, int start, int count, bool duplicateFirst)
{
    List items = page(all, start, count);
    // The repeated row is added after paging, so the page comes out one longer than asked while
    // "count" keeps the true total: 5 rows out of 20 become 6 rows with count 20. It is a deep
    // copy, so a change to one of the two rows does not show in the other.
    if (duplicateFirst && !items.isEmpty())
        items.insert(0, items.at(0).toDict().deepCopy());
    Dict reply;
    if (!items.isEmpty())
        reply.insert(loop, items);
    reply.insert(QStringLiteral("count"), all.size());
    return reply;
}

Dict action(const QStringList& cmd, const Dict& params, const QString& nextWindow = QString())
{
    List words;
    for (const QString& w : cmd)
        words.append(w);
    Dict a{{QStringLiteral("player"), 0}, {QStringLiteral("cmd"), words}, {QStringLiteral("params"), params}};
    if (!nextWindow.isEmpty())
        a.insert(QStringLiteral("nextWindow"), nextWindow);
    return a;
}

// An entry of a context menu that adds, inserts or loads the item, as the server words it.
Dict menuEntry(const QString& text, const QString& style, const QString& cmd, const QString& key, const Value& id, const QString& next)
{
    // The item's id goes under its own key next to "cmd", the form played() takes apart again when
    // a client sends the command back.
    const Dict params{{key, id}, {QStringLiteral("cmd"), cmd}};
    const Dict a = action({QStringLiteral("playlistcontrol")}, params, next);
    // Go, play and add all carry the same action, so the entry does the same thing whichever of
    // them the client triggers.
    return Dict{{QStringLiteral("text"), text},
                {QStringLiteral("style"), style},
                {QStringLiteral("type"), QStringLiteral("text")},
                {QStringLiteral("addAction"), QStringLiteral("go")},
                {QStringLiteral("actions"), Dict{{QStringLiteral("go"), a}, {QStringLiteral("play"), a}, {QStringLiteral("add"), a}}}};
}
}

BrowseLibraryDouble::BrowseLibraryDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, LibraryDouble& library, PlayerDouble& players,
                                         PlayingPlayerDouble& playing, QObject* parent)
    : QObject(parent), library_(library), players_(players), playing_(playing)
{
    // Before the generated library, which would answer "albums" and "titles" its own way.
    cometd.prependResponder([this](const QString& id, const List& words) { return respond(id, words); });
    // Both transports share one respond(), so queries_ holds their requests mixed, in order of
    // arrival. The responders keep a plain pointer to this object, which therefore has to outlive
    // their use.
    jsonrpc.prependResponder([this](const QString& id, const List& words) { return respond(id, words); });
    // Play commands are taken from this signal and not from respond(), which gives them no answer
    // and does not record them.
    connect(&players_, &PlayerDouble::commandApplied, this, &BrowseLibraryDouble::played);
}

// --- The catalogue ----------------------------------------------------------------------------------

std::vector<BrowseLibraryDouble::Track> BrowseLibraryDouble::tracksOfAlbum(int albumId) const
{
    const LibraryDouble::Album* album = findAlbum(albumId);
    if (!album)
        return {};
    // The album id is the only seed, and values are drawn in a fixed pattern: the track count
    // first, then those of each track. An extra draw anywhere shifts everything drawn after it in
    // that album.
    Sequence seq(albumId);
    // Gives 3 to 12 tracks. The lower bound matters: multiDiscAlbum() reads the first track
    // without checking, and the split below needs enough tracks for two discs.
    const int n = 3 + int(seq.next() % 10);
    // Albums 3, 8, 13 and so on get two discs. The first takes the odd track: 7 tracks split into
    // 4 and 3, and the fifth (i = 4) becomes number 4 - 4 + 1 = 1 of disc 2.
    const int discs = albumId % 5 == 3 ? 2 : 1;
    const int onFirstDisc = discs == 2 ? (n + 1) / 2 : n;
    const auto& artists = library_.artists();
    std::vector<Track> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Track t;
        t.id = albumId * kTracksPerAlbumId + i + 1;
        t.albumId = albumId;
        t.discCount = discs;
        t.disc = i < onFirstDisc ? 1 : 2;
        t.tracknum = i < onFirstDisc ? i + 1 : i - onFirstDisc + 1;
        t.title = QString::fromUtf8(kWords[seq.next() % kWordCount]) + u' ' + QString::fromUtf8(kWords[seq.next() % kWordCount]);
        t.duration = 60 + int(seq.next() % 400);
        // Tracks of a compilation each draw an artist of their own, which is why artist filters
        // have to look at its tracks. Other albums skip this draw and use the album's artist, as
        // does a compilation when the library has no artists.
        t.artistId = album->compilation && !artists.empty() ? artists[seq.next() % artists.size()].id : album->artistId;
        out.push_back(t);
    }
    // Now and then a track without number, as tags leave it.
    if (albumId % 11 == 7)
        out.back().tracknum = 0;
    return out;
}

// Finds the album by dividing the id, then looks for the exact id among its tracks. An id whose
// album is unknown, or whose position is past the album's last track, gives nullopt; callers skip
// it or report an empty menu.
std::optional<BrowseLibraryDouble::Track> BrowseLibraryDouble::track(int trackId) const
{
    for (const Track& t : tracksOfAlbum(trackId / kTracksPerAlbumId)) {
        if (t.id == trackId)
            return t;
    }
    return std::nullopt;
}

// An unknown id gives an empty name and not an error.
QString BrowseLibraryDouble::artistName(int id) const
{
    const auto& artists = library_.artists();
    const auto it = std::find_if(artists.begin(), artists.end(), [id](const LibraryDouble::Artist& a) { return a.id == id; });
    return it == artists.end() ? QString() : it->name;
}

QString BrowseLibraryDouble::genreName(int id) const
{
    const auto& genres = library_.genres();
    const auto it = std::find_if(genres.begin(), genres.end(), [id](const LibraryDouble::Genre& g) { return g.id == id; });
    return it == genres.end() ? QString() : it->name;
}

QString BrowseLibraryDouble::artistOfTrack(const Track& t) const { return artistName(t.artistId); }

// A compilation goes by one shared name here, while artistOfTrack() still names the real artist of
// each track.
QString BrowseLibraryDouble::albumArtist(const LibraryDouble::Album& album) const
{
    return album.compilation ? kVariousArtists : artistName(album.artistId);
}

// The first two-disc album in title order, the order albumRows() falls back to without a sort, or
// 0 if there is none. One track is enough to look at, as the disc count is the same on all tracks
// of an album.
int BrowseLibraryDouble::multiDiscAlbum() const
{
    for (const LibraryDouble::Album* a : albumRows({})) {
        if (tracksOfAlbum(a->id).front().discCount > 1)
            return a->id;
    }
    return 0;
}

int BrowseLibraryDouble::compilationAlbum() const
{
    for (const LibraryDouble::Album* a : albumRows({})) {
        if (a->compilation)
            return a->id;
    }
    return 0;
}

// A playlist lives in two places under one id: playing_ hands out the id and answers the list of
// playlists, while playlists_ here keeps the track ids that playlistTracks() and played() read.
// Adding to one alone would give a playlist that is listed but has no tracks, or the reverse.
int BrowseLibraryDouble::addPlaylist(const QString& name, const QList<int>& trackIds)
{
    playing_.addSavedPlaylist(name);
    const int id = playing_.savedPlaylistId(name);
    playlists_.insert(id, Playlist{name, trackIds});
    return id;
}

// Both records have to go, or a deleted playlist would still be listed or could still be opened by
// its id.
void BrowseLibraryDouble::removePlaylist(int id)
{
    playlists_.remove(id);
    playing_.removeSavedPlaylist(id);
}

// Gives the recorded requests of one command, oldest first. Reading the first word needs no check,
// since respond() records no empty list.
QList<List> BrowseLibraryDouble::queries(const QString& command) const
{
    QList<List> out;
    for (const List& words : queries_) {
        if (words.at(0).toString() == command)
            out.append(words);
    }
    return out;
}

// --- Answers ------------------------------------------------------------------------------------------

Value BrowseLibraryDouble::peek(const List& words)
{
    // The question goes through respond() like a client's, and the records it added are then taken
    // off the end, so a test can look at an answer without disturbing queries(). Only the records
    // are undone: peeking at "playlists delete" does delete the playlist.
    const int before = int(queries_.size());
    const Value answer = respond(QString(), words);
    while (queries_.size() > before)
        queries_.removeLast();
    return answer;
}

// A null Value means that nothing here answers the words. While disabled, this is the result for
// every request, and nothing is recorded either.
Value BrowseLibraryDouble::respond(const QString&, const List& words)
{
    if (!isEnabled() || words.isNull() || words.isEmpty())
        return Value();
    const QString command = words.at(0).toString();
    const QString second = words.at(1).toString();
    Value answer;
    if (command == QLatin1String("albums"))
        answer = albums(words);
    else if (command == QLatin1String("titles"))
        answer = titles(words);
    else if (command == QLatin1String("search"))
        answer = search(words);
    else if (command == QLatin1String("playlists") && second == QLatin1String("tracks"))
        answer = playlistTracks(words);
    else if (command == QLatin1String("playlists") && (second.isEmpty() || second.at(0).isDigit()))
        answer = playing_.playlistsReply(words);
    else if (command == QLatin1String("playlists") && second == QLatin1String("delete"))
        answer = deletePlaylist(words);
    else if (command == QLatin1String("jiveplaylists") && second == QLatin1String("delete"))
        answer = contextMenu(words, false);
    else if (command == QLatin1String("contextmenu"))
        answer = contextMenu(words, false);
    else if (command == QLatin1String("trackinfo") && second == QLatin1String("items"))
        answer = contextMenu(words, true);
    // Requests left unanswered are not recorded, except for "playlists": a refused delete is
    // answered with null, and a test must still be able to see that it was sent.
    if (!answer.isNull() || command == QLatin1String("playlists"))
        queries_.append(words);
    return answer;
}

// Each parameter that is present narrows the result further, and an absent or empty one lets all
// albums through, so albumRows({}) is the whole catalogue in title order. The rows point at the
// library's own albums and should be used before those change.
std::vector<const LibraryDouble::Album*> BrowseLibraryDouble::albumRows(const QHash<QString, QString>& params) const
{
    const QString artist = params.value(QStringLiteral("artist_id"));
    const QString genre = params.value(QStringLiteral("genre_id"));
    const QString year = params.value(QStringLiteral("year"));
    const QString albumId = params.value(QStringLiteral("album_id"));
    const QString trackId = params.value(QStringLiteral("track_id"));
    const bool compilations = params.value(QStringLiteral("compilation")) == QLatin1String("1");
    std::vector<const LibraryDouble::Album*> rows;
    for (const LibraryDouble::Album& a : library_.albums()) {
        if (!genre.isEmpty() && QString::number(a.genreId) != genre)
            continue;
        if (!year.isEmpty() && QString::number(a.year) != year)
            continue;
        if (!albumId.isEmpty() && QString::number(a.id) != albumId)
            continue;
        // The album is worked out from the track id alone, so 1203 and 1299 both keep album 12.
        // Whether the track exists is checked later, in trackRows().
        if (!trackId.isEmpty() && trackId.toInt() / kTracksPerAlbumId != a.id)
            continue;
        if (compilations && !a.compilation)
            continue;
        if (!artist.isEmpty()) {
            // A compilation is listed under every artist of its tracks.
            bool by = !a.compilation && QString::number(a.artistId) == artist;
            if (a.compilation) {
                for (const Track& t : tracksOfAlbum(a.id))
                    by = by || QString::number(t.artistId) == artist;
            }
            if (!by)
                continue;
        }
        rows.push_back(&a);
    }
    const QString sort = params.value(QStringLiteral("sort"));
    // Titles and artists are compared by their sort form and not as displayed, so the rows follow
    // the same text rule as the letters in "textkey".
    const auto title = [](const LibraryDouble::Album* a) { return sortText(a->title); };
    const auto artistOf = [this](const LibraryDouble::Album* a) { return sortText(albumArtist(*a)); };
    std::function<bool(const LibraryDouble::Album*, const LibraryDouble::Album*)> less;
    // Newest first is taken to mean the highest id first.
    if (sort == QLatin1String("new"))
        less = [](auto x, auto y) { return x->id > y->id; };
    else if (sort == QLatin1String("artflow"))
        less = [&](auto x, auto y) { return std::make_tuple(artistOf(x), x->year, title(x)) < std::make_tuple(artistOf(y), y->year, title(y)); };
    else if (sort == QLatin1String("artistalbum"))
        less = [&](auto x, auto y) { return std::make_pair(artistOf(x), title(x)) < std::make_pair(artistOf(y), title(y)); };
    else if (sort == QLatin1String("yearalbum"))
        less = [&](auto x, auto y) { return std::make_pair(x->year, title(x)) < std::make_pair(y->year, title(y)); };
    else
        less = [&](auto x, auto y) { return title(x) < title(y); };
    // Rows with equal keys keep the library's order, so pages fetched one after another neither
    // repeat nor lose a row. An unknown sort word, or none, has fallen through to title order by
    // now.
    std::stable_sort(rows.begin(), rows.end(), less);
    return rows;
}

// The id is always sent and the rest only for its tag letter. A fault set for the album then
// spoils one field: NoArtist and NoYear leave the key out although it was asked for, while
// YearZero sends the key with the number 0.
Dict BrowseLibraryDouble::albumItem(const LibraryDouble::Album& a, const QString& tags, const QString& sort) const
{
    const AlbumFault fault = albumFaults_.value(a.id, AlbumFault::None);
    // The keys the captured server sends for "tags:ljywags", with its value types.
    Dict item;
    if (tags.contains(u'w'))
        item.insert(QStringLiteral("compilation"), a.compilation ? 1 : 0);
    item.insert(QStringLiteral("id"), a.id);
    if (tags.contains(u's')) {
        // The index letter has to come from the field that leads the order: the artist for these
        // two sorts, the title otherwise.
        const bool byArtist = sort == QLatin1String("artflow") || sort == QLatin1String("artistalbum");
        item.insert(QStringLiteral("textkey"), baseLetter(sortText(byArtist ? albumArtist(a) : a.title)));
    }
    if (tags.contains(u'l'))
        item.insert(QStringLiteral("album"), a.title);
    if (tags.contains(u'a') && fault != AlbumFault::NoArtist)
        item.insert(QStringLiteral("artist"), albumArtist(a));
    if (tags.contains(u'y') && fault != AlbumFault::NoYear)
        item.insert(QStringLiteral("year"), fault == AlbumFault::YearZero ? 0 : a.year);
    if (tags.contains(u'j') && !a.artwork.isEmpty())
        item.insert(QStringLiteral("artwork_track_id"), a.artwork);
    if (tags.contains(u'g'))
        item.insert(QStringLiteral("genre"), genreName(a.genreId));
    return item;
}

Value BrowseLibraryDouble::albums(const List& words)
{
    // Words 1 and 2 are the start and count of the page, so the named parameters begin at word 3.
    const QHash<QString, QString> params = paramsOf(words, 3);
    List all;
    const QString tags = params.value(QStringLiteral("tags"));
    const QString sort = params.value(QStringLiteral("sort"));
    for (const LibraryDouble::Album* a : albumRows(params))
        all.append(albumItem(*a, tags, sort));
    return pagedReply(QStringLiteral("albums_loop"), all, int(words.at(1).toInt()), int(words.at(2).toInt()), duplicateIds_);
}

std::vector<BrowseLibraryDouble::Track> BrowseLibraryDouble::trackRows(const QHash<QString, QString>& params) const
{
    std::vector<Track> rows;
    const QString artist = params.value(QStringLiteral("artist_id"));
    const QString term = params.value(QStringLiteral("search"));
    const QString trackId = params.value(QStringLiteral("track_id"));
    QHash<QString, QString> albumParams = params;
    // Without a sort the albums come in title order, which the "albumtrack" order below relies on.
    // The artist is left out because it is matched track by track: a compilation should give only
    // that artist's tracks, not all of them.
    albumParams.remove(QStringLiteral("sort"));
    albumParams.remove(QStringLiteral("artist_id"));
    for (const LibraryDouble::Album* a : albumRows(albumParams)) {
        for (const Track& t : tracksOfAlbum(a->id)) {
            if (!artist.isEmpty() && QString::number(t.artistId) != artist)
                continue;
            if (!term.isEmpty() && !t.title.contains(term, Qt::CaseInsensitive))
                continue;
            // albumRows() has narrowed the list to the track's album only; this picks out the one
            // track.
            if (!trackId.isEmpty() && QString::number(t.id) != trackId)
                continue;
            rows.push_back(t);
        }
    }
    const QString sort = params.value(QStringLiteral("sort"));
    // Disc and number lead even across albums, so the first tracks of several albums stand
    // together. A track without a number has 0 and comes first on its disc.
    if (sort == QLatin1String("tracknum")) {
        std::stable_sort(rows.begin(), rows.end(), [](const Track& x, const Track& y) {
            return std::make_tuple(x.disc, x.tracknum, sortText(x.title)) < std::make_tuple(y.disc, y.tracknum, sortText(y.title));
        });
    } else if (sort != QLatin1String("albumtrack")) {
        // Title order is the default. "albumtrack" skips sorting altogether, because the rows were
        // already gathered album by album in track order.
        std::stable_sort(rows.begin(), rows.end(), [](const Track& x, const Track& y) { return sortText(x.title) < sortText(y.title); });
    }
    return rows;
}

Dict BrowseLibraryDouble::trackItem(const Track& t, const QString& tags) const
{
    const LibraryDouble::Album* a = findAlbum(t.albumId);
    // The captured server's types: ids and durations as numbers, most other fields as texts.
    Dict item{{QStringLiteral("id"), t.id}, {QStringLiteral("title"), t.title}};
    if (tags.contains(u'a'))
        item.insert(QStringLiteral("artist"), artistOfTrack(t));
    if (tags.contains(u'C') && a)
        item.insert(QStringLiteral("compilation"), a->compilation ? QStringLiteral("1") : QStringLiteral("0"));
    if (tags.contains(u'd'))
        item.insert(QStringLiteral("duration"), t.duration);
    if (tags.contains(u'e'))
        item.insert(QStringLiteral("album_id"), QString::number(t.albumId));
    // Any one of the three letters brings both artwork keys, and an album without artwork sends
    // neither, so a client has to cope with their absence.
    if (a && !a->artwork.isEmpty() && (tags.contains(u'j') || tags.contains(u'J') || tags.contains(u'K'))) {
        item.insert(QStringLiteral("coverart"), QStringLiteral("1"));
        item.insert(QStringLiteral("artwork_track_id"), a->artwork);
    }
    if (tags.contains(u'l') && a)
        item.insert(QStringLiteral("album"), a->title);
    // A missing number leaves the key out instead of sending "0", and "disc" below is likewise
    // sent only for albums of more than one disc.
    if (tags.contains(u't') && t.tracknum > 0)
        item.insert(QStringLiteral("tracknum"), QString::number(t.tracknum));
    if (tags.contains(u'i') && t.discCount > 1)
        item.insert(QStringLiteral("disc"), QString::number(t.disc));
    if (tags.contains(u'y') && a)
        item.insert(QStringLiteral("year"), QString::number(a->year));
    return item;
}

Value BrowseLibraryDouble::titles(const List& words)
{
    const QHash<QString, QString> params = paramsOf(words, 3);
    const QString tags = params.value(QStringLiteral("tags"));
    List all;
    for (const Track& t : trackRows(params))
        all.append(trackItem(t, tags));
    return pagedReply(QStringLiteral("titles_loop"), all, int(words.at(1).toInt()), int(words.at(2).toInt()), duplicateIds_);
}

// Looks for the term in artists, albums, genres and tracks, and answers with a loop and a count
// for each kind that has hits. The start in word 1 is not used: each loop begins at its first hit.
Value BrowseLibraryDouble::search(const List& words)
{
    const QString term = paramsOf(words, 3).value(QStringLiteral("term"));
    const int count = std::max(0, int(words.at(2).toInt()));
    Dict reply;
    int total = 0;
    // The loop is cut to the requested count but the counts are not: 12 album hits with a count of
    // 5 give 5 rows in "albums_loop", 12 in "albums_count", and add 12 to the total. A kind
    // without hits leaves out both keys.
    const auto add = [&](const QString& category, const List& hits) {
        if (hits.isEmpty())
            return;
        reply.insert(category + QStringLiteral("s_loop"), page(hits, 0, count));
        reply.insert(category + QStringLiteral("s_count"), hits.size());
        total += hits.size();
    };
    // An empty term is ruled out first, since every text contains the empty string and the whole
    // library would match.
    const auto matches = [&](const QString& text) { return !term.isEmpty() && text.contains(term, Qt::CaseInsensitive); };
    List contributors, albumHits, genreHits, trackHits;
    for (const LibraryDouble::Artist& a : library_.artists()) {
        if (matches(a.name))
            contributors.append(Dict{{QStringLiteral("contributor"), a.name}, {QStringLiteral("contributor_id"), a.id}});
    }
    for (const LibraryDouble::Album* a : albumRows({})) {
        if (matches(a->title)) {
            Dict hit{{QStringLiteral("album_id"), a->id}, {QStringLiteral("album"), a->title}};
            if (!a->artwork.isEmpty())
                hit.insert(QStringLiteral("artwork"), a->artwork);
            albumHits.append(hit);
        }
        for (const Track& t : tracksOfAlbum(a->id)) {
            if (matches(t.title)) {
                Dict hit{{QStringLiteral("track_id"), t.id}, {QStringLiteral("track"), t.title}, {QStringLiteral("audio"), QStringLiteral("1")}};
                if (!a->artwork.isEmpty())
                    hit.insert(QStringLiteral("coverid"), a->artwork);
                trackHits.append(hit);
            }
        }
    }
    for (const LibraryDouble::Genre& g : library_.genres()) {
        if (matches(g.name))
            genreHits.append(Dict{{QStringLiteral("genre"), g.name}, {QStringLiteral("genre_id"), g.id}});
    }
    add(QStringLiteral("contributor"), contributors);
    add(QStringLiteral("album"), albumHits);
    add(QStringLiteral("genre"), genreHits);
    add(QStringLiteral("track"), trackHits);
    reply.insert(QStringLiteral("count"), total);
    return reply;
}

Value BrowseLibraryDouble::playlistTracks(const List& words)
{
    // Two command words come before start and count here, so the parameters begin at word 4.
    const QHash<QString, QString> params = paramsOf(words, 4);
    const int id = params.value(QStringLiteral("playlist_id")).toInt();
    const QString tags = params.value(QStringLiteral("tags"));
    List all;
    for (const int trackId : playlists_.value(id).trackIds) {
        const std::optional<Track> t = track(trackId);
        if (!t)
            continue;
        Dict item = trackItem(*t, tags);
        // The server's first index is a text, the others numbers.
        item.insert(QStringLiteral("playlist index"), all.isEmpty() ? Value(QStringLiteral("0")) : Value(all.size()));
        all.append(item);
    }
    Dict reply = pagedReply(QStringLiteral("playlisttracks_loop"), all, int(words.at(2).toInt()), int(words.at(3).toInt()), false);
    // An unknown playlist is answered with count 0 and no title, while an empty but known one
    // still gives its name.
    if (playlists_.contains(id))
        reply.insert(QStringLiteral("__playlistTitle"), playlists_.value(id).name);
    return reply;
}

Value BrowseLibraryDouble::deletePlaylist(const List& words)
{
    const int id = paramsOf(words, 2).value(QStringLiteral("playlist_id")).toInt();
    // A refusal is an unsuccessful acknowledgement, as for any command the server will not run.
    if (refuseDeletes_ || !playlists_.contains(id))
        return Value();
    removePlaylist(id);
    return Dict();
}

Value BrowseLibraryDouble::contextMenu(const List& words, bool trackInfo)
{
    // "trackinfo items" has two command words before start and count, "contextmenu" only one.
    // Neither number is used: the menu always comes whole, with offset 0.
    const QHash<QString, QString> params = paramsOf(words, trackInfo ? 4 : 3);
    const QString menu = params.value(QStringLiteral("menu"));
    if (words.at(0).toString() == QLatin1String("jiveplaylists")) {
        // Deleting asks first: cancel, or delete for good and go back two screens.
        const QString id = params.value(QStringLiteral("playlist_id"));
        // Nothing is deleted yet. The second entry carries the "playlists delete" command, which
        // comes back through respond() to deletePlaylist() once the client runs it.
        List items{Dict{{QStringLiteral("text"), QStringLiteral("Cancel")},
                        {QStringLiteral("actions"), Dict{{QStringLiteral("go"), action({QStringLiteral("jiveblankcommand")}, Dict())}}},
                        {QStringLiteral("nextWindow"), QStringLiteral("parent")}},
                   Dict{{QStringLiteral("text"), QStringLiteral("Delete Playlist")},
                        {QStringLiteral("actions"), Dict{{QStringLiteral("go"), action({QStringLiteral("playlists"), QStringLiteral("delete")},
                                                                                       Dict{{QStringLiteral("playlist_id"), id}})}}},
                        {QStringLiteral("nextWindow"), QStringLiteral("grandparent")}}};
        return Dict{{QStringLiteral("count"), items.size()}, {QStringLiteral("offset"), 0}, {QStringLiteral("item_loop"), items}};
    }
    // The item the menu is about: the first "<kind>_id" given.
    QString key;
    // The order of this list decides when several ids are given: a request with both "track_id"
    // and "album_id" is about the track.
    for (const char* k : {"track_id", "album_id", "artist_id", "genre_id", "playlist_id", "year"}) {
        if (params.contains(QString::fromLatin1(k))) {
            key = QString::fromLatin1(k);
            break;
        }
    }
    if (key.isEmpty())
        return Value();
    const QString idText = params.value(key);
    // A year is passed on as text, the ids as numbers. The title starts out as the id's text and
    // is replaced below for tracks and albums only, so menus for other kinds are headed by the id
    // or year itself.
    const Value id = key == QLatin1String("year") ? Value(idText) : Value(idText.toInt());
    QString title = idText;
    // The words "add", "insert" and "load" are the modes played() acts on. Only "load" leads to
    // the now playing screen; the other two return to the one before.
    List items{menuEntry(QStringLiteral("Add to End"), QStringLiteral("item_add"), QStringLiteral("add"), key, id, QStringLiteral("parent")),
               menuEntry(QStringLiteral("Play Next"), QStringLiteral("item_insert"), QStringLiteral("insert"), key, id, QStringLiteral("parent")),
               menuEntry(QStringLiteral("Play"), QStringLiteral("itemplay"), QStringLiteral("load"), key, id, QStringLiteral("nowPlaying"))};
    if (key == QLatin1String("track_id")) {
        const std::optional<Track> t = track(idText.toInt());
        if (!t)
            return Dict{{QStringLiteral("count"), 0}};
        title = t->title;
        const LibraryDouble::Album* a = findAlbum(t->albumId);
        items.append(Dict{{QStringLiteral("text"), QStringLiteral("Artist: ") + artistOfTrack(*t)},
                          {QStringLiteral("type"), QStringLiteral("playlist")},
                          {QStringLiteral("actions"),
                           Dict{{QStringLiteral("go"), action({QStringLiteral("browselibrary"), QStringLiteral("items")},
                                                              Dict{{QStringLiteral("artist_id"), t->artistId}, {QStringLiteral("mode"), QStringLiteral("albums")}, {QStringLiteral("menu"), 1}})},
                                {QStringLiteral("play"), action({QStringLiteral("playlistcontrol")},
                                                                Dict{{QStringLiteral("artist_id"), t->artistId}, {QStringLiteral("cmd"), QStringLiteral("load")}},
                                                                QStringLiteral("nowPlaying"))}}}});
        if (a) {
            items.append(Dict{{QStringLiteral("text"), QStringLiteral("Album: ") + a->title},
                              {QStringLiteral("type"), QStringLiteral("playlist")},
                              {QStringLiteral("actions"),
                               Dict{{QStringLiteral("go"), action({QStringLiteral("browselibrary"), QStringLiteral("items")},
                                                                  Dict{{QStringLiteral("album_id"), a->id}, {QStringLiteral("mode"), QStringLiteral("tracks")}, {QStringLiteral("menu"), 1}})},
                                    {QStringLiteral("play"), action({QStringLiteral("playlistcontrol")},
                                                                    Dict{{QStringLiteral("album_id"), a->id}, {QStringLiteral("cmd"), QStringLiteral("load")}},
                                                                    QStringLiteral("nowPlaying"))}}}});
        }
        // Seconds are padded to two digits, so 65 seconds read "1:05". The entry has no actions
        // and is there for display only.
        items.append(Dict{{QStringLiteral("text"), QStringLiteral("Duration: %1:%2").arg(t->duration / 60).arg(t->duration % 60, 2, 10, QLatin1Char('0'))},
                          {QStringLiteral("type"), QStringLiteral("text")},
                          {QStringLiteral("style"), QStringLiteral("itemNoAction")},
                          {QStringLiteral("action"), QStringLiteral("none")}});
    } else if (key == QLatin1String("album_id")) {
        const LibraryDouble::Album* a = findAlbum(idText.toInt());
        if (!a)
            return Dict{{QStringLiteral("count"), 0}};
        title = a->title;
    }
    Dict reply{{QStringLiteral("title"), title},
               {QStringLiteral("window"), Dict{{QStringLiteral("windowStyle"), QStringLiteral("text_list")}}},
               {QStringLiteral("count"), items.size()},
               {QStringLiteral("offset"), 0},
               {QStringLiteral("item_loop"), items}};
    if (!trackInfo) {
        // The server's context menu names what a further hold opens.
        Dict more = action({QStringLiteral("trackinfo"), QStringLiteral("items")}, Dict{{key, idText}, {QStringLiteral("menu"), menu}});
        // The client is told to complete this action from an item's "params". A trackinfo reply
        // gets no such base, so holding an entry there leads no further.
        more.insert(QStringLiteral("itemsParams"), QStringLiteral("params"));
        more.insert(QStringLiteral("window"), Dict{{QStringLiteral("isContextMenu"), 1}});
        reply.insert(QStringLiteral("base"), Dict{{QStringLiteral("actions"), Dict{{QStringLiteral("more"), more}}}});
    }
    return reply;
}

// --- What a player plays --------------------------------------------------------------------------------

Dict BrowseLibraryDouble::playlistEntry(const Track& t) const
{
    // Starts from the player double's plain track and overwrites what the catalogue knows. The
    // artwork key is removed for an album without artwork, so that none stays behind from that
    // plain entry.
    Dict entry = PlayerDouble::track(t.id, t.title);
    entry.insert(QStringLiteral("artist"), artistOfTrack(t));
    if (const LibraryDouble::Album* a = findAlbum(t.albumId)) {
        entry.insert(QStringLiteral("album"), a->title);
        entry.insert(QStringLiteral("album_id"), QString::number(a->id));
        if (!a->artwork.isEmpty())
            entry.insert(QStringLiteral("artwork_track_id"), a->artwork);
        else
            entry.remove(QStringLiteral("artwork_track_id"));
    }
    entry.insert(QStringLiteral("duration"), t.duration);
    return entry;
}

// Makes the player hold what a play command asked for. It works out the tracks and the mode first
// and touches the player only at the end, so an unrelated command, an unknown player or a missing
// mode changes nothing.
void BrowseLibraryDouble::played(const QString& playerID, const List& words)
{
    if (!isEnabled())
        return;
    const QString command = words.at(0).toString();
    const QString second = words.at(1).toString();
    std::vector<Track> tracks;
    QString mode;
    if (command == QLatin1String("playlistcontrol")) {
        QHash<QString, QString> params = paramsOf(words, 1);
        // The mode is taken out of the parameters, so what is left are the filters for
        // trackRows().
        mode = params.take(QStringLiteral("cmd"));
        if (params.contains(QStringLiteral("playlist_id"))) {
            for (const int id : playlists_.value(params.value(QStringLiteral("playlist_id")).toInt()).trackIds) {
                if (const std::optional<Track> t = track(id))
                    tracks.push_back(*t);
            }
        } else if (params.contains(QStringLiteral("album_id")) || params.contains(QStringLiteral("artist_id")) || params.contains(QStringLiteral("genre_id")) ||
                   params.contains(QStringLiteral("year")) || params.contains(QStringLiteral("track_id"))) {
            // Replaces any sort in the command, so that several albums play one after the other,
            // each in track order, and not by track title.
            params.insert(QStringLiteral("sort"), QStringLiteral("albumtrack"));
            tracks = trackRows(params);
        }
    } else if (command == QLatin1String("playlist") && second.endsWith(QLatin1String("tracks"))) {
        // "loadtracks" and the like, with a search such as "album.titlesearch=...".
        mode = second.chopped(6);
        // The mode is what stands before "tracks": "inserttracks" gives insert and "addtracks"
        // add, while other words such as "playtracks" count as load.
        mode = mode == QLatin1String("insert") ? mode : mode == QLatin1String("add") ? mode : QStringLiteral("load");
        const QString search = words.at(2).toString();
        // "album.titlesearch=velvet" splits at 17 into the field "album.titlesearch" and the term
        // "velvet". The start of the field picks the text to search, with the track title as the
        // fallback. Without "=", or with nothing before it, no track matches.
        const qsizetype eq = search.indexOf(u'=');
        const QString field = search.left(eq), term = search.mid(eq + 1);
        for (const LibraryDouble::Album* a : albumRows({})) {
            for (const Track& t : tracksOfAlbum(a->id)) {
                const QString text = field.startsWith(QLatin1String("album")) ? a->title
                                     : field.startsWith(QLatin1String("contributor")) ? artistOfTrack(t)
                                     : field.startsWith(QLatin1String("genre")) ? genreName(a->genreId)
                                                                                : t.title;
                if (eq > 0 && text.contains(term, Qt::CaseInsensitive))
                    tracks.push_back(t);
            }
        }
    } else {
        return;
    }
    PlayerDouble::Player* p = players_.player(playerID);
    if (!p || mode.isEmpty())
        return;
    List entries;
    for (const Track& t : tracks)
        entries.append(playlistEntry(t));
    if (mode == QLatin1String("load")) {
        // A load replaces the playlist and starts at its first track, so index and time have to go
        // back to 0 along with it; the old index could lie past the new end.
        p->playlist = entries;
        p->index = 0;
        p->time = 0;
        p->mode = QStringLiteral("play");
    } else {
        // Insert goes right after the current track, held to the list's size so that an empty
        // playlist gives 0; other modes append. The position moves on with each entry to keep
        // their order: with index 2 in a list of 5, two entries land at 3 and 4. The current track
        // and play mode stay as they were.
        int at = mode == QLatin1String("insert") ? std::min(p->index + 1, p->playlist.size()) : p->playlist.size();
        for (const Value& e : entries)
            p->playlist.insert(at++, e);
    }
}
