/*
 * Serves a made-up folder tree to "musicfolder" queries and puts its tracks into players'
 * playlists. Entries sit in one flat table, each naming its parent, and entries() builds a
 * folder's sorted listing from them and from links. respond() cuts pages from that listing for
 * both transports, while played() listens for commands applied by the player double and resolves
 * ids through tracksOf(). Folders, tracks and playlist files draw ids from the same counter, so an
 * id identifies one entry whatever its type.
 */
#include "MusicFolderDouble.h"

#include "CommandWords.h"

#include <algorithm>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// "03 Song Title.flac" as the title the server reads from the tags: "Song Title".
QString titleOf(const QString& filename)
{
    // Drops only the last extension: "01 I. Allegro.mp3" becomes "01 I. Allegro", then "I.
    // Allegro". A name without a dot leaves nothing here, so the whole filename is returned at the
    // end.
    QString t = filename.section(u'.', 0, -2);
    const qsizetype space = t.indexOf(u' ');
    // The first word is cut only if it is a number above zero, so "recording" stays as it is.
    if (space > 0 && t.left(space).toInt() > 0)
        t = t.mid(space + 1);
    return t.isEmpty() ? filename : t;
}
}

MusicFolderDouble::MusicFolderDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, PlayerDouble& players, QObject* parent)
    : QObject(parent), players_(players)
{
    cometd.addResponder([this](const QString&, const List& words) { return respond(words); });
    jsonrpc.addResponder([this](const QString&, const List& words) { return respond(words); });
    connect(&players_, &PlayerDouble::commandApplied, this, &MusicFolderDouble::played);
    addCatalogue();
}

int MusicFolderDouble::addFolder(int parent, const QString& name)
{
    const int id = nextId_++;
    entries_.insert(id, Entry{id, parent, name, S("folder"), {}});
    return id;
}

int MusicFolderDouble::addTrack(int parent, const QString& filename)
{
    const int id = nextId_++;
    entries_.insert(id, Entry{id, parent, filename, S("track"), {}});
    return id;
}

int MusicFolderDouble::addPlaylistFile(int parent, const QString& filename, const QList<int>& tracks)
{
    const int id = nextId_++;
    entries_.insert(id, Entry{id, parent, filename, S("playlist"), tracks});
    return id;
}

// The entry keeps its own parent and is listed in this folder as well.
void MusicFolderDouble::addLink(int parent, int id) { links_[parent].append(id); }

void MusicFolderDouble::remove(int id)
{
    // entries() returns copies, so the recursion can take entries out of the table while this loop
    // runs.
    for (const Entry& e : entries(id))
        remove(e.id);
    entries_.remove(id);
}

// The pointer leads into the table; do not keep it across adding or removing entries. Null for an
// unknown id.
const MusicFolderDouble::Entry* MusicFolderDouble::entry(int id) const
{
    const auto it = entries_.constFind(id);
    return it == entries_.constEnd() ? nullptr : &*it;
}

std::vector<MusicFolderDouble::Entry> MusicFolderDouble::entries(int folder) const
{
    std::vector<Entry> out;
    for (const Entry& e : entries_) {
        if (e.parent == folder)
            out.push_back(e);
    }
    for (const int id : links_.value(folder)) {
        // Ids of removed entries may remain in links_; they are skipped here.
        if (const Entry* e = entry(id))
            out.push_back(*e);
    }
    // Folders and playlist files come before tracks, and within each group names are compared
    // without regard to case.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        const bool at = a.type == QLatin1String("track"), bt = b.type == QLatin1String("track");
        if (at != bt)
            return bt;
        return a.filename.compare(b.filename, Qt::CaseInsensitive) < 0;
    });
    return out;
}

int MusicFolderDouble::idOf(int folder, const QString& filename) const
{
    for (const Entry& e : entries(folder)) {
        if (e.filename == filename)
            return e.id;
    }
    // 0 means that no direct child has exactly this name; subfolders are not searched.
    return 0;
}

// Collects tracks in listing order, so a subfolder's tracks precede the folder's own: "01
// Opening.flac" in "Live" comes before "01 Sawtooth.flac" beside it. A playlist file gives its
// stored ids as they are.
QList<int> MusicFolderDouble::tracksOf(int id, int depth) const
{
    const Entry* e = entry(id);
    // Links can make a folder contain itself; the depth limit ends such a loop.
    if (!e || depth > 16)
        return {};
    if (e->type == QLatin1String("track"))
        return {id};
    if (e->type == QLatin1String("playlist"))
        return e->tracks;
    QList<int> out;
    for (const Entry& child : entries(id))
        out += tracksOf(child.id, depth + 1);
    return out;
}

// A null count restores the true one.
void MusicFolderDouble::setCount(int folder, const Value& count)
{
    if (count.isNull())
        counts_.remove(folder);
    else
        counts_.insert(folder, count);
}

// An id without an entry, such as a removed track still listed in a playlist file, gets the id
// itself as its title.
Dict MusicFolderDouble::track(int id) const
{
    const Entry* e = entry(id);
    return PlayerDouble::track(id, e ? titleOf(e->filename) : QString::number(id));
}

