// The SlimProto client against the double's SlimProto server and audio
// source over loopback: its HELO, the STAT that answers every frame and
// every change of its streamer, the stream commands, the status tick on the
// manual clock, malformed frames, and its connection's life.
#include "AudioSourceDouble.h"
#include "ClosedPort.h"
#include "AudioStreamer.h"
#include "AudioTestSupport.h"
#include "DeviceInfo.h"
#include "Log.h"
#include "MacAddress.h"
#include "NetworkUtilities.h"
#include "NotificationRecorder.h"
#include "PacketUtilities.h"
#include "Scheduler.h"
#include "SlimProtoDouble.h"
#include "SqueezeController.h"
#include "TestMedia.h"

#include <QHostAddress>
#include <QTest>

#include <gtest/gtest.h>

using SlimProtoFrames::Strm;

namespace {

// The sockets and the decoding run in real time, so the tests wait for their effects; the status
// tick runs on the manual clock and comes when a test advances it.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = &Scheduler::useManualClock();
        Log::setSink([this](const QString& line) { logs_.append(line); });
        ASSERT_TRUE(slim_.listen());
        ASSERT_TRUE(source_.listen());
        client_.setServerPort(slim_.port());
    }
    void TearDown() override
    {
        // The client goes down while the manual clock and the sink are still in place. The sink
        // captures this, so it is taken off before the fixture is destroyed.
        client_.disconnect();
        Log::setSink({});
        Scheduler::useSystemClock();
    }

    // Good for the first connection of a test: HELOs add up over reconnects, so a second call
    // would wait in vain for a count of exactly one.
    bool start(bool lossless = true)
    {
        client_.initSingleton(QStringLiteral("127.0.0.1"), lossless);
        return QTest::qWaitFor([&] { return slim_.helos().size() == 1; }, 5000);
    }
    QList<QByteArray> events() const { return slim_.events(); }
    // The STAT events after the mark, once the predicate holds for them.
    bool eventsReach(const std::function<bool(const QList<QByteArray>&)>& holds, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            // Every poll lets a stalled source go on, so a test that needs the stall to last must
            // wait in another way.
            source_.releaseHeld();
            return holds(slim_.events());
        }, ms);
    }
    // Other events may stand between the wanted ones: with "STMp", "STMd" wanted and "STMp",
    // "STMt", "STMd" seen, at goes 1, 1, 2 and the answer is true.
    bool sawInOrder(const QList<QByteArray>& wanted) const
    {
        const QList<QByteArray> seen = slim_.events();
        qsizetype at = 0;
        for (const QByteArray& e : seen)
            if (at < wanted.size() && e == wanted[at])
                ++at;
        return at == wanted.size();
    }
    Strm startFrame(char format = 'f', char autostart = '1')
    {
        Strm s = Strm::start(source_.port(), SlimProtoFrames::streamRequest(QStringLiteral("02:00:00:00:00:01")), format, autostart);
        s.serverIp = 0x7f000001;
        return s;
    }
    // The latest one, searched from the end. Empty if the event has not come, so callers that
    // dereference it wait for the event first.
    std::optional<SlimProtoFrames::Stat> lastStat(const QByteArray& event) const
    {
        const QList<SlimProtoFrames::Stat> stats = slim_.stats();
        for (qsizetype i = stats.size() - 1; i >= 0; --i)
            if (stats[i].event == event)
                return stats[i];
        return std::nullopt;
    }

    ManualClock* clock_ = nullptr;
    SlimProtoDouble slim_;
    AudioSourceDouble source_;
    CaptureAll capture_;
    SqueezeController client_;
    // Declared after client_ and so destroyed before it; by then TearDown has taken off the sink
    // that appends here.
    QStringList logs_;
};

}  // namespace

