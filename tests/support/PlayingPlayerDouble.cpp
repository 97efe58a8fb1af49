/*
 * Hooks into the player double through two callbacks: one sees a player's commands before the
 * double applies them, the other completes each status. Elapsed time is never ticked: a base time
 * in the player and the clock reading of its last change in playingSince_ give it on demand.
 * Commands move both together, and the status callback reads them. Saved playlists form a list
 * whose positions make the ids, shared by the commands and the public methods.
 */
#include "PlayingPlayerDouble.h"

#include "Scheduler.h"

#include <QTimer>

#include <algorithm>

namespace {
const QString kPlay = QStringLiteral("play");
}

PlayingPlayerDouble::PlayingPlayerDouble(PlayerDouble& players) : players_(players)
{
    // Both callbacks hold this object, so it must live as long as the player double can call them.
    players_.setExtensions([this](PlayerDouble::Player& p, const List& words) { return command(p, words); },
                           [this](const PlayerDouble::Player& p, const List& words, Dict& status) { complete(p, words, status); });
}

void PlayingPlayerDouble::addSavedPlaylist(const QString& name)
{
    // A name already saved keeps its place and id. One removed and saved again gets a new place at
    // the end: with two places in use it comes back as 1002.
    if (!saved_.contains(name))
        saved_.append(name);
}

bool PlayingPlayerDouble::removeSavedPlaylist(int id)
{
    const int at = id - 1000;
    if (at < 0 || at >= saved_.size() || saved_.at(at).isEmpty())
        return false;
    saved_[at].clear();  // the place stays, so the others keep their ids
    return true;
}

QStringList PlayingPlayerDouble::savedPlaylists() const
{
    QStringList names;
    for (const QString& name : saved_) {
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

int PlayingPlayerDouble::savedPlaylistId(const QString& name) const
{
    // Removed playlists leave empty names in the list, so an empty name is turned away before the
    // search could match one of those.
    const qsizetype at = name.isEmpty() ? -1 : saved_.indexOf(name);
    return at < 0 ? -1 : 1000 + int(at);
}

Value PlayingPlayerDouble::playlistsReply(const List& words) const
{
    const int start = int(words.at(1).toInt());
    const int count = int(words.at(2).toInt());
    QString search;
    for (const Value& w : words) {
        if (w.toString().startsWith(QLatin1String("search:")))
            search = w.toString().mid(7);
    }
    QStringList hits;
    for (const QString& name : savedPlaylists()) {
        if (search.isEmpty() || name.contains(search, Qt::CaseInsensitive))
            hits << name;
    }
    List loop;
    for (int i = start; i < hits.size() && i < start + count; ++i)
        loop.append(Dict{{"id", savedPlaylistId(hits.at(i))}, {"playlist", hits.at(i)}});
    // The count is that of all hits, not of the page: with 5 hits, start 4 and count 10 the reply
    // says 5 and lists one. A page past the end has no loop at all.
    Dict reply{{"count", hits.size()}};
    if (!loop.isEmpty())
        reply.insert(QStringLiteral("playlists_loop"), loop);
    return reply;
}

double PlayingPlayerDouble::elapsed(const PlayerDouble::Player& p) const
{
    // A player put into play mode without a command seen here has no clock reading, so its time
    // stands still.
    if (p.mode != kPlay || !playingSince_.contains(p.id))
        return p.time;
    return p.time + (Scheduler::instance().now() - playingSince_.value(p.id));
}

void PlayingPlayerDouble::pushLater(const QString& id)
{
    // The push runs from the event loop, after the command has returned its reply. It keeps the id
    // rather than a reference to the player.
    QTimer::singleShot(5, &players_, [this, id] { players_.pushStatus(id); });
}

// A null Value leaves the command to others; an empty Dict is already an answer.
Value PlayingPlayerDouble::command(PlayerDouble::Player& p, const List& words)
{
    const QString command = words.at(0).toString();
    const QString a1 = words.at(1).toString();
    // Transport changes: the time counted so far is kept, then counts on (or not).
    if (command == kPlay || command == QLatin1String("pause") || command == QLatin1String("stop") || command == QLatin1String("button")) {
        // Must run while p.mode is still the old one. Play at clock 100, pause at 107: the time
        // becomes 7; play again at 120 keeps 7 and counts from 120.
        p.time = elapsed(p);
        playingSince_.insert(p.id, Scheduler::instance().now());
        if (command == QLatin1String("stop") || command == QLatin1String("button"))
            p.time = 0;
        return Value();  // the player double applies the command
    }
    if (command == QLatin1String("time")) {
        p.time = std::max(0.0, words.at(1).toDouble());
        // Counting restarts at the seek, or the seconds played before it would be added to the new
        // position.
        playingSince_.insert(p.id, Scheduler::instance().now());
        pushLater(p.id);
        return Dict();
    }
    if (command == QLatin1String("playlist") && a1 == QLatin1String("shuffle")) {
        if (words.size() > 2)
            p.shuffle = int(words.at(2).toInt());
        pushLater(p.id);
        return Dict();
    }
    if (command == QLatin1String("playlist") && a1 == QLatin1String("name"))
        return names_.contains(p.id) ? Dict{{"_name", names_.value(p.id)}} : Dict();
    if (command == QLatin1String("playlist") && a1 == QLatin1String("save")) {
        addSavedPlaylist(words.at(2).toString());
        names_.insert(p.id, words.at(2).toString());
        return Dict{{"__playlist_id", savedPlaylistId(words.at(2).toString())}};
    }
    // "playlists tracks" and the like are the library's.
    if (command == QLatin1String("playlists") && (a1.isEmpty() || a1.at(0).isDigit()))
        return playlistsReply(words);
    return Value();
}

void PlayingPlayerDouble::complete(const PlayerDouble::Player& p, const List& words, Dict& s) const
{
    if (p.mode != QLatin1String("stop") && !p.playlist.isEmpty())
        s.insert(QStringLiteral("time"), elapsed(p));
    // A page of the playlist: "status" with a start (not "-") and a count.
    const Value start = words.at(1);
    // Other starts, such as "-", ask for no page and leave the status's playlist_loop as it is.
    if (!start.isNumber() && !(start.isString() && !start.toString().isEmpty() && start.toString().at(0).isDigit()))
        return;
    const int first = int(start.toInt());
    const int count = int(words.at(2).toInt());
    List loop;
    for (int i = first; i >= 0 && i < p.playlist.size() && i < first + count; ++i) {
        // The index goes into a copy, so the player's own track entry stays without it.
        Dict entry = p.playlist.at(i).toDict().deepCopy();
        entry.insert(QStringLiteral("playlist index"), i);
        loop.append(entry);
    }
    if (loop.isEmpty())
        s.remove(QStringLiteral("playlist_loop"));
    else
        s.insert(QStringLiteral("playlist_loop"), loop);
}
