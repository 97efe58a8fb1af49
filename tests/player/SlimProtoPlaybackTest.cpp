// The second client's playback handler against the double's SlimProto
// server, with a decoder and audio streams that the tests script.
#include "SlimProtoTestSupport.h"

#include "ZVPlayback.h"
#include "ZVSlimProtoCodec.h"

using namespace SlimProtoFrames;

namespace {

// Records every call as a line; answers the status the test sets.
struct ScriptedDecoder final : ZVSPDecode {
    // One line per call, in order. SetUp empties it once the client is connected, so a test's list
    // starts with its own first call.
    QStringList calls;
    // Stays until the test replaces it: each tick reads the same figures again, which is how the
    // tests show that a report comes once and not on every tick.
    Dict nextStatus = Dict::null();
    Dict packet = Dict::null();
    Start started;
    void initAudio(ZVSlimProto&) override { calls << "initAudio"; }
    Dict status() override { return nextStatus; }
    void start(const Start& s) override
    {
        started = s;
        calls << "start " + s.mode;
    }
    void stop() override { calls << "stop"; }
    void flush() override { calls << "flush"; }
    void resumeDecoder() override { calls << "resumeDecoder"; }
    void songEnded() override { calls << "songEnded"; }
    void pauseAudio(quint32 i) override { calls << QStringLiteral("pauseAudio %1").arg(i); }
    void resumeAudio(quint32 i) override { calls << QStringLiteral("resumeAudio %1").arg(i); }
    void skipAhead(quint32 i) override { calls << QStringLiteral("skipAhead %1").arg(i); }
    void audioEnable(int e) override { calls << QStringLiteral("audioEnable %1").arg(e); }
    void setGuid(const QString& g, int n) override { calls << QStringLiteral("setGuid %1 %2").arg(g).arg(n); }
    void audioGain(quint32 l, quint32 r) override { calls << QStringLiteral("audioGain %1 %2").arg(l).arg(r); }
    void captureGain(quint32 l, quint32 r) override { calls << QStringLiteral("captureGain %1 %2").arg(l).arg(r); }
    void capture(bool on) override { calls << QStringLiteral("capture %1").arg(on); }
    // The exchange leaves null behind, so a packet set by a test is handed out once and the next
    // call finds nothing queued.
    Dict dequeuePacket() override { return std::exchange(packet, Dict::null()); }
};

// Logs into the list of the ScriptedStreams that made it, so the lines outlive the stream, which
// the player may drop, and stand in one order with connect and flush.
struct ScriptedStream final : ZVSPStream {
    QStringList& calls;
    explicit ScriptedStream(QStringList& c) : calls(c) {}
    void disconnectStream() override { calls << "disconnectStream"; }
    void markLoop() override { calls << "markLoop"; }
    void icyMetaInterval(quint32 i) override { calls << QStringLiteral("icyMetaInterval %1").arg(i); }
    bool readData() override
    {
        calls << "readData";
        return true;
    }
    bool writeData(const QByteArray& b) override
    {
        calls << "write " + QString::fromLatin1(b);
        return true;
    }
};

struct ScriptedStreams final : ZVSPStreamClass {
    QStringList calls;
    // Not owned: connect hands the stream to its caller, so this dangles as soon as the caller
    // lets the stream go, until the next connect sets it again.
    ScriptedStream* last = nullptr;
    std::unique_ptr<ZVSPStream> connect(quint32 ip, quint16 port, ZVSPStreamDelegate&) override
    {
        calls << QStringLiteral("connect %1:%2").arg(ip, 0, 16).arg(port);
        auto s = std::make_unique<ScriptedStream>(calls);
        last = s.get();
        return s;
    }
    void loadLoop(const QString& f) override { calls << "loadLoop " + f; }
    void flush() override { calls << "flush"; }
};

class Playback : public SlimProtoTest {
protected:
    void SetUp() override
    {
        // The base makes client_, which is dereferenced for the handler below, so it goes first.
        SlimProtoTest::SetUp();
        playback_ = std::make_unique<ZVPlayback>(*client_, decoder_, streams_);
        ASSERT_TRUE(connectClient());
        decoder_.calls.clear();
    }
    void TearDown() override
    {
        // The handler was built on *client_, which the base destroys, so the handler has to go
        // before it.
        playback_.reset();
        SlimProtoTest::TearDown();
    }
    // A status of the decoder; the tests change the fields they need.
    static Dict decoding(int decodeState, int audioState)
    {
        return Dict{{"decodeState", decodeState}, {"audioState", audioState}, {"decodeFull", 0},     {"decodeSize", 100000},
                    {"bytesReceivedL", 0},        {"bytesReceivedH", 0},      {"outputTime", 0},     {"tracksStarted", 0},
                    {"elapsed", 0},               {"elapsed_jiffies", 0},     {"outputSize", 10000}, {"outputFull", 0}};
    }
    // The events of the status ticks that run in that many seconds.
    QList<QByteArray> ticks(double seconds)
    {
        // What is left is the ticks' own reports: older records are cleared first, and the
        // sentinel's answer comes behind whatever the ticks sent on the same connection.
        slimproto().clearRecords();
        clock_->advance(seconds);
        return eventsAfterSentinel();
    }
    void start(char autostart, int threshold = 0, char format = 'f')
    {
        // Nothing needs to listen on 9000, since ScriptedStreams opens no socket. Waiting for
        // "STMc" makes sure the client has handled the frame before the test goes on.
        Strm s = Strm::start(9000, "GET /stream.mp3 HTTP/1.0\r\n\r\n", format, autostart);
        s.threshold = quint8(threshold);
        slimproto().clearRecords();
        slimproto().sendStrm(s);
        eventsUntil("STMc");
    }