TEST_F(ClientTest, HeloNamesThisMachineAndItsCapabilities)
{
    // The packet is 44 bytes plus the capability text: 39 characters make 83. Without lossless,
    // "alc,", "flc," and "pcm," drop out, 12 characters less, which makes 71.
    const struct {
        bool lossless;
        DeviceInfo::Idiom idiom;
        int size;
        const char* capabilities;
    } cases[] = {
        {true, DeviceInfo::Idiom::Phone, 83, "alc,aac,ogg,flc,mp3,pcm,Model=ZorvoiPod"},
        {false, DeviceInfo::Idiom::Phone, 71, "aac,ogg,mp3,Model=ZorvoiPod"},
        {true, DeviceInfo::Idiom::Tablet, 83, "alc,aac,ogg,flc,mp3,pcm,Model=ZorvoiPad"},
    };
    for (const auto& c : cases) {
        DeviceInfo::setIdiom(c.idiom);
        const QByteArray packet = SlimProtoPackets::helo(NetworkUtilities::getMacAddressForAdaptor(),
                                                         NetworkUtilities::getUUIDforDevice(), c.lossless,
                                                         c.idiom == DeviceInfo::Idiom::Tablet);
        EXPECT_EQ(packet.size(), c.size);
        // The length field leaves out the opcode and itself, 8 bytes together: 75 for a packet of
        // 83.
        EXPECT_EQ(PacketUtilities::unpackN4(packet, 4), uint32_t(c.size - 8));
        const auto helo = SlimProtoFrames::parseHelo(packet.mid(8));
        ASSERT_TRUE(helo);
        EXPECT_EQ(helo->deviceId, 12);
        EXPECT_EQ(helo->capabilities, QString::fromLatin1(c.capabilities));
        EXPECT_EQ(helo->wlanChannels, 0x1FFF);
    }
    // The idiom is global state and would carry over into the later tests.
    DeviceInfo::setIdiom(DeviceInfo::Idiom::Phone);
    // A MAC text too short leaves no byte unset.
    EXPECT_EQ(SlimProtoPackets::helo(QByteArray("\x02\x00", 2), {}, true, false).mid(10, 22), QByteArray("\x02", 1) + QByteArray(21, '\0'));

    ASSERT_TRUE(start());
    // The server lists it under the address the application takes as its own.
    EXPECT_EQ(slim_.helos().first().mac, NetworkUtilities::getMacAddressAsStringForAdaptor());
    EXPECT_TRUE(client_.connected());
}

TEST_F(ClientTest, EveryFrameIsAnsweredByItsOwnStat)
{
    NotificationRecorder connected(SqueezeController::PLAYERCONNECTED);
    ASSERT_TRUE(start());
    // A 't' is answered twice, by "STMt" with its time stamp and by "strm" without one, so three
    // frames make five events.
    slim_.sendStrm(Strm::of('t', 1000));
    slim_.send(SlimProtoFrames::audg(SlimProtoFrames::audgForVolume(40)));
    slim_.sendStrm(Strm::of('t', 7));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.size() >= 5; }));
    EXPECT_EQ(events(), (QList<QByteArray>{"STMt", "strm", "audg", "STMt", "strm"}));
    const QList<SlimProtoFrames::Stat> stats = slim_.stats();
    EXPECT_EQ(stats[0].serverTimestamp, 1000u);
    EXPECT_EQ(stats[1].serverTimestamp, 0u);
    EXPECT_EQ(stats[3].serverTimestamp, 7u);
    // Gives a second notification, had one been posted, the chance to arrive before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(connected.seen.size(), 1);  // the first "strm" only
}

TEST_F(ClientTest, JiffiesCountFromTheStart)
{
    ASSERT_TRUE(start());
    // A jiffy is a millisecond: 5 seconds on the clock before the status read as 5000.
    clock_->advance(5.0);
    slim_.sendStrm(Strm::of('t'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("strm"); }));
    EXPECT_NEAR(double(slim_.stats().first().jiffies), 5000.0, 1.0);
}

