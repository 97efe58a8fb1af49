/*
 * Keeps a set of simulated players and lets the commands sent over the Comet double query and
 * change them. The constructor installs answer() as the responder: it serves the listing and the
 * queries itself and hands the remaining commands to apply(), which changes the player, emits
 * commandApplied and schedules a status push. Replies start from captured data, which status() and
 * serverstatus() overwrite with the player's present fields. Synchronised players are linked only
 * by the master id each one holds, and groupOf() derives the group from it. What was received is
 * not stored here but read back from the Comet and HTTP doubles.
 */
#include "PlayerDouble.h"

#include "Captures.h"
#include "Json.h"
#include "ServerStatusData.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString kStatus = QStringLiteral("status");

// The status the captured server pushed for its player with the album loaded and stopped.
Dict capturedStatus()
{
    return Captures::pushedData(QStringLiteral("cometd/e-stream.response.bin"), QStringLiteral("/slim/playerstatus/02:00:00:00:00:01"));
}

// Matches by prefix, so a parameter such as "playerprefs:" is found whatever value follows it.
bool asks(const List& words, const QString& prefix)
{
    return std::any_of(words.begin(), words.end(), [&](const Value& w) { return w.toString().startsWith(prefix); });
}

// Rounds first, then limits to 0..100: 49.5 becomes 50, 104 becomes 100 and -3 becomes 0.
int clampVolume(double v) { return int(std::clamp(std::lround(v), 0L, 100L)); }

}  // namespace

PlayerDouble::PlayerDouble(HttpDouble& http, CometdDouble& cometd, QObject* parent) : QObject(parent), http_(http), cometd_(cometd)
{
    cometd_.setResponder([this](const QString& id, const List& words) { return answer(id, words); });
}

Dict PlayerDouble::track(int id, const QString& title, bool remote)
{
    // Takes the first entry of the captured playlist as a template, so fields not set below keep
    // their captured values. The deep copy keeps these edits out of the captured data.
    Dict entry = capturedStatus().value(QStringLiteral("playlist_loop")).toList().at(0).toDict().deepCopy();
    entry.insert(QStringLiteral("id"), id);
    entry.insert(QStringLiteral("title"), title);
    entry.insert(QStringLiteral("remote"), remote ? QStringLiteral("1") : QStringLiteral("0"));
    if (remote) {
        entry.remove(QStringLiteral("album"));
        entry.insert(QStringLiteral("url"), QStringLiteral("http://radio.example/stream"));
    }
    return entry;
}

List PlayerDouble::capturedPlaylist()
{
    List tracks;
    // The tracks get the ids 8 to 11.
    int id = 8;
    for (const char* title : {"I. Allegro", "II. Andante", "III. Scherzo", "IV. Finale"})
        tracks.append(track(id++, QString::fromLatin1(title)));
    return tracks;
}

PlayerDouble::Player& PlayerDouble::addPlayer(const QString& id, const QString& name, const QString& model)
{
    // Players are held by pointer so that the reference returned here stays valid when the vector
    // grows. It ends with removePlayer().
    auto p = std::make_unique<Player>();
    p->id = id;
    p->name = name;
    p->model = model;
    p->playlist = capturedPlaylist();
    p->volumeInfo = List{QStringLiteral("getexternalvolumeinfo"), QStringLiteral("relative:1"), QStringLiteral("precise:1")};
    players_.push_back(std::move(p));
    return *players_.back();
}

PlayerDouble::Player* PlayerDouble::player(const QString& id)
{
    for (const auto& p : players_) {
        if (p->id == id)
            return p.get();
    }
    return nullptr;
}

QStringList PlayerDouble::ids() const
{
    QStringList out;
    for (const auto& p : players_)
        out.append(p->id);
    return out;
}

void PlayerDouble::removePlayer(const QString& id)
{
    // Destroys the player, so references and pointers obtained from addPlayer() or player() must
    // not be used afterwards.
    std::erase_if(players_, [&](const std::unique_ptr<Player>& p) { return p->id == id; });
}

