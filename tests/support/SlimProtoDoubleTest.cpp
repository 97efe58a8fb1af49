// The double's SlimProto server and audio source, where a fault in them
// would mislead the player tests: their frames against the captured bytes,
// and the scripted faults on real sockets.
#include "AudioSourceDouble.h"
#include "Captures.h"
#include "ServerDouble.h"
#include "SlimProtoDouble.h"
#include "SlimProtoPlayerLink.h"

#include "Json.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace SlimProtoFrames;

namespace {

// Gives up after 5000 ms and returns false. The event loop runs while it waits, which is what lets
// both socket ends in this thread make progress.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

QByteArray capture(const char* name) { return Captures::bytes(QStringLiteral("slimproto/") + QLatin1String(name)); }

// A player's socket to the double, reading what the server sends.
struct RawPlayer {
    QTcpSocket socket;
    // Grows over all reads, so a test that checks a later write on its own clears it first.
    QByteArray in;
    explicit RawPlayer(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    // Tells only that the TCP connection stands. The double may not have accepted it yet, so tests
    // that need the server side wait for that as well.
    bool connected() { return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    void send(const QByteArray& bytes)
    {
        // The flush tries to write at once instead of at the next turn of the event loop.
        socket.write(bytes);
        socket.flush();
    }
};

}  // namespace

// Compares whole frames byte for byte, so the fields a test leaves at their defaults are checked
// along with those it sets.
TEST(SlimProtoFrames, BuildTheCapturedServerFrames)
{
    const QList<QByteArray> greeting = splitServerFrames(capture("after-helo.frames.bin"));
    ASSERT_EQ(greeting.size(), 5);
    EXPECT_EQ(setd(0), greeting[0]);
    EXPECT_EQ(setd(4), greeting[1]);
    EXPECT_EQ(aude(true, true), greeting[2]);
    Audg gain;
    // These gains are set by hand because audgForVolume() cannot give this pair: an old gain of 46
    // means volume 36 there (36 * 128 / 100 = 46), and its square law then gives 8493, not 0x0f00
    // = 3840.
    gain.oldGainL = gain.oldGainR = 46;
    gain.gainL = gain.gainR = 0x0f00;
    EXPECT_EQ(audg(gain), greeting[3]);
    EXPECT_EQ(strm(Strm::of('t')), greeting[4]);

    EXPECT_EQ(strm(Strm::start(9000, streamRequest(QStringLiteral("02:00:00:00:00:01")))), capture("load-flac.strm-s.bin"));
    Strm ogg = Strm::start(9000, streamRequest(QStringLiteral("02:00:00:00:00:01")), 'o');
    // Strm::start() presets a threshold of 226, which has to be overridden to match this capture.
    ogg.threshold = 47;
    ogg.outputThreshold = 20;
    EXPECT_EQ(strm(ogg), capture("load-ogg.strm-s.bin"));
}

TEST(SlimProtoFrames, ParseTheCapturedHeloAndStat)
{
    const QByteArray helo = capture("helo.bin");
    QByteArray buffer = helo + helo.left(20);  // a second packet, not yet whole
    // The 20 extra bytes include a full 8-byte header, so the length of the second packet is known
    // but its body is incomplete. It must stay in the buffer untouched, ready for more bytes.
    const QList<ClientPacket> packets = takeClientPackets(buffer, 1);
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(buffer, helo.left(20));
    EXPECT_EQ(packets[0].raw, helo);
    const auto h = parseHelo(packets[0].body);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->deviceId, 12);
    EXPECT_EQ(h->revision, 1);
    EXPECT_EQ(h->mac, QStringLiteral("02:00:00:00:00:01"));
    // Sixteen bytes on the wire become 32 hex digits, without separators, unlike the MAC.
    EXPECT_EQ(h->uuid, QString(32, u'0'));
    EXPECT_FALSE(h->reconnect());
    EXPECT_EQ(h->language, "en");
    EXPECT_EQ(h->capability(QStringLiteral("ModelName")), QStringLiteral("ProbePlayer"));
    // A capability listed by its name alone still yields a value, while one missing from the list
    // yields nullopt.
    EXPECT_EQ(h->capability(QStringLiteral("flc")), QStringLiteral(""));
    EXPECT_FALSE(h->capability(QStringLiteral("alc")));