TEST_F(ClientTest, AStartPlaysTheStreamAndReportsEachStep)
{
    const TestMedia::Recipe recipe{"flac", 1.5};
    source_.serve(TestMedia::bytes(recipe));
    ASSERT_TRUE(start());
    slim_.sendStrm(startFrame('f', '1'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
    // "STMt" belongs to autostart '1': the same start with '0' goes from "STMh" straight to
    // "strm".
    EXPECT_EQ(events().mid(0, 5), (QList<QByteArray>{"STMc", "STMf", "STMh", "STMt", "strm"}));
    EXPECT_TRUE(sawInOrder({"STMl", "STMe", "STMs", "STMd"}));
    EXPECT_FALSE(events().contains("STMn"));
    EXPECT_EQ(capture_.bytes(), TestMedia::signal(recipe));
    // What was queued has played: the fullness reported is back to nothing.
    EXPECT_EQ(lastStat("STMd")->bufferFullness, 0u);
    EXPECT_GT(lastStat("STMd")->bytesReceived, 0u);
    EXPECT_EQ(source_.requests().first(), SlimProtoFrames::streamRequest(QStringLiteral("02:00:00:00:00:01")));
    // Once played out, the next tick says so, once.
    clock_->advance(1.0);
    // A second tick, so that a repeated "STMu" would show.
    clock_->advance(1.0);
    // The status serves as a marker: its "strm" is the second after the start's, and what the
    // ticks sent lies before it.
    slim_.sendStrm(Strm::of('t'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.last() == "strm" && e.count("strm") == 2; }));
    EXPECT_EQ(events().count("STMu"), 1);
    EXPECT_EQ(events().count("STMd"), 1);
}

TEST_F(ClientTest, WithoutAutostartOutputWaitsForUnpause)
{
    // The stream is expected to start in the same way for an unpause with an interval as for one
    // without.
    for (const quint32 interval : {0u, 500u}) {
        SCOPED_TRACE(interval);
        // Fresh in each round, so the bytes compared are those of this stream alone.
        CaptureAll capture;
        slim_.clearRecords();
        const TestMedia::Recipe recipe{"flac", 0.5};
        source_.serve(TestMedia::bytes(recipe));
        // The second round keeps the connection of the first; start() would not accept a second
        // HELO.
        if (!client_.connected()) {
            ASSERT_TRUE(start());
        }
        slim_.sendStrm(startFrame('f', '0'));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMl"); }));
        EXPECT_EQ(events().mid(0, 4), (QList<QByteArray>{"STMc", "STMf", "STMh", "strm"}));
        // Primed is loaded but silent: "STMl" has been sent, yet no byte may leave before the 'u'.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client_.streamer()->state() == AudioStreamer::Primed; }, 5000));
        EXPECT_TRUE(capture.bytes().isEmpty());
        slim_.sendStrm(Strm::of('u', interval));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
        EXPECT_TRUE(sawInOrder({"STMr", "strm", "STMs", "STMd"}));
        EXPECT_EQ(capture.bytes(), TestMedia::signal(recipe));
    }
}

TEST_F(ClientTest, PauseStopAndFlushAreAnswered)
{
    source_.serve(TestMedia::bytes({"flac", 30.0}));
    ASSERT_TRUE(start());
    // Paced output keeps the 30 seconds playing while the commands arrive; taken at full speed,
    // the stream could be over before the pause.
    CaptureAll paced(PacedOutput::Pace::RealTime);
    slim_.sendStrm(startFrame('f', '1'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMs"); }));
    slim_.sendStrm(Strm::of('p'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMp"); }));
    EXPECT_TRUE(client_.streamer()->isPaused());
    clock_->advance(1.0);  // the tick of a paused stream
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.count("STMp") == 2; }));
    // 4096 samples of 2 channels and 2 bytes are 16384 bytes a buffer, 393216 in all.
    EXPECT_EQ(lastStat("STMp")->bufferSize, 24u * 16384);  // 24 buffers of a FLAC frame of 4096 stereo samples
    slim_.clearRecords();
    slim_.sendStrm(Strm::of('q'));
    // "STMf" and "strm" answer the stop first and "STMd" may follow later, so it is awaited before
    // the order is checked.
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
    EXPECT_EQ(events().mid(0, 2), (QList<QByteArray>{"STMf", "strm"}));
    slim_.clearRecords();
    // Nothing plays any more, and the flush still gets its two reports ahead of the "strm".
    slim_.sendStrm(Strm::of('f'));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.size() >= 3; }));
    EXPECT_EQ(events(), (QList<QByteArray>{"STMf", "STMp", "strm"}));
}

