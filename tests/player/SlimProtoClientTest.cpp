// The second client's connection and dispatch against the double's SlimProto server.
#include "SlimProtoTestSupport.h"
#include "ClosedPort.h"

#include "ZVSlimProtoCodec.h"

#include <QCoreApplication>

using namespace SlimProtoFrames;

namespace {
// A handler object that records the packets of an opcode and answers as told.
struct Subscriber : QObject {
    QList<Dict> packets;
    // What the action returns to the client. With false the packet is still recorded here, but the
    // client answers it as if nobody had taken it.
    bool handles = true;
    ZVSPOpcodeFunction::Action action()
    {
        return [this](const Dict& p) {
            packets.append(p);
            return handles;
        };
    }
};
}  // namespace

using SlimProtoClient = SlimProtoTest;

TEST_F(SlimProtoClient, SendsOneHeloPerConnection)
{
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(eventsAfterSentinel().isEmpty());
    // The count must be exactly one: a HELO sent for each opened side of the stream pair would
    // show up as two.
    ASSERT_EQ(slimproto().helos().size(), 1);  // both sides of the pair opened, one HELO
    const Helo h = slimproto().helos().at(0);
    EXPECT_EQ(h.deviceId, 12);
    EXPECT_EQ(h.mac, "0a:0b:0c:0d:0e:0f");
    EXPECT_EQ(h.uuid, "000102030405060708090a0b0c0d0e0f");
    EXPECT_FALSE(h.reconnect());
    EXPECT_EQ(h.capabilities, "Model=kalvex,ModelName=Kalvex,Firmware=1.0-beta");
    EXPECT_EQ(client_->getId(), "0a:0b:0c:0d:0e:0f");
    EXPECT_EQ(client_->getServerIp(), 0x7f000001u);
}

TEST_F(SlimProtoClient, AHeloWithoutARequiredFieldMakesNoClient)
{
    // Each round starts from a fresh helo(), so exactly one field is missing at a time.
    for (const char* key : {"version", "mac", "uuid", "model", "modelName"}) {
        Dict h = helo();
        h.remove(key);
        EXPECT_FALSE(ZVSlimProto::initWithHeloPacket(h)) << key;
    }
    EXPECT_TRUE(logged("ZVSlimProto:init - no mac string in heloPacket"));
}

TEST_F(SlimProtoClient, AnswersWhatNobodyHandlesWithAStatus)
{
    Subscriber strm;
    Subscriber declines;
    declines.handles = false;
    client_->subscribeToOpcode("strm", &strm, strm.action());
    client_->subscribeToOpcode("blob", &declines, declines.action());
    ASSERT_TRUE(connectClient());
    slimproto().send(setd(0));
    slimproto().send(frame("test", "ignored"));
    slimproto().sendStrm(Strm::of('t', 1000));
    slimproto().send(frame("blob", "raw bytes"));
    // Of the four frames two are answered, each with its opcode as the event: setd has no
    // subscriber and blob was declined. The strm was handled, and the test frame draws no answer
    // at all.
    EXPECT_EQ(eventsAfterSentinel(), (QList<QByteArray>{"setd", "blob"}));
    ASSERT_EQ(strm.packets.size(), 1);
    EXPECT_EQ(strm.packets[0].value("opcode").toString(), "strm");
    EXPECT_EQ(strm.packets[0].value("replayGain").toInt(), 1000);
    EXPECT_TRUE(strm.packets[0].value("jiffies").isNumber());
    ASSERT_EQ(declines.packets.size(), 1);
    // An opcode without a decoder reaches its subscriber as raw data that still begins with the
    // opcode.
    EXPECT_EQ(declines.packets[0].value("data").toString(), "blobraw bytes");

    // Unsubscribing removes the target's first subscription only.
    slimproto().clearRecords();
    // The same target now holds two subscriptions to strm. One is removed, so the next frame is
    // delivered once and the count goes from 1 to 2; with both in place it would reach 3. The
    // second removal succeeds and the third finds nothing.
    client_->subscribeToOpcode("strm", &strm, strm.action());
    EXPECT_TRUE(client_->unSubscribeToOpcode("strm", &strm));
    slimproto().sendStrm(Strm::of('t'));
    EXPECT_TRUE(eventsAfterSentinel().isEmpty());
    EXPECT_EQ(strm.packets.size(), 2);
    EXPECT_TRUE(client_->unSubscribeToOpcode("strm", &strm));
    EXPECT_FALSE(client_->unSubscribeToOpcode("strm", &strm));
}