void PlayerDouble::sync(const QString& masterID, const QStringList& slaveIDs)
{
    // Sets the links directly: nothing is pushed and commandApplied is not emitted. Ids of unknown
    // players are skipped.
    for (const QString& id : slaveIDs) {
        if (Player* p = player(id))
            p->master = masterID;
    }
    // A master carries its own id as master, which is how groupOf() finds the group from any
    // member. With no slaves it stays unmarked, as a lone player is not a group.
    if (Player* m = player(masterID); m && !slaveIDs.isEmpty())
        m->master = masterID;
}

QStringList PlayerDouble::groupOf(const QString& id) const
{
    QString master;
    for (const auto& p : players_) {
        if (p->id == id)
            master = p->master;
    }
    // An unsynchronised player, or an unknown id, is a group of one, so callers test for a size
    // above 1.
    if (master.isEmpty())
        return {id};
    // The master comes first, and the others follow in the order they were added. status() relies
    // on this when it splits the list into master and slaves.
    QStringList members{master};
    for (const auto& p : players_) {
        if (p->master == master && p->id != master)
            members.append(p->id);
    }
    return members;
}

// --- Status ------------------------------------------------------------------------------

Dict PlayerDouble::status(const QString& id, const List& words) const
{
    const Player* p = nullptr;
    for (const auto& q : players_) {
        if (q->id == id)
            p = q.get();
    }
    if (!p)
        return Dict::null();
    // Keys not replaced below keep the captured values. The captured playlist entry is dropped at
    // once, so an empty playlist reports no track.
    Dict s = capturedStatus().deepCopy();
    s.remove(QStringLiteral("playlist_loop"));
    s.insert(QStringLiteral("player_name"), p->name);
    s.insert(QStringLiteral("power"), p->power ? 1 : 0);
    s.insert(QStringLiteral("mode"), p->mode);
    s.insert(QStringLiteral("mixer volume"), p->muted ? -p->volume : p->volume);
    s.insert(QStringLiteral("playlist_tracks"), p->playlist.size());
    s.insert(QStringLiteral("playlist repeat"), p->repeat);
    s.insert(QStringLiteral("playlist shuffle"), p->shuffle);
    s.insert(QStringLiteral("playlist_timestamp"), p->timestamp);
    if (!p->playlist.isEmpty()) {
        // The stored index may lie past the end, for instance after a delete: index 3 with three
        // tracks left is reported as 2. The clamp needs a non-empty playlist, since its upper
        // bound would otherwise be below 0.
        const int index = std::clamp(p->index, 0, p->playlist.size() - 1);
        // The server sends the index as a text here.
        s.insert(QStringLiteral("playlist_cur_index"), QString::number(index));
        // Copied deeply so that "playlist index" is added to the reply and not to the player's own
        // playlist. Only the current track is reported, not the whole list.
        Dict current = p->playlist.at(index).toDict().deepCopy();
        current.insert(QStringLiteral("playlist index"), index);
        s.insert(QStringLiteral("playlist_loop"), List{current});
        s.insert(QStringLiteral("duration"), 5);
        if (p->mode != QLatin1String("stop"))
            s.insert(QStringLiteral("time"), p->time);
    } else {
        s.remove(QStringLiteral("playlist_cur_index"));
    }
    // With A as master of B and C, all three report "sync_master" A and "sync_slaves" "B,C".
    const QStringList group = groupOf(id);
    if (group.size() > 1) {
        s.insert(QStringLiteral("sync_master"), group.first());
        s.insert(QStringLiteral("sync_slaves"), group.mid(1).join(u','));
    }
    // The order matters: the extra keys go over the ones built above, and the status extension
    // runs after them, so it sees the finished status and has the last word.
    s.addEntries(p->extra);
    if (statusExtension_)
        statusExtension_(*p, words, s);
    return s;
}

bool PlayerDouble::pushStatus(const QString& id) { return cometd_.pushSubscription(kStatus, id); }