// The server takes "STMd" for "ready for the next track" of the stream it started last: the
// stream that a start replaced must not send one for it.
TEST_F(ClientTest, ANewStreamIsToldDoneOnlyOnceItsOwnDataHasEnded)
{
    const struct {
        const char* name;
        bool stopFirst;
    } cases[] = {
        {"q and s in one write", true},
        {"s while one plays", false},
    };
    CaptureAll paced(PacedOutput::Pace::RealTime);
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slim_.clearRecords();
        source_.serve(TestMedia::bytes({"flac", 30.0}));
        slim_.sendStrm(startFrame('f', '1'));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMs"); }));

        source_.serve(TestMedia::bytes({"flac", 0.5}));
        slim_.clearRecords();
        // Ends the connection with the round: the slot captures locals by reference and must not
        // outlive them.
        QObject context;
        QList<int> statesAtDone;
        QObject::connect(&slim_, &SlimProtoDouble::packetReceived, &context,
                         [&](SlimProtoDoubleConnection*, const SlimProtoFrames::ClientPacket& p) {
            // The streamer's state is taken as the report arrives. An early "STMd", for the
            // replaced stream, would find the new one not yet Idle; -1 stands for no streamer.
            if (p.opcode == "STAT" && p.body.startsWith("STMd"))
                statesAtDone.append(client_.streamer() ? client_.streamer()->state() : -1);
        });
        // Joined into one write, so the start can reach the client before it has finished with the
        // stop.
        slim_.send((c.stopFirst ? SlimProtoFrames::strm(Strm::of('q')) : QByteArray()) + SlimProtoFrames::strm(startFrame('f', '1')));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
        EXPECT_TRUE(sawInOrder({"STMc", "STMh", "STMs", "STMd"}));
        EXPECT_EQ(events().count("STMd"), 1);
        EXPECT_EQ(statesAtDone, QList<int>{AudioStreamer::Idle});
        EXPECT_FALSE(events().contains("STMn"));
    }
}

// A pause holds the sound wherever it plays or is about to, and loses none of it.
TEST_F(ClientTest, APauseHoldsTheSoundUntilUnpause)
{
    enum class Where { Playing, Buffering, Tail };
    const struct {
        const char* name;
        Where where;
        TestMedia::Recipe media;
        char format;
    } cases[] = {
        {"playing", Where::Playing, {"flac", 20.0}, 'f'},
        // PCM: its reader ends a pass with what has come, so a stalled source lets the queue run dry.
        {"buffering", Where::Buffering, {"raw", 20.0}, 'p'},
        {"tail", Where::Tail, {"flac", 1.5}, 'f'},  // fewer bytes than the 24 buffers take: all received at once
    };
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slim_.clearRecords();
        GatedCapture output;
        const bool raw = c.format == 'p';
        const QByteArray file = raw ? TestMedia::signal(c.media) : TestMedia::bytes(c.media);
        source_.serve(file);
        // The stall position counts the reply's header as well, so it falls after a third of the
        // sound, about 6.7 of the 20 seconds; the open gate lets that much play out.
        if (c.where == Where::Buffering) {
            // The source stalls and the queue runs dry.
            source_.stallAt(int(source_.reply().header.size()) + int(file.size() / 3));
            output.open();
        } else {
            output.allowWrites(1);  // the queue's thread then waits in its next write
        }
        Strm frame = startFrame(c.format, '1');
        if (raw)
            frame.pcm16Stereo44k();
        slim_.sendStrm(frame);
        // A start replaces the streamer, so it is looked up anew on each poll and may be missing.
        const auto at = [&](int state) {
            AudioStreamer* s = client_.streamer();
            return s && s->state() == state;
        };
        // The pause has to hit the stream in just this state, so the state is reached first. In
        // the tail, StoppingEOF tells a stream that has received all its data from one being
        // stopped for another reason.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            switch (c.where) {
            case Where::Playing:
                return at(AudioStreamer::Playing) && output.writeAtGate();
            case Where::Buffering:
                return at(AudioStreamer::Buffering);
            case Where::Tail:
                return at(AudioStreamer::Stopping) && client_.streamer()->stopReason() == AudioStreamer::StoppingEOF &&
                       output.writeAtGate();
            }
            return false;
        }, 10000));
        const qsizetype before = output.bytes().size();
        slim_.sendStrm(Strm::of('p'));
        // Not eventsReach, which would release the stalled source before the pause is in force.
        ASSERT_TRUE(QTest::qWaitFor([&] { return events().contains("STMp"); }, 5000));
        EXPECT_TRUE(client_.streamer()->isPaused());

        // What would play now is held: a refilled ring stays queued, an open gate lets nothing out.
        if (c.where == Where::Buffering) {
            source_.releaseHeld();
            AudioStreamer* s = client_.streamer();
            // Two ways out: sound that escaped the pause, which the size check below then catches,
            // or proof that it is held, here 23 of the 24 buffers filled with nothing played. No
            // fixed delay is needed.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return output.bytes().size() != before || s->audioBufferFillSize() >= 23 * s->networkBufferSize();
            }, 10000));
        } else {
            output.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return output.bytes().size() != before || output.writeHeldByPause(); }, 10000));
        }
        EXPECT_EQ(output.bytes().size(), before);

        output.open();
        slim_.sendStrm(Strm::of('u'));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
        EXPECT_TRUE(sawInOrder({"STMp", "STMr", "STMd"}));
        // Equality with the full signal rules out both a gap and a repeat at the pause.
        EXPECT_EQ(output.bytes(), TestMedia::signal(c.media));
    }
}