TEST_F(SlimProtoClient, ReadsFramesCutAtAnyByte)
{
    Subscriber blob;
    client_->subscribeToOpcode("blob", &blob, blob.action());
    ASSERT_TRUE(connectClient());
    // The body is 4 opcode bytes and 1496 others, 1500 in all, so with its length the frame takes
    // 1502 bytes. The cuts below fall after bytes 1, 2, 1000, 1502 and 1503, the last one between
    // the two length bytes of the strm frame.
    const QByteArray big = frame("blob", QByteArray(1496, 'x'));
    const QByteArray t = strm(Strm::of('t'));
    // Between the length bytes, inside the body, and at the next frame's start.
    slimproto().splitNextWrite({1, 2, 1000, int(big.size()), int(big.size()) + 1});
    slimproto().send(big + t);
    // Each turn lets the client read what has arrived before the next piece is released; releasing
    // them all at once could join them again.
    while (slimproto().holdingConnections() > 0) {
        QCoreApplication::processEvents();  // gives each piece a chance to arrive on its own
        slimproto().releaseHeld();
    }
    // The blob is handled and leaves no event. The strm has no subscriber here, so its status
    // proves that the reader was still in step after the cuts.
    EXPECT_EQ(eventsUntil("strm"), QList<QByteArray>{"strm"});
    ASSERT_EQ(blob.packets.size(), 1);
    EXPECT_EQ(ZVSlimProtoCodec::textBytes(blob.packets[0].value("data")), big.mid(2));
}

TEST_F(SlimProtoClient, IgnoresFramesTooShortForTheirFields)
{
    ASSERT_TRUE(connectClient());
    // The strm body has 14 bytes where its fixed fields need 28, the aude lacks one of its two
    // bytes after the opcode, and the last frame is shorter than an opcode. None of them may cause
    // an answer or cost the connection.
    slimproto().send(frame("strm", QByteArray(10, 't')));
    slimproto().send(frame("aude", QByteArray(1, '\1')));
    slimproto().send(frame("ab", QByteArray()));
    EXPECT_TRUE(eventsAfterSentinel().isEmpty());
    EXPECT_TRUE(client_->isConnected());
    EXPECT_TRUE(logs_.filter("too short, ignored").size() == 2);
}

TEST_F(SlimProtoClient, ADisconnectFromTheServerIsFinal)
{
    ASSERT_TRUE(connectClient());
    slimproto().send(frame("dsco", QByteArray()));
    ASSERT_TRUE(waitFor([&] { return slimproto().openConnections() == 0; }));
    // Cancelled, not NotConnected, is the state that a dropped or refused connection does not end
    // in: from NotConnected a retry follows, from here none does.
    EXPECT_EQ(client_->sState(), ZVTCPStream::Cancelled);
    EXPECT_FALSE(Scheduler::instance().isPending(client_.get(), "reconnect"));  // no retry to come
    EXPECT_TRUE(slimproto().events().isEmpty());
    EXPECT_FALSE(client_->send(Dict{{"opcode", "STAT"}, {"event", "STMt"}}));
}

TEST_F(SlimProtoClient, ReconnectsWhenTheServerDropsAndSaysItWasStreaming)
{
    QObject owner;
    // Adds isStreaming to the default status, which is what the HELO of a later connection draws
    // its reconnect flag from.
    client_->setStatusPacketCallback(&owner, [this](const QString& event, const Value& ts) {
        Dict s = client_->defaultStatusCallback(event, ts);
        s.insert("isStreaming", true);
        return s;
    });
    ASSERT_TRUE(connectClient());
    EXPECT_FALSE(slimproto().helos().constLast().reconnect());  // no frame handled yet

    // The flag needs a handled frame as well as the streaming status, so this one has to be dealt
    // with before the connection is dropped.
    slimproto().send(setd(0));
    eventsUntil("setd");
    slimproto().dropConnections();
    // The client must have noticed the loss before the clock moves, since the retry interval
    // counts from that moment.
    ASSERT_TRUE(waitFor([&] { return client_->sState() == ZVTCPStream::NotConnected; }));
    clock_->advance(ZVTCPStream::kRetryInterval);
    ASSERT_TRUE(waitFor([&] { return slimproto().helos().size() == 2; }));
    EXPECT_TRUE(slimproto().helos().constLast().reconnect());
}

TEST_F(SlimProtoClient, RetriesAConnectionStartedBeforeTheServerListens)
{
    ClosedPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    // Constructed on the reserved port but not listening yet. The port is released only after the
    // refusal was seen, so the first attempt cannot succeed by chance.
    SlimProtoDouble late(port);
    client_->setSlimProtoPort(port);

    ASSERT_TRUE(client_->connect(server_));
    ASSERT_TRUE(waitFor([&] { return client_->sState() == ZVTCPStream::NotConnected; }));  // refused
    closed.release();
    ASSERT_TRUE(late.listen());
    clock_->advance(ZVTCPStream::kRetryInterval);
    ASSERT_TRUE(waitFor([&] { return late.helos().size() == 1; }));
    EXPECT_TRUE(client_->isConnected());
}

