/*
 * Turns what happens on the server double's SlimProto side into player state, and commands into
 * frames. A HELO or a disconnect updates the record in the player double. A command arrives
 * through one of two signals, is matched to a record and an open connection by the player's MAC,
 * and is answered with frames on that connection. Paths that get past their early returns end by
 * rebuilding the JSON-RPC "players" result, so the listing follows the records. The track format
 * kept here has to describe the body given to the audio source, which is why setTrack sets both.
 */
#include "SlimProtoPlayerLink.h"

#include "Captures.h"
#include "Json.h"
#include "ServerDouble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace SlimProtoFrames;

SlimProtoPlayerLink::SlimProtoPlayerLink(ServerDouble& server, QObject* parent) : QObject(parent), server_(server)
{
    connect(&server_.slimproto(), &SlimProtoDouble::heloReceived, this, &SlimProtoPlayerLink::helo);
    connect(&server_.slimproto(), &SlimProtoDouble::playerDisconnected, this, &SlimProtoPlayerLink::gone);
    // The record has already changed when this signal comes, so the flag is true. Applying the
    // command again would undo a bare "pause", which toggles the mode.
    connect(&server_.players(), &PlayerDouble::commandApplied, this,
            [this](const QString& id, const List& words) { command(id, words, true); });
    connect(&server_.jsonrpc(), &JsonRpcDouble::commandReceived, this,
            [this](const JsonRpcDouble::Command& c) { command(c.player, c.words, false); });
    // A start needs something to stream even when a test sets no track of its own.
    setToneTrack(5);
}

void SlimProtoPlayerLink::setTrack(const QByteArray& body, const QByteArray& contentType, const Strm& format)
{
    format_ = format;
    server_.audio().serve(body, contentType);
}

// The same sample goes to both channels, 4 bytes a frame, so one second at 44100 gives 176400
// bytes. A fraction of a frame at the end is dropped.
QByteArray SlimProtoPlayerLink::tone(double seconds, int rate)
{
    const int frames = int(seconds * rate);
    QByteArray out;
    out.reserve(frames * 4);
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate)));
        for (int channel = 0; channel < 2; ++channel) {
            // Low byte first, as the little-endian letter set by pcm16Stereo44k() announces.
            out.append(char(v & 0xff));
            out.append(char((v >> 8) & 0xff));
        }
    }
    return out;
}

void SlimProtoPlayerLink::setToneTrack(double seconds)
{
    Strm pcm;
    pcm.pcm16Stereo44k();
    // The tone is made at its default rate of 44100. The content type and the PCM letters repeat
    // that rate, so all three have to change together.
    setTrack(tone(seconds), "audio/L16;rate=44100;channels=2", pcm);
}

void SlimProtoPlayerLink::helo(SlimProtoDoubleConnection*, const Helo& helo)
{
    // A player already listed keeps its name and model when it connects again; its capabilities
    // are read just for a new one.
    PlayerDouble::Player* p = server_.players().player(helo.mac);
    if (!p) {
        // value_or covers a missing entry, and the isEmpty() test below covers an entry without a
        // value, which answers an empty string.
        const QString name = helo.capability(QStringLiteral("ModelName")).value_or(QStringLiteral("Kalvex"));
        p = &server_.players().addPlayer(helo.mac, name.isEmpty() ? QStringLiteral("Kalvex") : name,
                                         helo.capability(QStringLiteral("Model")).value_or(QStringLiteral("squeezeplay")));
    }
    p->connected = true;
    p->mode = QStringLiteral("stop");
    publishPlayers();
}

void SlimProtoPlayerLink::gone(SlimProtoDoubleConnection* connection)
{
    // A connection that closes before its HELO has no MAC and so no player to mark.
    if (!connection->helo())
        return;
    if (PlayerDouble::Player* p = server_.players().player(connection->helo()->mac)) {
        p->connected = false;
        p->mode = QStringLiteral("stop");
    }
    publishPlayers();
}

SlimProtoDoubleConnection* SlimProtoPlayerLink::connectionOf(const QString& playerID) const
{
    SlimProtoDoubleConnection* found = nullptr;
    for (SlimProtoDoubleConnection* c : server_.slimproto().connections()) {
        // The search runs on after a match, so with two open connections of one MAC the one later
        // in the list wins. The result is null when none is open.
        if (c->isOpen() && c->helo() && c->helo()->mac == playerID)
            found = c;
    }
    return found;
}