    ScriptedDecoder decoder_;
    ScriptedStreams streams_;
    std::unique_ptr<ZVPlayback> playback_;
};

}  // namespace

TEST_F(Playback, StartsAStreamFromTheServersOwnAddress)
{
    Strm s = Strm::start(9000, "GET /stream.mp3 HTTP/1.0\r\n\r\n", 'p');
    s.pcm16Stereo44k();
    // The high bit of 0x83 does not reach the decoder's polarity, which is expected to be 3.
    s.flags = 0x83;
    s.replayGain = 7;
    slimproto().sendStrm(s);
    EXPECT_EQ(eventsUntil("STMc"), (QList<QByteArray>{"STMf", "STMc"}));  // flushed, then connecting
    // The test puts no address into the frame, so the connect goes to the server's, 7f000001 being
    // 127.0.0.1.
    EXPECT_EQ(streams_.calls, (QStringList{"flush", "connect 7f000001:9000"}));
    EXPECT_EQ(decoder_.started.mode, "p");
    EXPECT_EQ(decoder_.started.pcmSampleRate, "3");
    EXPECT_EQ(decoder_.started.polarityInversion, 3);
    EXPECT_EQ(decoder_.started.replayGain, 7u);
    EXPECT_EQ(decoder_.started.transitionPeriod, 10);
    EXPECT_EQ(playback_->getSource(), "stream");

    // A scripted stream does not call its delegate, so the test does it in its place; the request
    // is written then and not by the start.
    playback_->streamWriteHeader(*streams_.last, QString());
    EXPECT_EQ(streams_.calls.constLast(), "write GET /stream.mp3 HTTP/1.0\r\n\r\n");

    // A second start drops the first stream without a DSCO.
    slimproto().clearRecords();
    slimproto().sendStrm(Strm::start(9000, "GET / HTTP/1.0\r\n\r\n"));
    eventsUntil("STMc");
    EXPECT_TRUE(streams_.calls.contains("disconnectStream"));
    EXPECT_TRUE(slimproto().packets("DSCO").isEmpty());
}

TEST_F(Playback, AnswersTheTransportCommands)
{
    // The interval goes to the decoder unchanged. It also decides the report of a pause: "STMp"
    // for 0, none for 3000, while an unpause gives "STMr" for both.
    const struct {
        Strm frame;
        QList<QByteArray> events;
        QStringList calls;
    } cases[] = {
        {Strm::of('u', 0), {"STMr"}, {"resumeAudio 0"}},
        {Strm::of('u', 2500), {"STMr"}, {"resumeAudio 2500"}},
        {Strm::of('p', 0), {"STMp"}, {"pauseAudio 0"}},
        {Strm::of('p', 3000), {}, {"pauseAudio 3000"}},
        {Strm::of('q'), {"STMf"}, {"stop"}},
        {Strm::of('f'), {"STMf"}, {"flush"}},
        {Strm::of('a', 4000), {}, {"skipAhead 4000"}},
        {Strm::of('x'), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.command);
        slimproto().clearRecords();
        decoder_.calls.clear();
        slimproto().sendStrm(c.frame);
        EXPECT_EQ(eventsAfterSentinel(), c.events);  // handled: no "strm" report
        // The sentinel is an "aude" and reaches the decoder as well, so just the leading lines are
        // compared.
        EXPECT_EQ(decoder_.calls.mid(0, int(c.calls.size())), c.calls);
    }
    slimproto().clearRecords();
    slimproto().sendStrm(Strm::of('t', 1000));
    eventsUntil("STMt");
    EXPECT_EQ(slimproto().stats().constLast().serverTimestamp, 1000u);
}