    // The captured STAT STMs of the FLAC load.
    QByteArray stat = QByteArray::fromHex("535441540000003553544d7300000000200000000000000000000000038d49ffff00001dea001aeaa0000000000000"
                                          "0000000000000000000000000000");
    const QList<ClientPacket> stats = takeClientPackets(stat, 1);
    ASSERT_EQ(stats.size(), 1);
    const auto s = parseStat(stats[0].body);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->event, "STMs");
    EXPECT_EQ(s->bufferSize, 2097152u);
    EXPECT_EQ(s->bytesReceived, 232777u);
    EXPECT_EQ(s->signalStrength, 0xffff);
    EXPECT_EQ(s->jiffies, 7658u);
    EXPECT_EQ(s->outputBufferSize, 1764000u);
    EXPECT_EQ(s->errorCode, 0);
    // One byte under the 51 that parseStat() needs, so this pins the lower bound.
    EXPECT_FALSE(parseStat(stats[0].body.left(50)));
}

TEST(SlimProtoDouble, RecordsWhatAPlayerSendsAndGreetsIt)
{
    SlimProtoDouble server;
    ASSERT_TRUE(server.listen());
    // Has to be set before the HELO is handled, since the double sends the greeting at that moment
    // and not later.
    server.setGreeting(SlimProtoDouble::capturedGreeting());
    RawPlayer player(server.port());
    ASSERT_TRUE(player.connected());
    const QByteArray helo = capture("helo.bin");
    // Five bytes are less than the 8-byte header, so no packet can be taken from this piece alone.
    player.send(helo.left(5));  // a HELO in two pieces
    // Besides checking the accept, this runs the event loop between the two writes, so that the
    // pieces can arrive in separate reads.
    ASSERT_TRUE(waitFor([&] { return server.connectionsAccepted() == 1 && !server.connections().isEmpty(); }));
    // Four zero bytes after "BYE!" are its length, making a whole packet with an empty body.
    // "JUNK" is shorter than a header, so it never becomes a packet and shows up only in
    // received().
    player.send(helo.mid(5) + "BYE!" + QByteArray(4, '\0') + "JUNK");
    ASSERT_TRUE(waitFor([&] { return player.in.size() == capture("after-helo.frames.bin").size(); }));
    EXPECT_EQ(player.in, capture("after-helo.frames.bin"));
    ASSERT_EQ(server.helos().size(), 1);
    EXPECT_EQ(server.latest()->helo()->mac, QStringLiteral("02:00:00:00:00:01"));
    ASSERT_EQ(server.packets().size(), 2);
    EXPECT_EQ(server.packets()[1].opcode, "BYE!");
    EXPECT_EQ(server.latest()->received(), helo + "BYE!" + QByteArray(4, '\0') + "JUNK");
}