void SlimProtoPlayerLink::command(const QString& playerID, const List& words, bool applied)
{
    SlimProtoDoubleConnection* c = connectionOf(playerID);
    PlayerDouble::Player* p = server_.players().player(playerID);
    // Without an open connection the command is dropped whole: no mode change, no frame, no new
    // listing.
    if (!c || !p || words.isEmpty())
        return;
    const QString verb = words.at(0).toString();
    const QString a1 = words.at(1).toString();
    // "playlist index 3" starts playback and "playlist add" does not; "playlistcontrol" starts it
    // only with the word "cmd:load".
    const bool starts = verb == QLatin1String("play") ||
                        (verb == QLatin1String("playlistcontrol") &&
                         std::any_of(words.begin(), words.end(), [](const Value& w) { return w.toString() == QLatin1String("cmd:load"); })) ||
                        (verb == QLatin1String("playlist") && (a1 == QLatin1String("index") || a1 == QLatin1String("play") ||
                                                               a1 == QLatin1String("loadtracks")));
    // The mode has to be settled before the frames are chosen, since the pause branch below reads
    // it. "pause 1" pauses, "pause 0" plays, and a bare "pause" toggles.
    if (!applied) {
        if (starts)
            p->mode = QStringLiteral("play");
        else if (verb == QLatin1String("pause"))
            p->mode = words.size() > 1 ? (words.at(1).toBool() ? QStringLiteral("pause") : QStringLiteral("play"))
                                       : (p->mode == QLatin1String("pause") ? QStringLiteral("play") : QStringLiteral("pause"));
        else if (verb == QLatin1String("stop"))
            p->mode = QStringLiteral("stop");
    }
    if (starts) {
        // The stop goes out before the start, so the player drops its current stream first.
        c->sendStrm(Strm::of('q'));
        // Strm::start takes the format letter but no PCM letters, so the track's own fields are
        // the base and just the transport fields are copied over them.
        Strm s = format_;
        const Strm start = Strm::start(server_.audio().port(), streamRequest(playerID), format_.format);
        s.command = start.command;
        s.autostart = start.autostart;
        s.threshold = start.threshold;
        s.transitionPeriod = start.transitionPeriod;
        s.serverPort = start.serverPort;
        s.request = start.request;
        c->sendStrm(s);
    } else if (verb == QLatin1String("pause")) {
        // The letter follows the mode reached by now, so a toggle is already resolved to pause or
        // resume.
        c->sendStrm(Strm::of(p->mode == QLatin1String("pause") ? 'p' : 'u'));
    } else if (verb == QLatin1String("stop")) {
        c->sendStrm(Strm::of('q'));
    } else if (verb == QLatin1String("mixer") && a1 == QLatin1String("volume")) {
        c->send(audg(audgForVolume(p->volume)));
    }
    publishPlayers();
}

void SlimProtoPlayerLink::publishPlayers()
{
    const Dict captured = Json::read(Captures::bytes(QStringLiteral("jsonrpc/players.json"))).toDict().value(QStringLiteral("result")).toDict();
    // The first captured player is the template: fields not overwritten below keep their captured
    // values, and the capture has to list at least one player.
    const Dict model = captured.value(QStringLiteral("players_loop")).toList().at(0).toDict();
    List loop;
    int index = 0;
    for (const auto& id : server_.players().ids()) {
        const PlayerDouble::Player* p = server_.players().player(id);
        // A copy for each player keeps one player's values out of the template and out of the next
        // entry.
        Dict entry = model.deepCopy();
        entry.insert(QStringLiteral("playerid"), p->id);
        entry.insert(QStringLiteral("name"), p->name);
        entry.insert(QStringLiteral("modelname"), p->name);
        entry.insert(QStringLiteral("model"), p->model);
        entry.insert(QStringLiteral("connected"), p->connected ? 1 : 0);
        entry.insert(QStringLiteral("isplaying"), p->mode == QLatin1String("play") ? 1 : 0);
        // The index goes out as text, "0", "1" and so on, unlike the numeric flags above it.
        entry.insert(QStringLiteral("playerindex"), QString::number(index++));
        loop.append(entry);
    }
    server_.jsonrpc().setResult(QStringLiteral("players"), Dict{{QStringLiteral("players_loop"), loop}, {QStringLiteral("count"), loop.size()}});
}
