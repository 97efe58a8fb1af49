// The stream's parse and dispatch of a realistic mix of pushed chunks (server
// status with 20 players, player status with a 50-entry playlist), against
// the JSON parser alone on the same bodies. BM_StreamOverJson reports the
// ratio as its "ratio" counter.
#include "BenchMain.h"
#include "Captures.h"
#include "Json.h"
#include "Log.h"
#include "RatioInTurns.h"
#include "StreamParser.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <benchmark/benchmark.h>

namespace {

// Compares parsing JSON bodies alone with pushing the same bodies through StreamParser and the
// notification stream's dispatch. Captured statuses are enlarged to a chosen number of players or
// tracks, and mix() keeps them both as plain bodies and as one chunked byte stream. The Fixture
// registers notifiers on the channels those messages name, so dispatch has callbacks to find. No
// socket is read: the wire bytes are handed to the parser in slices, straight from memory.
const QString kClient = QStringLiteral("fd719b82");
const QString kPlayer = QStringLiteral("02:00:00:00:00:01");

Dict serverStatusWithPlayers(int players)
{
    // The capture is deep-copied before anything is inserted, so the edits stay out of the
    // captured data.
    Dict status = Captures::pushedData(QStringLiteral("cometd/b-stream.response.bin"), QStringLiteral("/slim/serverstatus"), 1)
                            .deepCopy();
    // The first captured player is the template for all the others, so the capture must hold at
    // least one.
    const Dict player = status.value(QStringLiteral("players_loop")).toList().at(0).toDict();
    List loop;
    for (int i = 0; i < players; ++i) {
        Dict p = player.deepCopy();
        // The last byte is i as two hex digits: player 10 gets 0a and player 19 gets 13.
        p.insert(QStringLiteral("playerid"), QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 16, QLatin1Char('0')));
        p.insert(QStringLiteral("name"), QStringLiteral("Player %1").arg(i));
        p.insert(QStringLiteral("playerindex"), QString::number(i));
        loop.append(p);
    }
    status.insert(QStringLiteral("players_loop"), loop);
    // The count has to agree with the length of the loop put in above.
    status.insert(QStringLiteral("player count"), players);
    return status;
}

Dict playerStatusWithPlaylist(int tracks)
{
    Dict status = Captures::pushedData(QStringLiteral("cometd/e-stream.response.bin"), QStringLiteral("/slim/playerstatus/") + kPlayer, 1)
                            .deepCopy();
    // As with the players, one captured track is the pattern, so the captured playlist must not be
    // empty.
    const Dict track = status.value(QStringLiteral("playlist_loop")).toList().at(0).toDict();
    List loop;
    for (int i = 0; i < tracks; ++i) {
        // Each entry is a deep copy of its own, so setting its index, id and title leaves the
        // others alone. With 50 tracks the indexes run from 0 to 49 and the ids from 100 to 149.
        Dict t = track.deepCopy();
        t.insert(QStringLiteral("playlist index"), i);
        t.insert(QStringLiteral("id"), 100 + i);
        t.insert(QStringLiteral("title"), QStringLiteral("Track %1 of the long playlist").arg(i));
        loop.append(t);
    }
    status.insert(QStringLiteral("playlist_loop"), loop);
    status.insert(QStringLiteral("playlist_tracks"), tracks);
    return status;
}

struct Mix {
    QList<QByteArray> bodies;  // chunk data, as the JSON parser sees it
    QByteArray wire;           // the same as chunks on the stream
};

const Mix& mix()
{
    // Built once, on first use, and then only read, so both sides of the ratio work on identical
    // bytes.
    static const Mix m = [] {
        Mix out;
        const auto message = [](const QString& channel, const Dict& data) {
            // A Comet message travels as an array, here with a single element.
            return Json::write(List{Dict{{QStringLiteral("id"), QStringLiteral("5")},
                                         {QStringLiteral("data"), data},
                                         {QStringLiteral("ext"), Dict{{QStringLiteral("priority"), QString()}}},
                                         {QStringLiteral("channel"), channel}}});
        };
        const QByteArray server = message("/" + kClient + "/slim/serverstatus", serverStatusWithPlayers(20));
        const QByteArray player = message("/" + kClient + "/slim/playerstatus/" + kPlayer, playerStatusWithPlaylist(50));
        // Indexes 0 and 5 take the server status and the other eight the player status, so player
        // pushes outnumber server pushes four to one.
        for (int i = 0; i < 10; ++i)
            out.bodies.append(i % 5 == 0 ? server : player);
        // HTTP chunk framing: the body's size in hex, CRLF, the body, CRLF. A 300-byte body is
        // preceded by 12C. No zero-length chunk follows the last one, so the reply is never marked
        // as finished.
        for (const QByteArray& b : out.bodies)
            out.wire += QByteArray::number(b.size(), 16).toUpper() + "\r\n" + b + "\r\n";
        return out;
    }();
    return m;
}