// A pause that comes before a started stream is primed holds its output as well: it starts on "u".
TEST_F(ClientTest, APauseBeforeTheOutputStartsHoldsItUntilUnpause)
{
    const struct {
        const char* name;
        bool unpauseAtOnce;  // "u" follows in the same write, before the stream is primed
    } cases[] = {
        {"paused, then unpaused once primed", false},
        {"paused and unpaused before it is primed", true},
    };
    ASSERT_TRUE(start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slim_.clearRecords();
        CaptureAll capture;
        const TestMedia::Recipe recipe{"flac", 0.5};
        source_.serve(TestMedia::bytes(recipe));
        // Start and pause share a write so that the pause is there before the stream has data
        // enough to play.
        QByteArray write = SlimProtoFrames::strm(startFrame('f', '1')) + SlimProtoFrames::strm(Strm::of('p'));
        if (c.unpauseAtOnce)
            write += SlimProtoFrames::strm(Strm::of('u'));
        slim_.send(write);
        if (!c.unpauseAtOnce) {
            ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMl"); }));
            // Loading goes on under the pause, as without autostart: primed and reported, but not
            // started.
            EXPECT_EQ(client_.streamer()->state(), AudioStreamer::Primed);
            EXPECT_TRUE(capture.bytes().isEmpty());
            EXPECT_FALSE(events().contains("STMs"));
            slim_.sendStrm(Strm::of('u'));
        }
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
        EXPECT_TRUE(sawInOrder({"STMp", "STMr", "STMs", "STMd"}));
        // sawInOrder would skip an "STMs" sent too early and match a later one; the first index
        // does not.
        EXPECT_GT(events().indexOf("STMs"), events().indexOf("STMr"));
        EXPECT_EQ(capture.bytes(), TestMedia::signal(recipe));
    }
}

TEST_F(ClientTest, MalformedFramesAreLoggedAndIgnored)
{
    ASSERT_TRUE(start());
    // The two length bytes are cut off and made anew, high byte first, so the frame is well formed
    // and just too long.
    const QByteArray hugeRequest = SlimProtoFrames::strm(startFrame()).mid(2) + QByteArray(5000, 'x');
    QByteArray huge;
    huge.append(char(hugeRequest.size() >> 8)).append(char(hugeRequest.size() & 0xFF)).append(hugeRequest);
    const QList<QByteArray> frames = {
        QByteArray("\x00\x02st", 4),                    // shorter than an opcode
        SlimProtoFrames::frame("strm", "s1f"),          // a start without its fields
        SlimProtoFrames::frame("strm", QByteArray()),   // no command letter
        SlimProtoFrames::frame("strm", "t0m??????"),    // a status without its time stamp
        huge,                                           // a request over 4 KiB
    };
    for (const QByteArray& f : frames)
        slim_.send(f);
    slim_.sendFrame("zzzz", "what");  // unknown: answered, not acted on
    slim_.sendStrm(Strm::of('r'));    // a command letter it does not know
    // An ordinary status at the end: its answer shows that the client still finds the frame
    // boundaries after all that came before.
    slim_.sendStrm(Strm::of('t', 42));
    ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.count("strm") >= 2; }));
    // None of the five malformed frames gets a STAT; the log is expected to hold five lines with
    // "ignored" instead.
    EXPECT_EQ(events(), (QList<QByteArray>{"zzzz", "strm", "STMt", "strm"}));
    EXPECT_TRUE(logs_.contains("Confused"));
    EXPECT_EQ(logs_.filter("ignored").size(), 5);
    EXPECT_TRUE(client_.connected());
}