void PlayerDouble::pushSoon(const QStringList& ids)
{
    // Checked when the push is scheduled, so switching pushes off later does not cancel one
    // already waiting. The timer is bound to this object and does not fire once it is destroyed.
    if (!pushAfterCommands_)
        return;
    // After the command's own reply, as the server does.
    QTimer::singleShot(5, this, [this, ids] {
        for (const QString& id : ids)
            pushStatus(id);
    });
}

// --- Answers --------------------------------------------------------------------------------

Value PlayerDouble::serverstatus(const List& words) const
{
    // Without players this gives a null value and no list of its own.
    if (players_.empty())
        return Value();
    Dict result = ServerStatusData::answer(words).toDict();
    if (result.isNull())
        return Value();
    List loop;
    for (const auto& p : players_) {
        Dict entry = ServerStatusData::player(p->id, p->name, p->connected);
        entry.insert(QStringLiteral("model"), p->model);
        entry.insert(QStringLiteral("isplayer"), p->isplayer ? 1 : 0);
        entry.insert(QStringLiteral("power"), p->power ? 1 : 0);
        entry.insert(QStringLiteral("isplaying"), p->mode == QLatin1String("play") ? 1 : 0);
        entry.insert(QStringLiteral("digitalVolumeControl"), p->digitalVolumeControl ? 1 : 0);
        // The preference keys are present only if the query asked for player preferences;
        // "digitalVolumeControl" set above is taken out again otherwise.
        if (!asks(words, QStringLiteral("playerprefs:"))) {
            entry.remove(QStringLiteral("playtrackalbum"));
            entry.remove(QStringLiteral("digitalVolumeControl"));
        }
        loop.append(entry);
    }
    result.insert(QStringLiteral("players_loop"), loop);
    result.insert(QStringLiteral("player count"), loop.size());
    return result;
}

Value PlayerDouble::answer(const QString& id, const List& words)
{
    // A command without a player id can only be "serverstatus" here. For a player, the order of
    // the tests below counts: queries are picked out before apply() could take them for changes.
    const QString command = words.at(0).toString();
    if (id.isEmpty())
        return command == QLatin1String("serverstatus") ? serverstatus(words) : Value();
    Player* p = player(id);
    if (!p)
        return Value();
    // The extension comes before everything else, "status" included, and a non-null result ends
    // the handling. A command it takes over does not reach apply(), so it causes no commandApplied
    // and no push from here.
    if (extension_) {
        if (Value handled = extension_(*p, words); !handled.isNull())
            return handled;
    }
    if (command == kStatus)
        return status(id, words);
    // Must come before apply(), which would take "?" for the id of a player to join and announce a
    // change.
    if (command == QLatin1String("sync") && words.at(1).toString() == QLatin1String("?")) {
        // The other players of its group, or "-" (as the captured server answers).
        QStringList others = groupOf(id);
        others.removeAll(id);
        return Dict{{QStringLiteral("_sync"), others.isEmpty() ? QStringLiteral("-") : others.join(u',')}};
    }
    // Must come before apply(), which would read the third word as a new volume and unmute the
    // player.
    if (command == QLatin1String("mixer") && words.at(1).toString() == QLatin1String("volume") && words.at(2).toString() == QLatin1String("?")) {
        // As a text, negative while muted.
        return Dict{{QStringLiteral("_volume"), QString::number(p->muted ? -p->volume : p->volume)}};
    }
    if (command == QLatin1String("getexternalvolumeinfo"))
        return p->volumeInfo;
    if (command == QLatin1String("playerpref") && words.at(1).toString() == QLatin1String("alarmsEnabled"))
        return Dict{{QStringLiteral("_p2"), p->alarmsEnabled ? QStringLiteral("1") : QStringLiteral("0")}};
    if (command == QLatin1String("alarms")) {
        return Dict{{QStringLiteral("fade"), QStringLiteral("0")}, {QStringLiteral("count"), p->alarms.size()},
                    {QStringLiteral("alarms_loop"), p->alarms}};
    }
    if (command == QLatin1String("trackstat")) {
        if (!trackstat_)
            return Value();
        // Ratings are keyed by the track id as text and shared by all players. A track without a
        // rating gives 0.
        if (words.at(1).toString() == QLatin1String("getrating"))
            return Dict{{QStringLiteral("rating"), ratings_.value(words.at(2).toString(), 0)}};
        if (words.at(1).toString() == QLatin1String("setrating"))
            ratings_.insert(words.at(2).toString(), int(words.at(3).toInt()));
        return Dict();
    }
    // A null value says the command was not accepted, while the empty data below says it was.
    if (!apply(*p, words))
        return Value();
    return Dict();  // the server answers commands with empty data
}