// However long the server refuses, the next attempt comes 5 s after the last one failed.
TEST_F(SlimProtoClient, RetriesEveryFiveSecondsWhileTheServerRefuses)
{
    ClosedPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    client_->setSlimProtoPort(port);
    // Counts failed attempts by their log lines, because the state is NotConnected after each of
    // them and could not tell one from the next.
    const auto refusals = [&] { return logs_.filter("stream error").size(); };

    ASSERT_TRUE(client_->connect(server_));
    ASSERT_TRUE(waitFor([&] { return refusals() == 1; }));
    // The first refusal came from connect(), so these rounds see attempts 2 to 6. Each one waits
    // for its refusal before the clock moves again, as the next interval starts there.
    for (int n = 2; n <= 6; ++n) {
        // Stops 0.01 s short of the interval, where no attempt may have begun; the second advance
        // completes it.
        clock_->advance(ZVTCPStream::kRetryInterval - 0.01);
        EXPECT_EQ(client_->sState(), ZVTCPStream::NotConnected) << "too early, attempt " << n;
        clock_->advance(0.01);
        ASSERT_TRUE(waitFor([&] { return refusals() == n; })) << "attempt " << n;
    }
    SlimProtoDouble late(port);
    closed.release();
    ASSERT_TRUE(late.listen());
    clock_->advance(ZVTCPStream::kRetryInterval);
    ASSERT_TRUE(waitFor([&] { return late.helos().size() == 1; }));
}

// A connection dropped for a reason of the client's comes back by itself within 5 s, unless the
// owner had disconnected.
TEST_F(SlimProtoClient, ComesBackAfterADisconnectionUnlessTheOwnerEndedIt)
{
    ASSERT_TRUE(connectClient());
    client_->handleDisconnect("no answer");
    EXPECT_TRUE(logged("disconnecting due to no answer"));
    ASSERT_TRUE(waitFor([&] { return slimproto().openConnections() == 0; }));
    clock_->advance(5.0);
    ASSERT_TRUE(waitFor([&] { return slimproto().helos().size() == 2 && client_->isConnected(); }));

    client_->disconnect();
    // After the owner's disconnect() the same call must leave neither its own timer nor a retry
    // behind.
    client_->handleDisconnect("no answer");
    EXPECT_FALSE(Scheduler::instance().isPending(client_.get(), "handleDisconnect"));
    EXPECT_FALSE(Scheduler::instance().isPending(client_.get(), "reconnect"));
}

TEST_F(SlimProtoClient, TheServCommandSendsItsSyncGroupInOneHelo)
{
    ASSERT_TRUE(connectClient());
    // Names the server the client is already connected to, so no second connection is made and the
    // group is only stored for the next HELO.
    slimproto().send(serv(0x7f000001, "0123456789"));
    ASSERT_TRUE(waitFor([&] { return logged("ZVSlimProto:_connectToAddr - already connected to 127.0.0.1"); }));
    EXPECT_TRUE(logged("slimproto serv command - syncgroupid=0123456789"));
    EXPECT_EQ(client_->capabilities().value("SyncgroupID").toString(), "0123456789");

    // Two reconnections follow: the second HELO carries the stored group, and the third shows that
    // sending it once used it up.
    for (int n = 2; n <= 3; ++n) {
        slimproto().dropConnections();
        ASSERT_TRUE(waitFor([&] { return client_->sState() == ZVTCPStream::NotConnected; }));
        clock_->advance(ZVTCPStream::kRetryInterval);
        ASSERT_TRUE(waitFor([&] { return slimproto().helos().size() == n; }));
    }
    EXPECT_EQ(slimproto().helos().at(1).capability("SyncgroupID"), "0123456789");
    EXPECT_FALSE(slimproto().helos().at(2).capability("SyncgroupID"));
}

TEST_F(SlimProtoClient, ConnectsByAddressNumber)
{
    // This has to come before the call with a real address, which stores a last server and would
    // make the request valid.
    client_->connectIp(0, std::nullopt);
    EXPECT_TRUE(logged("no last SC ip address stored - ignore connection request"));
    client_->connectIp(0, 1);  // 1 names no server to remember
    EXPECT_EQ(client_->sState(), ZVTCPStream::NotConnected);  // no attempt made

    client_->connectIp(std::nullopt, 0x7f000001);
    EXPECT_EQ(client_->lastServerIP(), "127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return slimproto().helos().size() == 1; }));
    EXPECT_EQ(client_->server(), server_);
}

TEST_F(SlimProtoClient, DropsAFrameCutShortByTheEndOfTheConnection)
{
    Subscriber strm;
    client_->subscribeToOpcode("strm", &strm, strm.action());
    ASSERT_TRUE(connectClient());
    // A strm frame has 30 bytes before its request, 2 of length and 28 of opcode and fields.
    // Cutting at 40 leaves the fields whole and the request 10 bytes long, so only the length
    // tells that the frame is incomplete.
    slimproto().dropNextWriteAt(40);
    slimproto().sendStrm(Strm::start(9000, streamRequest("0a:0b:0c:0d:0e:0f")));
    ASSERT_TRUE(waitFor([&] { return logs_.filter("connection ended inside a frame").size() == 1; }));
    EXPECT_TRUE(strm.packets.isEmpty());
    clock_->advance(ZVTCPStream::kRetryInterval);
    ASSERT_TRUE(waitFor([&] { return slimproto().helos().size() == 2; }));
    slimproto().sendStrm(Strm::of('t'));
    ASSERT_TRUE(waitFor([&] { return strm.packets.size() == 1; }));  // a new connection starts with a length
}