TEST_F(Playback, PassesAudioCommandsOnAndReportsThem)
{
    slimproto().send(aude(true, false));
    QByteArray cont = "cont";
    // The byte 1 turns looping on; the count 0002 and the two letters after it come out as
    // "setGuid ab 2".
    cont += QByteArray::fromHex("00002000") + char(1) + QByteArray::fromHex("0002") + "ab";
    slimproto().send(frame("cont", cont.mid(4)));
    EXPECT_EQ(eventsUntil("cont"), (QList<QByteArray>{"aude", "cont"}));
    EXPECT_TRUE(decoder_.calls.contains("audioEnable 0"));  // the enable byte is the DAC's
    EXPECT_TRUE(decoder_.calls.contains("setGuid ab 2"));
    EXPECT_TRUE(playback_->isLooping());
    start('1');
    EXPECT_FALSE(playback_->isLooping());  // a start clears it
}

TEST_F(Playback, TakesVolumeOnlyInSequence)
{
    Audg a = audgForVolume(50);
    a.sequenceNumber = 5;  // local is 1
    slimproto().send(audg(a));
    a.sequenceNumber = 1;
    a.gainL = 1234;
    slimproto().send(audg(a));
    EXPECT_TRUE(eventsAfterSentinel().isEmpty());  // handled, in sync or not
    // One line for two frames: the one numbered 5 changed nothing. 16384 is the right gain that
    // audgForVolume(50) gave, left as it was.
    EXPECT_EQ(decoder_.calls.filter("audioGain"), QStringList{"audioGain 1234 16384"});
    EXPECT_TRUE(logged("server sequence # out of sync. server: 5  local: 1"));

    decoder_.calls.clear();
    // 99 is the top: 250 is held to the same 65536. Volume 0 gives 16 and not 0.
    playback_->setVolume(99);
    playback_->setVolume(0);
    playback_->setVolume(250);
    EXPECT_EQ(decoder_.calls, (QStringList{"audioGain 65536 65536", "audioGain 16 16", "audioGain 65536 65536"}));
    // Gain back to volume, which is no exact inverse: setVolume(0) sends 16, which reads as 1, and
    // setVolume(99) sends 65536, which reads as 98.
    EXPECT_EQ(ZVPlayback::translateServerGain(15), 0);
    EXPECT_EQ(ZVPlayback::translateServerGain(16), 1);
    EXPECT_EQ(ZVPlayback::translateServerGain(2049), 38);
    EXPECT_EQ(ZVPlayback::translateServerGain(65536), 98);
}

TEST_F(Playback, ReportsADecoderUnderrunOnce)
{
    start('1');
    // Two ticks see the same underrun state 2, yet one "STMd" and one songEnded come of it.
    decoder_.nextStatus = decoding(2, 0);
    EXPECT_EQ(ticks(2 * ZVPlayback::kStatusInterval), QList<QByteArray>{"STMd"});
    EXPECT_EQ(decoder_.calls.count("songEnded"), 1);
    // With a stream and the error bits, the report is "STMn" first.
    decoder_.nextStatus = decoding(0, 0);
    // A tick with the state clear ends the first underrun, so that the next one is reported anew.
    ticks(ZVPlayback::kStatusInterval);
    decoder_.nextStatus = decoding(4 | 8, 0);
    EXPECT_EQ(ticks(ZVPlayback::kStatusInterval), (QList<QByteArray>{"STMn", "STMd"}));
    // The audio runs dry after the decoder did; once that is reported, the output underrun follows.
    decoder_.nextStatus = decoding(4, 2);
    EXPECT_EQ(ticks(ZVPlayback::kStatusInterval), QList<QByteArray>{"STMu"});
    EXPECT_EQ(ticks(2 * ZVPlayback::kStatusInterval), QList<QByteArray>{"STMo"});
}

TEST_F(Playback, ResumesOrReportsFullByAutostart)
{
    start('1', 10);
    // 11 bytes received pass the threshold of 10. Both starts of this test get the same figures:
    // autostart '1' resumes the audio and reports nothing, '0' reports "STMl" and does not resume.
    Dict buffered = decoding(0, 0);
    buffered.insert("bytesReceivedL", 11);
    buffered.insert("outputTime", 51);
    decoder_.nextStatus = buffered;
    EXPECT_TRUE(ticks(3 * ZVPlayback::kStatusInterval).isEmpty());
    EXPECT_EQ(decoder_.calls.count("resumeAudio 0"), 1);

    decoder_.calls.clear();
    start('0', 10);
    EXPECT_EQ(ticks(3 * ZVPlayback::kStatusInterval), QList<QByteArray>{"STMl"});
    EXPECT_EQ(decoder_.calls.count("resumeAudio 0"), 0);

    // Enough decoded: the decoder resumes once; a started track reports "STMs", then "STMt" every second.
    buffered.insert("decodeFull", 4096);
    decoder_.nextStatus = buffered;
    ticks(2 * ZVPlayback::kStatusInterval);
    EXPECT_EQ(decoder_.calls.count("resumeDecoder"), 1);
    Dict playing = decoding(1, 0);
    playing.insert("tracksStarted", 1);
    decoder_.nextStatus = playing;
    const QList<QByteArray> events = ticks(2.25);
    EXPECT_EQ(events.mid(0, 2), (QList<QByteArray>{"STMs", "STMt"}));
    EXPECT_EQ(events.count("STMt"), 2);
}