bool PlayerDouble::apply(Player& p, const List& words)
{
    const QString command = words.at(0).toString();
    const QString a1 = words.at(1).toString();
    // The players whose status is pushed at the end. Only "sync" widens this beyond the player
    // itself.
    QStringList changed{p.id};
    if (command == QLatin1String("mixer") && a1 == QLatin1String("volume")) {
        const QString v = words.at(2).toString();
        const double n = words.at(2).toDouble();
        // A sign makes the change relative: from 50, "+5" gives 55 and "-60" gives 0, while "30"
        // sets 30.
        p.volume = (v.startsWith(u'+') || v.startsWith(u'-')) ? clampVolume(p.volume + n) : clampVolume(n);
        // Setting a volume also ends muting, whichever form was used.
        p.muted = false;
    } else if (command == QLatin1String("mixer") && a1 == QLatin1String("muting")) {
        // Without a value the mute state is toggled.
        p.muted = words.size() > 2 ? words.at(2).toBool() : !p.muted;
    } else if (command == QLatin1String("power")) {
        p.power = words.at(1).toBool();
    } else if (command == QLatin1String("play")) {
        p.mode = QStringLiteral("play");
    } else if (command == QLatin1String("pause")) {
        // "pause 0" resumes playing. "pause 1" and a bare "pause" both pause, so the bare form
        // does not toggle.
        p.mode = words.size() > 1 && !words.at(1).toBool() ? QStringLiteral("play") : QStringLiteral("pause");
    } else if (command == QLatin1String("stop")) {
        p.mode = QStringLiteral("stop");
    } else if (command == QLatin1String("button")) {
        const int step = a1 == QLatin1String("jump_fwd") ? 1 : -1;
        // Stops at either end without wrapping round. The inner maximum keeps the upper bound at 0
        // for an empty playlist.
        p.index = std::clamp(p.index + step, 0, std::max(0, p.playlist.size() - 1));
    } else if (command == QLatin1String("name")) {
        p.name = a1;
    } else if (command == QLatin1String("sync")) {
        // Taken before the links change, so the players left behind by a leaving one get a push as
        // well.
        changed = groupOf(p.id);
        if (a1 == QLatin1String("-")) {
            const QString master = p.master;
            p.master.clear();
            // If A leads B and C and leaves, B and C both get B as master. If only B was left, its
            // master is cleared.
            if (master == p.id) {
                // The master leaves: the others stay together under the next of them.
                QList<Player*> rest;
                // Collected completely before any master is changed, because the new master
                // depends on how many remain and which is first. The leaving player is not among
                // them, its own link being cleared already.
                for (const auto& q : players_) {
                    if (q->master == p.id)
                        rest << q.get();
                }
                for (Player* q : rest)
                    q->master = rest.size() > 1 ? rest.first()->id : QString();
            } else if (Player* m = player(master); m && groupOf(master).size() == 1) {
                // A master left alone is no group any more.
                m->master.clear();
            }
        } else if (Player* other = player(a1)) {
            // The other player joins this player's group, not the reverse. A lone player becomes
            // the master itself; one already in a group keeps its master and passes it on.
            const QString master = p.master.isEmpty() ? p.id : p.master;
            p.master = master;
            other->master = master;
            // Read again after the change so that the newcomer's status is pushed too.
            changed = groupOf(p.id);
        }
    } else if (command == QLatin1String("playlist")) {
        // Moves the "playlist_timestamp" that status() reports, so a change to the playlist shows
        // in the next status.
        p.timestamp += 1;
        if (a1 == QLatin1String("index")) {
            p.index = std::clamp(int(words.at(2).toInt()), 0, std::max(0, p.playlist.size() - 1));
        } else if (a1 == QLatin1String("delete")) {
            const int i = int(words.at(2).toInt());
            // An index out of range removes nothing, but the command still counts as accepted.
            if (i >= 0 && i < p.playlist.size())
                p.playlist.removeAt(i);
        } else if (a1 == QLatin1String("shuffle")) {
            // A bare "shuffle" switches between 0 and 1, and any other mode goes back to 0.
            p.shuffle = words.size() > 2 ? int(words.at(2).toInt()) : (p.shuffle ? 0 : 1);
        } else if (a1 == QLatin1String("clear")) {
            p.playlist = List();
            p.index = 0;
        } else if (a1 == QLatin1String("move")) {
            const int from = int(words.at(2).toInt());
            const int to = int(words.at(3).toInt());
            // The target is the position after the removal: moving 0 to 2 in A, B, C, D gives B,
            // C, A, D. If either position is out of range the playlist stays as it is.
            if (from >= 0 && from < p.playlist.size() && to >= 0 && to < p.playlist.size()) {
                const Value t = p.playlist.at(from);
                p.playlist.removeAt(from);
                p.playlist.insert(to, t);
            }
        } else if (a1 != QLatin1String("play") && a1 != QLatin1String("loadtracks") && a1 != QLatin1String("addtracks") &&
                   a1 != QLatin1String("inserttracks")) {
            return false;
        }
    } else if (command == QLatin1String("playlistcontrol")) {
        // Only the timestamp changes here; the tracks named by the command are not loaded by this
        // function.
        p.timestamp += 1;
    } else if (command == QLatin1String("connect")) {
        // The player leaves for the server named; whoever plays that server takes it in.
    } else {
        return false;  // "Unknown in dispatch table", as the server says
    }
    // Emitted before the push is scheduled, so changes made by directly connected slots are in
    // place by then. The id is passed as a copy and the player is not used after this, so a slot
    // may remove the player.
    Q_EMIT commandApplied(QString(p.id), words);
    pushSoon(changed);
    return true;
}