// A start that cannot be played still ends the stream that played, and its failure is told as
// any other: "STMn", then "STMd", and a streamer in place of the one that failed.
TEST_F(ClientTest, AStreamThatCannotBePlayedIsReportedAsAFailure)
{
    // Held for the whole test, since the third case connects to its port.
    const ClosedPort closed;
    const quint16 closedPort = closed.port();
    ASSERT_NE(closedPort, 0);
    ASSERT_TRUE(start());
    CaptureAll paced(PacedOutput::Pace::RealTime);
    // Two cases cannot be opened at all, as the log count at the end expects; the other two fail
    // later, on connecting or on the data.
    const struct {
        const char* name;
        std::function<void(Strm&)> change;
        QByteArray body;
    } cases[] = {
        {"port 0", [](Strm& s) { s.serverPort = 0; }, {}},
        {"an empty request", [](Strm& s) { s.request.clear(); }, {}},
        {"nobody listening", [closedPort](Strm& s) { s.serverPort = closedPort; }, {}},
        {"garbage", [](Strm&) {}, QByteArray(100000, '\x21')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source_.serve(TestMedia::bytes({"flac", 30.0}));
        slim_.clearRecords();
        slim_.sendStrm(startFrame('f', '1'));
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMs"); }));
        // Turns null when the streamer is destroyed, which shows below that the replaced one does
        // not linger.
        const QPointer<AudioStreamer> before = client_.streamer();

        source_.serve(c.body);
        slim_.clearRecords();
        Strm s = startFrame('f', '1');
        c.change(s);
        slim_.sendStrm(s);
        ASSERT_TRUE(eventsReach([](const QList<QByteArray>& e) { return e.contains("STMd"); }));
        EXPECT_EQ(events().mid(0, 5), (QList<QByteArray>{"STMc", "STMf", "STMh", "STMt", "strm"}));
        // Compared to the end of the list, so nothing may follow the "STMd", and "STMn" comes
        // right before it.
        EXPECT_EQ(events().mid(events().indexOf("STMn")), (QList<QByteArray>{"STMn", "STMd"}));
        EXPECT_FALSE(events().contains("STMs"));
        EXPECT_FALSE(client_.isPlaying());
        EXPECT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000));
        EXPECT_NE(client_.streamer(), nullptr);
    }
    EXPECT_EQ(logs_.filter("cannot be opened").size(), 2);
}

// The stream comes from the server's own address only when the start names none.
TEST_F(ClientTest, AStartStreamsFromTheAddressItNamesOrElseFromTheServer)
{
    // The server on an address of its own, where 0.0.0.0 taken as it stands would not lead.
    SlimProtoDouble server;
    AudioSourceDouble atServer;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(atServer.listen(QStringLiteral("127.0.0.2")));
    const struct {
        const char* name;
        quint32 address;
        AudioSourceDouble* source;
    } cases[] = {
        {"none named: the server's", 0, &atServer},
        {"one other than the server's", 0x7f000001, &source_},
    };
    client_.setServerPort(server.port());
    client_.initSingleton(QStringLiteral("127.0.0.2"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.helos().size() == 1; }, 5000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRecords();
        CaptureAll capture;
        const TestMedia::Recipe recipe{"flac", 0.3};
        c.source->serve(TestMedia::bytes(recipe));
        Strm s = Strm::start(c.source->port(), SlimProtoFrames::streamRequest(QStringLiteral("02:00:00:00:00:01")));
        s.serverIp = c.address;
        server.sendStrm(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.events().contains("STMd"); }, 10000));
        EXPECT_FALSE(server.events().contains("STMn"));
        EXPECT_EQ(c.source->requests().size(), 1);
        EXPECT_EQ(capture.bytes(), TestMedia::signal(recipe));
    }
}

TEST_F(ClientTest, DisconnectionsAndRestarts)
{
    NotificationRecorder gone(SqueezeController::PLAYERDISCONNECTED);
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_.connected(); }, 5000));
    client_.disconnect();
    // A disconnect of the client's own is not to be notified; posted events are delivered first,
    // so a late one would be seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.seen.isEmpty());
    EXPECT_FALSE(client_.connected());

    // A restart closes the connection it had before making the next.
    client_.initSingleton(QStringLiteral("127.0.0.1"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slim_.helos().size() == 2; }, 5000));
    client_.initSingleton(QStringLiteral("127.0.0.1"), true);
    // The HELO count shows the new connection, the single open one that the old has been closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slim_.helos().size() == 3 && slim_.openConnections() == 1; }, 5000));

    // Lost from the far side, the connection is notified, once, and the streamer goes with it.
    slim_.dropConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.seen.size() == 1; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(gone.seen.size(), 1);
    EXPECT_FALSE(client_.connected());
    EXPECT_EQ(client_.streamer(), nullptr);

    // A server that is not there: the connection never made is reported as well.
    const ClosedPort nowhere;
    client_.setServerPort(nowhere.port());
    client_.initSingleton(QStringLiteral("127.0.0.1"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.seen.size() == 2; }, 5000));
}