// Hands every framed message to the stream's dispatch, as the stream does.
struct Dispatching final : StreamParser::Sink {
    // Not owned, and without a default: it must be set before the parser is given this sink.
    ZVNotificationStream* stream;
    // Accepting the header lets the parser go on to the chunks behind it.
    StreamParser::Verdict replyHeader(const HttpResponseHeader&) override { return StreamParser::Verdict::Continue; }
    void message(const Dict& m) override { stream->processJSONDictionary(m); }
};

class Fixture {
public:
    Fixture()
    {
        Log::setSink([](const QString&) {});
        server_ = ZVServer::initWithURLString(QStringLiteral("127.0.0.1:1"));
        stream_ = server_->notificationStream();
        // The notifiers of a current server with a few players and the menus.
        for (int i = 0; i < 4; ++i) {
            // The address with i equal to 1 is kPlayer, the one the mix sends to; the other three
            // player channels and the menu channels get no message from it.
            stream_->addNotifierChannel("/" + kClient + "/slim/playerstatus/02:00:00:00:00:0" + QString::number(i), 0, &target_,
                                        {QStringLiteral("status"), [this](const Dict& m) { seen_ += m.size(); }});
            stream_->addNotifierChannel("/" + kClient + "/slim/menustatus/02:00:00:00:00:0" + QString::number(i), 0, &target_,
                                        {QStringLiteral("menu"), [this](const Dict& m) { seen_ += m.size(); }});
        }
        // The callbacks only add up the size of what they receive, which keeps their own cost
        // small beside the dispatch. They capture this, so the fixture has to stay where it is.
        stream_->addNotifierChannel("/" + kClient + "/slim/serverstatus", 0, &target_,
                                    {QStringLiteral("server"), [this](const Dict& m) { seen_ += m.size(); }});
        stream_->addNotifierChannel("/" + kClient + "/slim/playerstatus/" + kPlayer, 0, &target_,
                                    {QStringLiteral("own"), [this](const Dict& m) { seen_ += m.size(); }});
    }
    ZVNotificationStream* stream() const { return stream_; }
    int64_t seen() const { return seen_; }

private:
    ZVServer* server_ = nullptr;
    ZVNotificationStream* stream_ = nullptr;
    QObject target_;
    int64_t seen_ = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void jsonOnly()
{
    for (const QByteArray& body : mix().bodies)
        benchmark::DoNotOptimize(Json::parse(body));
}

void streamParseAndDispatch()
{
    // A new parser for each pass, since the pass begins with a reply header again.
    StreamParser parser;
    Dispatching sink;
    sink.stream = fixture().stream();
    parser.append("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray& wire = mix().wire;
    for (qsizetype i = 0; i < wire.size(); i += ZVNotificationStream::kReadSlice) {
        // Slices end wherever the size falls, often inside a message, so the parser has to hold
        // the incomplete part until a later append. The last slice is cut to what is left.
        parser.append(wire.constData() + i, std::min<qsizetype>(ZVNotificationStream::kReadSlice, wire.size() - i));
        parser.process(sink);
    }
}

void BM_JsonParserAlone(benchmark::State& state)
{
    for (auto _ : state)
        jsonOnly();
    // Counts the wire size, framing included, although only the bodies are parsed here; using the
    // same figure in both benchmarks makes their throughputs directly comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * mix().wire.size());
}
BENCHMARK(BM_JsonParserAlone);

void BM_StreamParseAndDispatch(benchmark::State& state)
{
    for (auto _ : state)
        streamParseAndDispatch();
    state.SetBytesProcessed(int64_t(state.iterations()) * mix().wire.size());
    // Reading the total makes the callbacks' sums a used result.
    benchmark::DoNotOptimize(fixture().seen());
}
BENCHMARK(BM_StreamParseAndDispatch);

// Streaming is our side and plain parsing the baseline, so the amount above 1 is the cost of
// framing and dispatch.
void BM_StreamOverJson(benchmark::State& state) { ratioInTurns(state, streamParseAndDispatch, jsonOnly); }
BENCHMARK(BM_StreamOverJson);

}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    // The server and its notifiers are set up here, not in the middle of the first pass that needs
    // them.
    setUp.prepare = [] { fixture(); };
}