// --- What was received -------------------------------------------------------------------------

QList<List> PlayerDouble::commands(const QString& id) const
{
    QList<List> out;
    // The "/slim/" prefix takes in subscriptions as well as requests and leaves out the protocol's
    // own messages. A request holds the player id first and the command words second.
    for (const Dict& m : cometd_.messages()) {
        if (!m.value(QStringLiteral("channel")).toString().startsWith(QLatin1String("/slim/")))
            continue;
        const List request = m.value(QStringLiteral("data")).toDict().value(QStringLiteral("request")).toList();
        if (!request.isNull() && request.at(0).toString() == id)
            out.append(request.at(1).toList());
    }
    return out;
}

QList<List> PlayerDouble::commands(const QString& id, const QString& command) const
{
    QList<List> out;
    for (const List& words : commands(id)) {
        if (words.at(0).toString() == command)
            out.append(words);
    }
    return out;
}

QList<QList<List>> PlayerDouble::posts(const QString& id) const
{
    QList<QList<List>> out;
    // Reads the raw HTTP requests, not the message list, because only they show which commands
    // travelled together in one POST.
    for (const RecordedRequest& r : http_.requests("/cometd")) {
        QList<List> post;
        for (const Value& v : r.json().toList()) {
            const Dict m = v.toDict();
            if (m.value(QStringLiteral("channel")).toString() != QLatin1String("/slim/request"))
                continue;
            const List request = m.value(QStringLiteral("data")).toDict().value(QStringLiteral("request")).toList();
            if (!request.isNull() && request.at(0).toString() == id)
                post.append(request.at(1).toList());
        }
        // A POST without a request for this player is left out, so positions in the result do not
        // match those of all POSTs.
        if (!post.isEmpty())
            out.append(post);
    }
    return out;
}