TEST_F(Playback, DisconnectsTheStreamAsItEnds)
{
    // The reason byte: 1 for an error text, 2 for the flag, 0 for a plain end.
    const struct {
        QString error;
        bool flag;
        int reason;
    } cases[] = {{"reset", false, 1}, {QString(), true, 2}, {QString(), false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        start('1');
        slimproto().clearRecords();
        playback_->streamReadClose(*streams_.last, c.error, c.flag);
        ASSERT_TRUE(waitFor([&] { return slimproto().packets("DSCO").size() == 1; }));
        EXPECT_EQ(slimproto().packets("DSCO").at(0).body, QByteArray(1, char(c.reason)));
        // The handler has let the stream go, so streams_.last must not be used again before the
        // next start.
        EXPECT_FALSE(playback_->stream());
    }
    // Headers are passed on verbatim, and without a stream too: the last round has closed it.
    playback_->streamHttpHeaders("HTTP/1.0 200 OK\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return slimproto().packets("RESP").size() == 1; }));
    EXPECT_EQ(slimproto().packets("RESP").at(0).body, "HTTP/1.0 200 OK\r\n\r\n");
}

TEST_F(Playback, ALocalPauseTimesOutUnlessTheServerSetsTheVolume)
{
    playback_->startLocalPauseTimeout();
    EXPECT_TRUE(playback_->isLocalPauseOrStopTimeoutActive());
    clock_->advance(ZVPlayback::kLocalTimeout);
    EXPECT_EQ(eventsUntil("STMp"), QList<QByteArray>{"STMp"});
    EXPECT_FALSE(playback_->isLocalPauseOrStopTimeoutActive());

    playback_->startLocalStopTimeout();
    Audg volume = audgForVolume(20);
    // Without a sequence number there is nothing to be out of step with, so the volume counts and
    // ends the timeout.
    volume.sequenceNumber = std::nullopt;
    slimproto().send(audg(volume));
    eventsAfterSentinel();
    EXPECT_FALSE(playback_->isLocalPauseOrStopTimeoutActive());
}

TEST_F(Playback, CaptureTakesTheSourceAndItsGain)
{
    playback_->setCaptureVolume(99);
    playback_->setCapturePlayMode("play");
    EXPECT_EQ(playback_->getSource(), "capture");
    playback_->setCapturePlayMode("pause");
    playback_->setCapturePlayMode(QString());
    EXPECT_EQ(playback_->getSource(), "off");
    // The volume set beforehand is not sent until the capture begins; a pause mutes it with a gain
    // of 0 but keeps capture on, and the empty mode ends it.
    EXPECT_EQ(decoder_.calls, (QStringList{"stop", "capture 1", "captureGain 65536 65536", "captureGain 0 0", "capture 0"}));
    // A stop leaves a capture source alone.
    playback_->setCapturePlayMode("play");
    decoder_.calls.clear();
    slimproto().sendStrm(Strm::of('q'));
    eventsUntil("STMf");
    EXPECT_FALSE(decoder_.calls.contains("stop"));
}

TEST_F(Playback, TheStatusCarriesTheDecodersFigures)
{
    Dict s = decoding(0, 0);
    // Milliseconds in, whole seconds out: 61500 is reported as 61.
    s.insert("elapsed", 61500);
    s.insert("outputFull", 77);
    decoder_.nextStatus = s;
    playback_->setSignalStrength(80);
    slimproto().sendStrm(Strm::of('t', 9));
    eventsUntil("STMt");
    const Stat stat = slimproto().stats().constLast();
    EXPECT_EQ(stat.elapsedSeconds, 61u);
    EXPECT_EQ(stat.outputBufferFullness, 77u);
    EXPECT_EQ(stat.signalStrength, 80);
    EXPECT_EQ(stat.serverTimestamp, 9u);

    // Queued packets of the decoder go out on the next tick.
    decoder_.packet = Dict{{"opcode", "META"}, {"data", "meta"}};
    clock_->advance(ZVPlayback::kStatusInterval);
    ASSERT_TRUE(waitFor([&] { return !slimproto().packets("META").isEmpty(); }));
    EXPECT_EQ(slimproto().packets("META").at(0).body, "meta");
}
