/*
 * Makes up a music library from a seed and answers album, artist, genre and title queries on it,
 * along with its cover images. The constructor hooks answer() into the Cometd and JSON-RPC doubles
 * and cover() into the artwork double. generate() or addAlbum() fills the vectors and sets
 * generated_, without which respond() returns null. respond() parses the words, has one of four
 * item builders make the page and its total, and wraps both in a reply. Album orders, album
 * positions and the full artist list are cached on first use, so a change to albums or artists has
 * to end in changed().
 */
#include "LibraryDouble.h"

#include <QColor>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <random>

namespace {
const QString kAlbums = QStringLiteral("albums");
const QString kArtists = QStringLiteral("artists");
const QString kGenres = QStringLiteral("genres");
const QString kTitles = QStringLiteral("titles");

// Words the generated names are made of: articles, accents, digits and lower case included.
const char* const kAdjectives[] = {"Blue",     "Silent", "Electric", "Golden", "Hidden", "Broken", "Wild",  "Velvet", "Crystal",
                                   "Northern", "Early",  "Last",     "Quiet",  "Burning", "Paper", "Little", "Heavy", "Ünder",
                                   "Émigré",   "Ärger",  "Öresund",  "Zen",    "Young",   "X-Ray", "Yellow", "Iron",  "Lunar"};
const char* const kNouns[] = {"Harbour", "Machines", "Garden",  "Rivers", "Echoes", "Lanterns", "Tides",  "Engines", "Letters",
                              "Mirrors", "Signals",  "Circles", "Dreams", "Waves",  "Kingdom",  "Houses", "Voices",  "Nights",
                              "Roads",   "Stones",   "Sparks",  "Hymns",  "Skies",  "Fields",   "Bells",  "Islands", "Owls"};
const char* const kFirst[] = {"Ada",   "Björn", "Chloé", "Dmitri", "Elena", "Farid", "Greta", "Hiro", "Inès", "Jonas", "Kemal",
                              "Lúcia", "Mika",  "Nadia", "Oskar",  "Priya", "Quinn", "Rosa",  "Sven", "Tomás", "Uma",  "Viktor"};
const char* const kLast[] = {"Quartz", "Sågtand", "Nyquist", "Fourier", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Álvarez", "Novak",
                             "Weber",  "Zhou",    "Kowalski", "Hansen", "Costa",  "Ivanova",   "Rossi",  "Meyer",  "Dubois",  "Yilmaz"};
const char* const kGenreNames[] = {"Rock", "Jazz", "Classical", "Électronique", "Pop",  "Hip-Hop",
                                   "Folk", "Blues", "Ambient",  "Metal",        "Soul", "Country"};

// N is deduced from the array, and the distribution includes both ends, hence N - 1: an array of
// 27 words gives indexes 0 to 26.
template <size_t N>
QString pick(std::mt19937& rng, const char* const (&words)[N])
{
    return QString::fromUtf8(words[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

QString baseLetter(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Decomposing splits an accented letter into base and mark, and only the base is kept: "ärger"
    // gives "A". Upper case is restored because sort keys arrive case-folded.
    const QString d = QString(text.front()).normalized(QString::NormalizationForm_D);
    return QString(d.front().toUpper());
}

// "tags:ljy" and the like, "key:value" words after start and count.
QString param(const QStringList& params, const QString& key)
{
    // The colon belongs to the prefix, so the key "artist" does not match "artist_id:5". The first
    // match wins. A missing key and an empty value both come back as empty text, which the item
    // builders take as no filter.
    const QString prefix = key + u':';
    for (const QString& p : params) {
        if (p.startsWith(prefix))
            return p.mid(prefix.size());
    }
    return QString();
}

List page(const List& all, int start, int count)
{
    List out;
    // Added in 64 bits so that a huge count cannot overflow; a negative count selects nothing.
    // With 10 items, start 8 and count 5, the end is min(13, 10) = 10 and items 8 and 9 come back.
    const int end = std::min<int64_t>(int64_t(start) + std::max(count, 0), all.size());
    for (int i = std::max(start, 0); i < end; ++i)
        out.append(all.at(i));
    return out;
}
}

LibraryDouble::LibraryDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, ArtworkDouble& artwork, QObject* parent) : QObject(parent)
{
    // The callbacks hold this, so the double has to outlive the calls that cometd, jsonrpc and
    // artwork can still make. The player ID is dropped: the library is the same for all players.
    cometd.addResponder([this](const QString&, const List& words) { return answer(words); });
    jsonrpc.addResponder([this](const QString&, const List& words) { return answer(words); });
    artwork.addGenerator([this](const QString& id, const QString& name) { return cover(id, name); });
}

QString LibraryDouble::sortTitle(const QString& title)
{
    // The article goes only when something follows it: "The Blue Garden" sorts as "blue garden",
    // while a bare "The " stays. The match is case-sensitive, as folding comes afterwards.
    const QString t = title.startsWith(QLatin1String("The ")) && title.size() > 4 ? title.mid(4) : title;
    return t.toCaseFolded();
}

void LibraryDouble::generate(int albumCount, quint32 seed)
{
    // All choices are drawn from this one generator, so the same count and seed repeat the library
    // in the same build. Adding, removing or moving a draw changes what is generated after it.
    std::mt19937 rng(seed);
    generated_ = true;
    changed();
    albums_.clear();
    artists_.clear();
    genres_.clear();
    tracks_.clear();
    artworkIds_.clear();
    nextAlbumId_ = nextArtistId_ = nextTrackId_ = 1;
    artistNames_.clear();
    changed();
    // Genre ids run from 1 without gaps; the album loop relies on that when it draws an id between
    // 1 and the number of genres.
    for (const char* name : kGenreNames)
        genres_.push_back({int(genres_.size()) + 1, QString::fromUtf8(name)});
    // At least one artist, even for a count of zero or less, so the range 0 to size - 1 drawn from
    // below cannot wrap. 30 albums get 30 / 3 + 1 = 11 artists.
    const int artistCount = std::max(1, albumCount / 3 + 1);
    QSet<QString> names;
    for (int i = 0; i < artistCount; ++i) {
        QString name;
        // Ten equally likely kinds: 0 and 1 give a name with an article, 2 one starting with a
        // number, 3 a lower-case one, and the other six a plain first and last name.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 2)
            name = QStringLiteral("The ") + pick(rng, kAdjectives) + u' ' + pick(rng, kNouns);
        else if (kind == 2)
            name = QString::number(std::uniform_int_distribution<int>(2, 99)(rng)) + u' ' + pick(rng, kNouns);
        else if (kind == 3)
            name = pick(rng, kFirst).toLower() + u' ' + pick(rng, kLast).toLower();
        else
            name = pick(rng, kFirst) + u' ' + pick(rng, kLast);
        // Names are unique, as the server's contributors are.
        QString unique = name;
        // A second "Rosa Meyer" becomes "Rosa Meyer 2", a third "Rosa Meyer 3". addAlbum() finds
        // artists by name and relies on this to hit the right one.
        for (int n = 2; names.contains(unique); ++n)
            unique = name + QStringLiteral(" %1").arg(n);
        names.insert(unique);
        addArtist(unique);
    }
    for (int i = 0; i < albumCount; ++i) {
        Album a;
        a.id = nextAlbumId_++;
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        a.title = pick(rng, kAdjectives) + u' ' + pick(rng, kNouns);
        if (kind == 0)
            a.title = QStringLiteral("The ") + a.title;
        else if (kind == 1)
            a.title += QStringLiteral(" Vol. %1").arg(std::uniform_int_distribution<int>(1, 12)(rng));
        else if (kind == 2)
            a.title = a.title.toLower();
        a.artistId = artists_[std::uniform_int_distribution<size_t>(0, artists_.size() - 1)(rng)].id;
        a.genreId = std::uniform_int_distribution<int>(1, int(genres_.size()))(rng);
        a.year = std::uniform_int_distribution<int>(1955, 2023)(rng);
        a.compilation = std::uniform_int_distribution<int>(0, 19)(rng) == 0;
        // About four albums in five get artwork, a 32-bit number as eight hex digits padded with
        // zeros. The others keep an empty text, and the item builders then leave the artwork key
        // out.
        if (std::uniform_int_distribution<int>(0, 9)(rng) < 8)
            a.artwork = QStringLiteral("%1").arg(quint32(rng()), 8, 16, QLatin1Char('0'));
        if (!a.artwork.isEmpty())
            artworkIds_.insert(a.artwork);
        albums_.push_back(a);
        // Two tracks per album with durations from 120 to 419, as the remainder is 0 to 299.
        for (int t = 1; t <= 2; ++t)
            tracks_.push_back({nextTrackId_++, pick(rng, kAdjectives) + u' ' + pick(rng, kNouns), a.id, t, 120 + int(rng() % 300)});
    }
    changed();
}

const LibraryDouble::Album* LibraryDouble::album(int id) const
{
    // The index from id to position is rebuilt on the first lookup after changed() emptied it. The
    // pointer returned goes into albums_, so it holds only until that vector changes.
    if (albumPositions_.isEmpty()) {
        for (size_t i = 0; i < albums_.size(); ++i)
            albumPositions_.insert(albums_[i].id, i);
    }
    const auto it = albumPositions_.constFind(id);
    return it == albumPositions_.constEnd() ? nullptr : &albums_[*it];
}

int LibraryDouble::addArtist(const QString& name)
{
    // Does not look for an existing name; addAlbum() does so before calling, and generate() makes
    // its names unique. artistNames_ gets the name too, because artistName() reads it from there.
    artists_.push_back({nextArtistId_++, name});
    artistNames_.insert(artists_.back().id, name);
    changed();
    return artists_.back().id;
}

int LibraryDouble::addAlbum(const QString& title, const QString& artist, bool withCover)
{
    // Lets respond() answer for a library built from single albums, without generate().
    generated_ = true;
    const auto found = std::find_if(artists_.begin(), artists_.end(), [&](const Artist& a) { return a.name == artist; });
    Album a;
    a.id = nextAlbumId_++;
    a.title = title;
    a.artistId = found != artists_.end() ? found->id : addArtist(artist);
    // With no genres the id is 0, and genreName() then gives an empty text.
    a.genreId = genres_.empty() ? 0 : genres_.front().id;
    a.year = 2024;
    if (withCover) {
        a.artwork = QStringLiteral("a%1").arg(a.id, 7, 10, QLatin1Char('0'));
        artworkIds_.insert(a.artwork);
    }
    albums_.push_back(a);
    tracks_.push_back({nextTrackId_++, title + QStringLiteral(" (title track)"), a.id, 1, 200});
    changed();
    return a.id;
}

void LibraryDouble::removeAlbum(int id)
{
    // The artist stays in artists_, but artistItems() lists only artists with an album, so
    // removing the last one hides the name. The artwork id stays known, and cover() still answers
    // for it.
    std::erase_if(albums_, [id](const Album& a) { return a.id == id; });
    std::erase_if(tracks_, [id](const Track& t) { return t.albumId == id; });
    changed();
}

void LibraryDouble::changed()
{
    // Orders and positions are indexes into albums_; kept after a removal, they would name the
    // wrong album or run past the end. The artist list depends on which artists have albums.
    albumOrders_.clear();
    artistPage_.reset();
    albumPositions_.clear();
}

const std::vector<int>& LibraryDouble::albumOrder(const QString& sort) const
{
    // Orders are kept per sort text. The reference returned points into albumOrders_, so finish
    // with it before asking for another order or changing the library.
    const auto found = albumOrders_.constFind(sort);
    if (found != albumOrders_.constEnd())
        return *found;
    std::vector<int> order(albums_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Sort keys are made once per album; making them inside the comparison would fold the same
    // texts many times over.
    std::vector<QString> titles, artists;
    for (const Album& a : albums_) {
        titles.push_back(sortTitle(a.title));
        artists.push_back(sortTitle(artistName(a.artistId)));
    }
    if (sort == QLatin1String("new")) {
        // Ids are handed out in rising order, so the highest is the newest. They are unique, which
        // leaves no ties for a stable sort to keep.
        std::sort(order.begin(), order.end(), [&](int x, int y) { return albums_[size_t(x)].id > albums_[size_t(y)].id; });
    } else if (sort == QLatin1String("artflow")) {
        // By artist, then year, then title; albums equal in all three keep their order in albums_.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return std::tie(artists[size_t(x)], albums_[size_t(x)].year, titles[size_t(x)]) <
                   std::tie(artists[size_t(y)], albums_[size_t(y)].year, titles[size_t(y)]);
        });
    } else {
        // Any other sort text, an empty one included, orders by title. Texts compare by character
        // code, so a title starting with "ä" comes after one starting with "z", though its textkey
        // is A.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return titles[size_t(x)] < titles[size_t(y)]; });
    }
    return *albumOrders_.insert(sort, std::move(order));
}

QString LibraryDouble::artistName(int id) const { return artistNames_.value(id); }

QString LibraryDouble::genreName(int id) const
{
    const auto it = std::find_if(genres_.begin(), genres_.end(), [id](const Genre& g) { return g.id == id; });
    return it == genres_.end() ? QString() : it->name;
}

// The item ids of all four lists pass through here, so idsAsText_ switches their type together;
// album_id in titleItems() is text either way.
Value LibraryDouble::id(int id) const { return idsAsText_ ? Value(QString::number(id)) : Value(id); }

QList<LibraryDouble::Query> LibraryDouble::queries(const QString& command) const
{
    QList<Query> out;
    for (const Query& q : queries_) {
        if (q.command == command)
            out.append(q);
    }
    return out;
}

// --- Answers ----------------------------------------------------------------------------------------

Value LibraryDouble::respond(const List& words, bool asServer)
{
    // Null marks a query the library does not answer: nothing generated or added yet, or no start
    // and count given.
    if (!generated_ || words.isNull() || words.size() < 3)
        return Value();
    const QString command = words.at(0).toString();
    if (command != kAlbums && command != kArtists && command != kGenres && command != kTitles)
        return Value();
    // Start and count come as numbers or texts ("0"), as the clients send them.
    const int start = int(words.at(1).toInt());
    const int count = int(words.at(2).toInt());
    QStringList params;
    for (int i = 3; i < words.size(); ++i)
        params.append(words.at(i).toString());
    // Only a query asked as the server is recorded and meets the scripted faults. The hook runs
    // before the items are built, so an album it adds or removes already shows in this reply.
    if (asServer) {
        queries_.append({command, start, count, params});
        if (beforeAnswer_)
            beforeAnswer_(command, start);
    }

    int total = 0;
    List items;
    QString loop;
    if (command == kAlbums) {
        items = albumItems(params, start, count, total);
        loop = QStringLiteral("albums_loop");
    } else if (command == kArtists) {
        items = artistItems(params, start, count, total);
        loop = QStringLiteral("artists_loop");
    } else if (command == kGenres) {
        items = genreItems(start, count, total);
        loop = QStringLiteral("genres_loop");
    } else {
        items = titleItems(params, start, count, total);
        loop = QStringLiteral("titles_loop");
    }
    Dict data;
    // Keyed by command and start, so a single page can lose its loop: "albums@100" hits only the
    // albums page starting at 100. The count is still sent. An empty page has no loop key either.
    const bool dropLoop = asServer && droppedLoops_.contains(command + u'@' + QString::number(start));
    if (!items.isEmpty() && !dropLoop)
        data.insert(loop, items);
    const Value scripted = asServer ? counts_.value(command) : Value();
    data.insert(QStringLiteral("count"), scripted.isNull() ? Value(total) : scripted);
    return data;
}

List LibraryDouble::albumItems(const QStringList& params, int start, int count, int& total) const
{
    const QString artist = param(params, QStringLiteral("artist_id"));
    const QString genre = param(params, QStringLiteral("genre_id"));
    const QString sort = param(params, QStringLiteral("sort"));
    const QString tags = param(params, QStringLiteral("tags"));
    std::vector<const Album*> rows;
    // The filters run over the whole order, because total is the number of matches and not the
    // size of the page. Ids are compared as text, the form the params have.
    for (const int i : albumOrder(sort)) {
        const Album& a = albums_[size_t(i)];
        if (!artist.isEmpty() && QString::number(a.artistId) != artist)
            continue;
        if (!genre.isEmpty() && QString::number(a.genreId) != genre)
            continue;
        rows.push_back(&a);
    }
    total = int(rows.size());
    List out;
    // Only the rows of the page become items: of 250 matches, start 200 and count 100 build rows
    // 200 to 249. A negative start counts as 0.
    const int end = std::min<int64_t>(int64_t(std::max(start, 0)) + std::max(count, 0), total);
    for (int i = std::max(start, 0); i < end; ++i) {
        const Album& a = *rows[size_t(i)];
        // The keys the captured server sends for "tags:ljywags", with its value types.
        Dict item;
        if (tags.contains(u'w'))
            item.insert(QStringLiteral("compilation"), a.compilation ? 1 : 0);
        item.insert(QStringLiteral("id"), id(a.id));
        // Taken from the sort title, so "The Blue Garden" is filed under B, where it is sorted.
        if (tags.contains(u's'))
            item.insert(QStringLiteral("textkey"), baseLetter(sortTitle(a.title)));
        if (tags.contains(u'l'))
            item.insert(QStringLiteral("album"), a.title);
        if (tags.contains(u'a'))
            item.insert(QStringLiteral("artist"), artistName(a.artistId));
        if (tags.contains(u'y'))
            item.insert(QStringLiteral("year"), a.year);
        if (tags.contains(u'j') && !a.artwork.isEmpty())
            item.insert(QStringLiteral("artwork_track_id"), a.artwork);
        if (tags.contains(u'g'))
            item.insert(QStringLiteral("genre"), genreName(a.genreId));
        out.append(item);
    }
    return out;
}

List LibraryDouble::artistItems(const QStringList& params, int start, int count, int& total) const
{
    const QString genre = param(params, QStringLiteral("genre_id"));
    // Only the list without a genre is cached, so paging through it sorts once; a genre's list is
    // built anew for each query and returned before the cache is set.
    if (!genre.isEmpty() || !artistPage_) {
        // The artists that have an album (of that genre), by name as the server sorts them.
        QSet<int> withAlbums;
        for (const Album& al : albums_) {
            if (genre.isEmpty() || QString::number(al.genreId) == genre)
                withAlbums.insert(al.artistId);
        }
        std::vector<std::pair<QString, const Artist*>> rows;
        for (const Artist& a : artists_) {
            if (withAlbums.contains(a.id))
                rows.emplace_back(sortTitle(a.name), &a);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        List all;
        for (const auto& [key, a] : rows)
            all.append(Dict{{QStringLiteral("textkey"), baseLetter(key)}, {QStringLiteral("id"), id(a->id)}, {QStringLiteral("artist"), a->name}});
        if (!genre.isEmpty()) {
            total = all.size();
            return page(all, start, count);
        }
        // Stored whole, so that later pages are cut from the same list, with the ids typed as id()
        // gives them now.
        artistPage_ = all;
    }
    total = artistPage_->size();
    return page(*artistPage_, start, count);
}

List LibraryDouble::genreItems(int start, int count, int& total) const
{
    List all;
    std::vector<const Genre*> rows;
    for (const Genre& g : genres_)
        rows.push_back(&g);
    // The same code order as for albums: "Électronique" comes last, after "Soul", with the textkey
    // E.
    std::stable_sort(rows.begin(), rows.end(), [](const Genre* x, const Genre* y) { return sortTitle(x->name) < sortTitle(y->name); });
    for (const Genre* g : rows)
        all.append(Dict{{QStringLiteral("textkey"), baseLetter(g->name)}, {QStringLiteral("genre"), g->name}, {QStringLiteral("id"), id(g->id)}});
    total = all.size();
    return page(all, start, count);
}

List LibraryDouble::titleItems(const QStringList& params, int start, int count, int& total) const
{
    const QString albumId = param(params, QStringLiteral("album_id"));
    total = 0;
    List all;
    // Tracks come in the order they were added; no sort param is read here.
    for (const Track& t : tracks_) {
        if (!albumId.isEmpty() && QString::number(t.albumId) != albumId)
            continue;
        // Without an album filter, items are built only up to the end of the page. For 200 tracks,
        // start 10 and count 20, 30 are built and 170 counted, which gives a total of 200, and
        // page() cuts out 10 to 29.
        if (albumId.isEmpty() && all.size() >= int64_t(std::max(start, 0)) + std::max(count, 0)) {
            ++total;  // past the page: counted, not built
            continue;
        }
        const Album* a = album(t.albumId);
        // The captured server's types: ids as numbers, most other fields as texts.
        Dict item{{QStringLiteral("id"), id(t.id)}, {QStringLiteral("title"), t.title}};
        if (a) {
            item.insert(QStringLiteral("artist"), artistName(a->artistId));
            item.insert(QStringLiteral("album_id"), QString::number(a->id));
            item.insert(QStringLiteral("album"), a->title);
            if (!a->artwork.isEmpty()) {
                item.insert(QStringLiteral("coverart"), QStringLiteral("1"));
                item.insert(QStringLiteral("artwork_track_id"), a->artwork);
            }
            item.insert(QStringLiteral("year"), QString::number(a->year));
        }
        item.insert(QStringLiteral("duration"), t.duration);
        item.insert(QStringLiteral("tracknum"), QString::number(t.tracknum));
        all.append(item);
    }
    total += all.size();
    return page(all, start, count);
}

// --- Covers ---------------------------------------------------------------------------------------

std::optional<QPair<QByteArray, QByteArray>> LibraryDouble::cover(const QString& artworkId, const QString& name)
{
    if (!artworkIds_.contains(artworkId))
        return std::nullopt;
    // Counted before the faults are looked at, so a broken cover counts as served too.
    ++coversServed_;
    switch (coverFaults_.value(artworkId, CoverFault::None)) {
    case CoverFault::NotAnImage:
        // The first bytes are a JPEG signature, so a check of the content type or signature passes
        // and only decoding fails.
        return QPair<QByteArray, QByteArray>{QByteArrayLiteral("\xff\xd8\xff\xe0 this is not really a picture"), "image/jpeg"};
    case CoverFault::Html:
        return QPair<QByteArray, QByteArray>{QByteArrayLiteral("<html><body>404 Not Found</body></html>"), "text/html"};
    case CoverFault::Empty:
        return QPair<QByteArray, QByteArray>{QByteArray(), "image/jpeg"};
    case CoverFault::Huge:
        // 36 million pixels, well past the 2000 a side that sizes read from the name are held to.
        return QPair<QByteArray, QByteArray>{ArtworkDouble::png(QSize(6000, 6000), QColor(20, 20, 20)), "image/png"};
    case CoverFault::None:
        break;
    }
    // Anchored only at the start, so whatever follows the size is ignored: "cover_300x200_o" gives
    // 300 by 200. A side of 0 becomes 1, and a name without a size gives 100 by 100.
    static const QRegularExpression sized(QStringLiteral("^cover_(\\d+)x(\\d+)"));
    const QRegularExpressionMatch m = sized.match(name);
    QSize size(100, 100);
    if (m.hasMatch())
        size = QSize(std::clamp(m.captured(1).toInt(), 1, 2000), std::clamp(m.captured(2).toInt(), 1, 2000));
    // The lowest 24 bits of the hash make the colour, so an artwork id keeps its colour at each
    // size. A hash ending in 123456 (hex) gives red 56, green 34 and blue 12.
    const uint hash = qHash(artworkId);
    return QPair<QByteArray, QByteArray>{ArtworkDouble::png(size, QColor(int(hash & 0xff), int((hash >> 8) & 0xff), int((hash >> 16) & 0xff))),
                                         "image/png"};
}