TEST(SlimProtoDouble, CutsHoldsAndDropsItsWrites)
{
    SlimProtoDouble server;
    ASSERT_TRUE(server.listen());
    RawPlayer player(server.port());
    ASSERT_TRUE(player.connected());
    // send() goes to the latest open connection and fails without one, so the accept has to be
    // seen first.
    ASSERT_TRUE(waitFor([&] { return server.latest() != nullptr; }));

    const QByteArray t = strm(Strm::of('t', 1000));
    // Offsets count from the start of the write, not from the previous cut. The first falls inside
    // the two-byte length; the second is one byte past the opcode, which ends at 6.
    server.splitNextWrite({1, 7});
    ASSERT_TRUE(server.send(t + t));
    ASSERT_TRUE(waitFor([&] { return player.in.size() == 1; }));
    EXPECT_EQ(server.holdingConnections(), 1);
    // Each release runs on to the next cut: 1 byte has arrived before it, 7 after it, and
    // everything after the second release.
    ASSERT_TRUE(server.releaseHeld());
    ASSERT_TRUE(waitFor([&] { return player.in.size() == 7; }));
    ASSERT_TRUE(server.releaseHeld());
    ASSERT_TRUE(waitFor([&] { return player.in.size() == 2 * t.size(); }));
    EXPECT_EQ(player.in, t + t);

    player.in.clear();
    // Ten bytes get through: the length (2), the opcode (4) and the first 4 bytes of the body.
    server.dropNextWriteAt(10);
    ASSERT_TRUE(server.sendStrm(Strm::of('q')));
    ASSERT_TRUE(waitFor([&] { return player.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(player.in, strm(Strm::of('q')).left(10));
    EXPECT_EQ(server.openConnections(), 0);
    // The dropped connection is no longer open, so latest() finds none and nothing is written.
    EXPECT_FALSE(server.send("x"));
}

TEST(AudioSourceDouble, RecordsTheRequestAndServesTheScriptedReply)
{
    AudioSourceDouble source;
    ASSERT_TRUE(source.listen());
    const QByteArray body = QByteArray(3000, 'a') + "end";
    struct Case {
        const char* name;
        std::function<void()> script;
        QByteArray expected;
        // Set when the script leaves the reply held, in which case the test must release it before
        // the connection can end.
        bool holds;
    };
    const QByteArray header = AudioSourceDouble::replyHeader("audio/x-flac");
    const QList<Case> cases{
        {"with header", [&] { source.serve(body); }, header + body, false},
        {"without header", [&] { source.serveWithoutHeader(body); }, body, false},
        {"split and held", [&] { source.serve(body); source.splitAt({int(header.size()) + 1}); }, header + body, true},
        {"dropped", [&] { source.serve(body); source.dropAt(int(header.size()) + 100); }, header + body.left(100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        // Runs for each case so that requests() holds this case's request alone. The count of
        // accepted connections is not reset by it, hence the 4 checked after the loop.
        source.clearRecords();
        RawPlayer player(source.port());
        ASSERT_TRUE(player.connected());
        const QByteArray request = "GET /stream.mp3?player=02:00:00:00:00:01 HTTP/1.0\r\nIcy-MetaData: 0\r\n\r\n";
        player.send(request);
        if (c.holds) {
            ASSERT_TRUE(waitFor([&] { return source.holdingConnections() == 1; }));
            // The cut lies one byte past the header, so the header and a single body byte arrive
            // before the hold.
            EXPECT_TRUE(waitFor([&] { return player.in.size() == header.size() + 1; }));
            source.releaseHeld();
        }
        // The player never closes its socket; the end of each reply is seen by the source closing
        // or dropping the connection.
        ASSERT_TRUE(waitFor([&] { return player.socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(player.in, c.expected);
        EXPECT_EQ(source.requests(), QList<QByteArray>{request});
    }
    EXPECT_EQ(source.connectionsAccepted(), 4);
}

TEST(SlimProtoPlayerLink, ListsAPlayerThatSaysHeloAndStreamsItsStart)
{
    ServerDouble server;
    ASSERT_TRUE(server.start());
    SlimProtoPlayerLink link(server);
    link.setToneTrack(0.01);
    RawPlayer player(server.slimproto().port());
    ASSERT_TRUE(player.connected());
    player.send(capture("helo.bin"));
    // The link lists the player under the MAC from its HELO, and the same text addresses it in the
    // JSON-RPC request below.
    ASSERT_TRUE(waitFor([&] { return server.players().player(QStringLiteral("02:00:00:00:00:01")) != nullptr; }));

    // "play" over JSON-RPC reaches the player as a stop and a start from the audio source.
    QTcpSocket http;
    http.connectToHost(QStringLiteral("127.0.0.1"), server.httpPort());
    const QByteArray body = R"({"id":1,"method":"slim.request","params":["02:00:00:00:00:01",["play"]]})";
    http.write("POST /jsonrpc.js HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    Strm start = Strm::start(server.audio().port(), streamRequest(QStringLiteral("02:00:00:00:00:01")), 'p');
    start.pcm16Stereo44k();
    // The order is part of the check: the stop frame must come before the start frame.
    const QByteArray expected = strm(Strm::of('q')) + strm(start);
    // Waiting for at least this many bytes lets surplus data fail the comparison below instead of
    // running into the timeout.
    ASSERT_TRUE(waitFor([&] { return player.in.size() >= expected.size(); }));
    EXPECT_EQ(player.in, expected);
    EXPECT_EQ(server.audio().reply().body, SlimProtoPlayerLink::tone(0.01));

    // The server's "players" answer lists it by its MAC.
    QByteArray reply;
    QTcpSocket ask;
    QObject::connect(&ask, &QTcpSocket::readyRead, [&] { reply += ask.readAll(); });
    ask.connectToHost(QStringLiteral("127.0.0.1"), server.httpPort());
    const QByteArray query = R"({"id":2,"method":"slim.request","params":["",["players",0,10]]})";
    ask.write("POST /jsonrpc.js HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(query.size()) + "\r\n\r\n" + query);
    ASSERT_TRUE(waitFor([&] { return reply.endsWith('}'); }));
    // Skips the HTTP header: the body starts 4 bytes after the start of the blank-line marker.
    const List loop = Json::read(reply.mid(reply.indexOf("\r\n\r\n") + 4)).toDict().value(QStringLiteral("result")).toDict().value(
        QStringLiteral("players_loop")).toList();
    ASSERT_EQ(loop.size(), 1);
    EXPECT_EQ(loop.at(0).toDict().value(QStringLiteral("playerid")).toString(), QStringLiteral("02:00:00:00:00:01"));
    EXPECT_EQ(loop.at(0).toDict().value(QStringLiteral("isplaying")).toInt(), 1);

    player.socket.abort();
    // A player that drops off stays listed and is only marked as not connected. The lookup is
    // dereferenced without a null check and relies on that.
    ASSERT_TRUE(waitFor([&] { return !server.players().player(QStringLiteral("02:00:00:00:00:01"))->connected; }));
}