Value MusicFolderDouble::respond(const List& words)
{
    if (words.at(0).toString() != QLatin1String("musicfolder"))
        return Value();
    queries_.append(words);
    const int start = std::max(0, int(words.at(1).toInt()));
    const int count = std::max(0, int(words.at(2).toInt()));
    const QHash<QString, QString> params = CommandWords::paramsOf(words, 3);
    const bool textkeys = params.value(S("tags")).contains(u's');
    // Stays true when there is no folder_id, which means the top folder; a folder_id that is not a
    // number turns it false and gives an empty listing.
    bool numeric = true;
    const int folder = params.contains(S("folder_id")) ? params.value(S("folder_id")).toInt(&numeric) : kTop;
    // The id of a track or playlist file counts as unknown too, and is answered with count 0
    // rather than refused.
    const bool known = numeric && (folder == kTop || (entry(folder) && entry(folder)->type == QLatin1String("folder")));
    const std::vector<Entry> all = known ? entries(folder) : std::vector<Entry>();
    List page;
    for (int i = start; i < int(all.size()) && i < start + count; ++i) {
        const Entry& e = all[size_t(i)];
        Dict d{{"id", e.id}, {"filename", e.filename}, {"type", e.type}};
        if (textkeys)
            d.insert(S("textkey"), e.filename.left(1).toUpper());
        page.append(d);
    }
    // The count covers the whole folder, and the loop is left out for an empty page: start 60 in
    // the folder of 60 tones gives only count 60.
    Dict reply{{"count", counts_.contains(folder) ? counts_.value(folder) : Value(int(all.size()))}};
    if (!page.isEmpty())
        reply.insert(S("folder_loop"), page);
    return reply;
}

void MusicFolderDouble::played(const QString& playerID, const List& words)
{
    if (words.at(0).toString() != QLatin1String("playlistcontrol"))
        return;
    QHash<QString, QString> params = CommandWords::paramsOf(words, 1);
    const QString mode = params.take(S("cmd"));
    QList<int> ids;
    // Each key found replaces the earlier result, so track_id wins over playlist_id, and that over
    // folder_id.
    for (const char* key : {"folder_id", "playlist_id", "track_id"}) {
        if (params.contains(S(key)))
            ids = tracksOf(params.value(S(key)).toInt());
    }
    PlayerDouble::Player* p = players_.player(playerID);
    // An id that yields no tracks leaves the playlist untouched, even for "load".
    if (!p || ids.isEmpty())
        return;
    List tracks;
    for (const int id : ids)
        tracks.append(track(id));
    if (mode == QLatin1String("load")) {
        p->playlist = tracks;
        p->index = 0;
        p->time = 0;
        p->mode = S("play");
    } else {
        // "insert" goes right after the current track, and any other mode appends. The minimum
        // covers an empty playlist: index 0 would give position 1, but the size is 0. Advancing
        // `at` keeps the tracks in order.
        int at = mode == QLatin1String("insert") ? std::min(p->index + 1, p->playlist.size()) : p->playlist.size();
        for (const Value& t : tracks)
            p->playlist.insert(at++, t);
    }
}

void MusicFolderDouble::addCatalogue()
{
    const int ada = addFolder(kTop, S("Ada Quartz"));
    const int blue = addFolder(ada, S("Blue Hours (2001)"));
    // Gathers ten tracks from three folders, leaving out "01 Opening.flac"; "Evening.m3u" takes
    // the first three of them.
    QList<int> mix;
    for (const char* t : {"01 Slow Light.mp3", "02 Glass Harbour.mp3", "03 Paper Moon.mp3", "04 Late Tram.mp3"})
        mix.append(addTrack(blue, S(t)));
    const int bjorn = addFolder(kTop, S("Björn Sågtand"));
    const int live = addFolder(bjorn, S("Live"));
    addTrack(live, S("01 Opening.flac"));
    mix.append(addTrack(bjorn, S("01 Sawtooth.flac")));
    mix.append(addTrack(bjorn, S("02 Square.flac")));
    const int orchestra = addFolder(kTop, S("Orchestra Nominal"));
    const int symphony = addFolder(orchestra, S("Symphony in A 440 (1998)"));
    for (const char* t : {"01 I. Allegro.mp3", "02 II. Andante.mp3", "03 III. Scherzo.mp3", "04 IV. Finale.mp3"})
        mix.append(addTrack(symphony, S(t)));
    const int playlists = addFolder(kTop, S("Playlists"));
    addPlaylistFile(playlists, S("Test Mix.m3u"), mix);
    addPlaylistFile(playlists, S("Evening.m3u"), mix.mid(0, 3));
    const int sine = addFolder(kTop, S("The Sine Waves"));
    // Names run from "01 Tone 110 Hz.ogg" to "60 Tone 700 Hz.ogg". The zero padding makes the
    // order by name equal the order by number; without it "10" would sort before "2".
    for (int i = 1; i <= 60; ++i)
        addTrack(sine, S("%1 Tone %2 Hz.ogg").arg(i, 2, 10, QChar(u'0')).arg(100 + i * 10));
    const int untagged = addFolder(kTop, S("Untagged"));
    addTrack(untagged, S("recording.wav"));
}
