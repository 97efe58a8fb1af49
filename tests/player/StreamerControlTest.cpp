// The streaming engine's control under load and faults: stopping never
// waits on a full ring of buffers or a stalled read, a short stream plays
// whole, "unpause" starts a primed stream, failures are kept for the client.
#include "StreamerTestSupport.h"
#include "ClosedPort.h"

#include "Alerts.h"
#include "AudioQueue.h"
#include "AudioSession.h"
#include "BackgroundTasks.h"
#include "DeviceKeys.h"
#include "HandOffQueue.h"
#include "HostClock.h"
#include "PcmChecks.h"
#include "ReaderChoice.h"
#include "RemoteControl.h"
#include "SocketReadStream.h"
#include "StreamReader.h"

#include <QCoreApplication>
#include <QThread>

#include <ogg/ogg.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <netdb.h>

namespace {

// Played at the pace of a sound card, so that buffers stay queued.
class PacedStreamerTest : public StreamerTest {
protected:
    CaptureAll paced_{PacedOutput::Pace::RealTime};
    // A long stream, not started: primed, and all its buffers queued.
    bool primedAndFull()
    {
        autoplay_ = false;
        source_.serve(TestMedia::bytes({"flac", 20.0}));
        point('f');
        streamer_.start();
        return reach(AudioStreamer::Primed) && allBuffersQueued();
    }
    bool allBuffersQueued()
    {
        return QTest::qWaitFor([&] {
            source_.releaseHeld();
            return streamer_.audioBufferFillSize() >= 23 * streamer_.networkBufferSize();
        }, 10000);
    }
};

// The Ogg file with the first page's identification header changed, its checksum made good again.
QByteArray withChannelCount(const QByteArray& file, uint8_t channels)
{
    QByteArray out = file;
    ogg_sync_state oy;
    ogg_sync_init(&oy);
    char* b = ogg_sync_buffer(&oy, long(out.size()));
    std::memcpy(b, out.constData(), size_t(out.size()));
    ogg_sync_wrote(&oy, long(out.size()));
    ogg_page page;
    if (ogg_sync_pageout(&oy, &page) == 1 && page.body_len > 11) {
        page.body[11] = channels;  // after type, "vorbis" and the version
        ogg_page_checksum_set(&page);
        out.replace(0, page.header_len, QByteArray(reinterpret_cast<const char*>(page.header), page.header_len));
        out.replace(page.header_len, page.body_len, QByteArray(reinterpret_cast<const char*>(page.body), page.body_len));
    }
    ogg_sync_clear(&oy);
    return out;
}

}  // namespace

TEST_F(PacedStreamerTest, StopReturnsWithEveryBufferQueuedWhilePrimed)
{
    ASSERT_TRUE(primedAndFull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return buffered_ == 1; }, 5000));
    streamer_.stop();
    EXPECT_TRUE(streamer_.isIdle());
    EXPECT_EQ(streamer_.audioBufferFillSize(), 0u);
    EXPECT_EQ(streamer_.errorCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(buffered_, 1);  // primed once
}

TEST_F(PacedStreamerTest, StopReturnsWithEveryBufferQueuedWhilePaused)
{
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        streamer_.pause();
        return streamer_.isPaused();
    }, 10000));
    ASSERT_TRUE(allBuffersQueued());
    streamer_.stop();
    EXPECT_TRUE(streamer_.isIdle());
}

TEST_F(PacedStreamerTest, AFailureWithEveryBufferQueuedEndsTheStream)
{
    ASSERT_TRUE(primedAndFull());
    {
        // Both before the stream can clean up: the second failure of a stream is dropped unsaid.
        std::lock_guard l(streamer_.lock());
        streamer_.failWithErrorCode(AudioStreamer::AudioStreamerFailed);
        streamer_.failWithErrorCode(AudioStreamer::AudioQueueStartFailed);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer_.isIdle(); }, 5000));
    EXPECT_EQ(streamer_.lastFailure(), AudioStreamer::AudioStreamerFailed);
    EXPECT_FALSE(logged(AudioStreamer::stringForErrorCode(AudioStreamer::AudioQueueStartFailed)));
    EXPECT_EQ(streamer_.audioBufferFillSize(), 0u);
}

// A failure recorded while no stream runs stays until a stream's clean-up: the next start
// first gives it its moment, and the stream it starts ends at once and clears it.
TEST_F(StreamerTest, AStartWhileAFailureIsRecordedWaitsAMomentFirst)
{
    streamer_.failWithErrorCode(AudioStreamer::AudioStreamerFailed);
    source_.serve(TestMedia::bytes({"flac", 0.5}));
    point('f');
    const auto before = std::chrono::steady_clock::now();
    streamer_.start();
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Idle) && streamer_.isIdle(); }, 10000));
    EXPECT_EQ(streamer_.errorCode(), 0);
    EXPECT_FALSE(sawPlaying());

    // Nothing recorded now: the next start goes at once, and plays.
    point('f');
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(capture_.bytes(), TestMedia::signal({"flac", 0.5}));
}

// The session's interruptions reach the streamer whose receiving thread started last: the
// beginning pauses it; the end makes the session active again and resumes it.
TEST_F(PacedStreamerTest, AnInterruptionPausesTheLatestStreamAndItsEndResumesIt)
{
    class Session final : public AudioSession {
    public:
        void setActive(bool active) override
        {
            if (active)
                ++activations;
        }
        std::atomic<int> activations{0};
    };
    Session session;
    AudioSession::install(&session);
    AudioStreamer earlier;
    for (AudioStreamer* s : {&earlier, &streamer_}) {
        source_.serve(TestMedia::bytes({"flac", 20.0}));
        s->setHost(QStringLiteral("127.0.0.1"));
        s->setPort(source_.port());
        s->setRequest(QString::fromLatin1(request()));
        s->createFileReader(strmStart(source_.port(), 'f'));
        s->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->isPlaying(); }, 10000));
    }
    const int activations = session.activations;

    MyAudioSessionInterruptionListener(nullptr, 7);  // no interruption state
    EXPECT_TRUE(streamer_.isPlaying());
    MyAudioSessionInterruptionListener(&earlier, AudioStreamer::kBeginInterruption);  // whatever the context
    EXPECT_TRUE(streamer_.isPaused());
    EXPECT_TRUE(earlier.isPlaying());
    EXPECT_EQ(session.activations, activations);
    MyAudioSessionInterruptionListener(nullptr, AudioStreamer::kEndInterruption);
    EXPECT_TRUE(streamer_.isPlaying());
    EXPECT_EQ(session.activations, activations + 1);

    // From the session's own thread: on the main thread.
    std::thread([] { MyAudioSessionInterruptionListener(nullptr, AudioStreamer::kBeginInterruption); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamer_.isPaused(); }, 5000));
    earlier.stop();
    streamer_.stop();
    AudioSession::install(nullptr);
}

TEST_F(StreamerTest, AStreamerMadeWithItsHostAndPortPlaysFromThem)
{
    const TestMedia::Recipe recipe{"flac", 0.5};
    source_.serve(TestMedia::bytes(recipe));
    AudioStreamer streamer(QStringLiteral("127.0.0.1"), source_.port());
    streamer.setRequest(QString::fromLatin1(request()));
    streamer.createFileReader(strmStart(source_.port(), 'f'));
    streamer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer.isIdle() && buffered_ == 1; }, 20000));
    EXPECT_EQ(capture_.bytes(), TestMedia::signal(recipe));
    EXPECT_EQ(streamer.lastFailure(), 0);
}

// Wherever it is asked for, the alert shows on the main thread, with "OK", this streamer its
// delegate; a streamer gone by then shows none.
TEST_F(StreamerTest, AnAlertShowsOnTheMainThreadWithTheStreamerAsItsDelegate)
{
    struct Shown {
        QString title;
        QString message;
        QString button;
        AlertDelegate* delegate;
        bool onMainThread;
    };
    class Recorder final : public Alerts {
    public:
        void show(const QString& title, const QString& message, const QString& buttonTitle, AlertDelegate* delegate) override
        {
            shown.append({title, message, buttonTitle, delegate, QThread::currentThread() == qApp->thread()});
        }
        QList<Shown> shown;
    };
    Recorder alerts;
    Alerts::install(&alerts);
    streamer_.presentAlertWithTitle(QStringLiteral("Stream"), QStringLiteral("Audio playback failed"));
    std::thread([this] { streamer_.presentAlertWithTitle(QStringLiteral("Stream"), QStringLiteral("No audio data found.")); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 2; }, 5000));
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Audio playback failed"));
    EXPECT_EQ(alerts.shown[1].message, QStringLiteral("No audio data found."));
    for (const Shown& a : alerts.shown) {
        EXPECT_EQ(a.title, QStringLiteral("Stream"));
        EXPECT_EQ(a.button, QStringLiteral("OK"));
        EXPECT_EQ(a.delegate, static_cast<AlertDelegate*>(&streamer_));
        EXPECT_TRUE(a.onMainThread);
    }

    auto gone = std::make_unique<AudioStreamer>();
    std::thread([&gone] { gone->presentAlertWithTitle(QStringLiteral("Gone"), QString()); }).join();
    gone.reset();
    bool after = false;
    HandOffQueue::toMainThread(&observer_, [&after] { after = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return after; }, 5000));
    EXPECT_EQ(alerts.shown.size(), 2);
    Alerts::install(nullptr);
}

namespace {
// Gives its stream headers as the stream would.
class StreamerWithHeaders : public AudioStreamer {
public:
    using AudioStreamer::setHttpHeaders;
};
}  // namespace

// The stream's headers go with it, however it ends; the server's stay as they were set.
TEST_F(StreamerTest, TheStreamsHeadersGoAtItsEnd)
{
    const struct {
        const char* name;
        QByteArray body;
        bool stopWhilePlaying;
    } cases[] = {
        {"played to its end", TestMedia::bytes({"flac", 0.3}), false},
        {"stopped", TestMedia::bytes({"flac", 20.0}), true},
        {"failed", QByteArray(100000, '\x21'), false},
    };
    CaptureAll paced(PacedOutput::Pace::RealTime);
    StreamerWithHeaders streamer;
    const Dict server{{QStringLiteral("Server"), QStringLiteral("Logitech Media Server")}};
    streamer.setServerHeaders(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source_.serve(c.body);
        streamer.setHost(QStringLiteral("127.0.0.1"));
        streamer.setPort(source_.port());
        streamer.setRequest(QString::fromLatin1(request()));
        streamer.createFileReader(strmStart(source_.port(), 'f'));
        streamer.setHttpHeaders(Dict{{QStringLiteral("Content-Type"), QStringLiteral("audio/x-flac")}});
        streamer.start();
        if (c.stopWhilePlaying) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return streamer.isPlaying(); }, 10000));
            streamer.stop();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return streamer.isIdle(); }, 20000));
        EXPECT_TRUE(streamer.httpHeaders().isNull());
        EXPECT_TRUE(streamer.serverHeaders().same(server));
    }
}

TEST_F(PacedStreamerTest, ANewReaderStopsTheStreamThatRuns)
{
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPlaying(); }, 10000));
    streamer_.createFileReader(strmStart(source_.port(), 'o'));
    EXPECT_TRUE(streamer_.isIdle());
    EXPECT_TRUE(logged(QStringLiteral("stopping it first")));
}

// From the end of one stream until the next one plays, one background task keeps the
// application alive; once a stream plays, the media keys reach the player.
TEST_F(PacedStreamerTest, ABackgroundTaskIsHeldBetweenStreamsAndMediaKeysReachThePlayer)
{
    BackgroundTasks& tasks = BackgroundTasks::shared();
    tasks.resetForTests();
    RemoteControl& remote = RemoteControl::shared();
    remote.resetForTests();
    QObject context;
    QList<int> received;
    remote.setReceiver(&context, [&](const RemoteControlEvent& e) { received << e.subtype; });
    const auto playShort = [&] {
        source_.serve(TestMedia::bytes({"flac", 0.3}));
        point('f');
        return playToEnd();
    };

    ASSERT_TRUE(playShort());
    EXPECT_EQ(tasks.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote.isReceiving(); }, 5000));
    DeviceKeys::handleKey(Qt::Key_MediaNext);
    EXPECT_EQ(received, QList<int>{RemoteControlEvent::NextTrack});

    // The next stream ends the task as it starts playing; stopped, it begins one of its own.
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer_.isPlaying(); }, 10000));
    EXPECT_EQ(tasks.count(), 0);
    streamer_.stop();
    EXPECT_EQ(tasks.count(), 1);
    tasks.expireAll();  // the platform's time is up: the handler ends it
    EXPECT_EQ(tasks.count(), 0);

    ASSERT_TRUE(playShort());
    EXPECT_EQ(tasks.count(), 1);
    streamer_.killTask();
    EXPECT_EQ(tasks.count(), 0);
    EXPECT_TRUE(logged(QStringLiteral("And then start another one")));

    remote.resetForTests();
    tasks.resetForTests();
}

// A stop while what was wholly received still plays ends the sound at once, and the queue's
// thread is done with the buffers before they go (a race that ThreadSanitizer sees).
TEST_F(PacedStreamerTest, AStopDuringTheTailEndsItAtOnce)
{
    const TestMedia::Recipe recipe{"flac", 1.5};  // fewer bytes than the 24 buffers take
    source_.serve(TestMedia::bytes(recipe));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return streamer_.state() == AudioStreamer::Stopping && streamer_.stopReason() == AudioStreamer::StoppingEOF;
    }, 10000));
    // The queue's thread hands buffers back while the tail plays.
    const qsizetype heard = paced_.bytes().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paced_.bytes().size() > heard; }, 5000));
    streamer_.stop();
    EXPECT_TRUE(streamer_.isIdle());
    EXPECT_EQ(streamer_.audioBufferFillSize(), 0u);
    EXPECT_EQ(streamer_.lastFailure(), 0);
    EXPECT_LT(paced_.bytes().size(), TestMedia::signal(recipe).size());
}

// A stop's announcement carries the reason of that stop, not the one before it: the reason
// travels with the state, and the client tells a failure from an end by it.
TEST_F(PacedStreamerTest, EveryStopIsAnnouncedWithItsOwnReason)
{
    QList<std::pair<int, int>> stops;  // state, reason
    NotificationCenter::defaultCenter().addObserver(&observer_, AudioStreamer::ASStatusChangedNotification, &streamer_,
                                                    [&](const Notification& n) {
        const int state = n.userInfo.value(QStringLiteral("state")).toInt();
        if (state == AudioStreamer::Stopping || state == AudioStreamer::Stopped)
            stops.append({state, n.userInfo.value(QStringLiteral("stopReason")).toInt()});
    });
    // Played to its end: the tail and its end are the stream's end.
    source_.serve(TestMedia::bytes({"flac", 0.3}));
    point('f');
    ASSERT_TRUE(playToEnd());
    QCoreApplication::processEvents();
    ASSERT_FALSE(stops.isEmpty());
    for (const auto& [state, reason] : stops)
        EXPECT_EQ(reason, AudioStreamer::StoppingEOF) << "state " << state;

    // Stopped while it plays: the user's stop.
    stops.clear();
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer_.isPlaying(); }, 10000));
    streamer_.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stops.isEmpty(); }, 5000));
    for (const auto& [state, reason] : stops)
        EXPECT_EQ(reason, AudioStreamer::StoppingUserAction) << "state " << state;
}

// The name service can be slow: the main thread's stop and status figures do not wait for it.
TEST_F(StreamerTest, AStopOrAStatusDoesNotWaitForANameLookup)
{
    struct Lookup {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool gaveUp = false;
    };
    const auto lookup = std::make_shared<Lookup>();
    SocketReadStream::setResolver([lookup](const char* host, const char* port, const addrinfo* hints, addrinfo** found) {
        std::unique_lock l(lookup->mutex);
        lookup->entered = true;
        lookup->changed.notify_all();
        // Bounded, so that a streamer that waits for it cannot hang the test.
        lookup->gaveUp = !lookup->changed.wait_for(l, std::chrono::seconds(20), [&] { return lookup->released; });
        l.unlock();
        return ::getaddrinfo(host, port, hints, found);
    });
    source_.serve(TestMedia::bytes({"flac", 1.0}));
    point('f');
    streamer_.setHost(QStringLiteral("localhost"));
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard l(lookup->mutex);
        return lookup->entered;
    }, 5000));
    EXPECT_EQ(streamer_.state(), AudioStreamer::Starting);
    EXPECT_EQ(streamer_.progress(), 0.0);
    EXPECT_EQ(streamer_.audioBufferFillSize(), 0u);
    streamer_.stop();
    EXPECT_TRUE(streamer_.isIdle());
    {
        std::lock_guard l(lookup->mutex);
        EXPECT_FALSE(lookup->gaveUp);  // all of it came back while the lookup still waited
        lookup->released = true;
    }
    lookup->changed.notify_all();
    SocketReadStream::setResolver({});
    EXPECT_EQ(streamer_.lastFailure(), 0);
}

// A parser's largest packet, else the first block a decoding reader hands on (whole frames of
// it), is the size of each of the 24 buffers; 2048 bytes when the parser names no size.
TEST_F(StreamerTest, TheBuffersAreSizedByTheParserOrTheReadersFirstBlock)
{
    const struct {
        const char* name;
        TestMedia::Recipe media;
        char format;
        const char* pcm;
        uint32_t size;
        uint32_t hint = 0;  // a file type given to the parser in place of the format letter's
    } cases[] = {
        {"pcm: a read of 2048 bytes", {"raw", 1.0}, 'p', "1321", 2048},
        {"pcm of 3-byte frames: 682 of them", {"raw", 1.0, 22050, 1, 24}, 'p', "2111", 2046},
        {"flac: a frame of 4096 stereo samples", {"flac", 1.0}, 'f', "????", 16384},
        {"ogg: the first batch of 576 stereo samples", {"ogg", 1.0}, 'o', "????", 2304},
        {"mp3: the parser's largest frame", {"mp3", 1.0}, 'm', "????", 2881},
        // MP3 frames in a WAVE file: the parser knows neither a largest nor a maximum packet.
        {"mp3 in wave: no packet size known", {"mp3-wav", 1.0}, 'm', "????", 2048, AudioFileType::WAVE},
    };
    autoplay_ = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        streamer_.stop();
        source_.serve(c.format == 'p' ? TestMedia::signal(c.media) : TestMedia::bytes(c.media));
        point(c.format, c.pcm);
        if (c.hint)
            streamer_.setFileTypeHint(c.hint);
        streamer_.start();
        ASSERT_TRUE(reach(AudioStreamer::Primed));
        EXPECT_EQ(streamer_.networkBufferSize(), c.size);
        EXPECT_EQ(streamer_.audioBufferSize(), 24 * c.size);
    }
}

TEST_F(StreamerTest, StopReturnsWhileAReaderWaitsForAStalledServer)
{
    for (const char* kind : {"flac", "ogg", "mp3"}) {
        SCOPED_TRACE(kind);
        const QByteArray file = TestMedia::bytes({kind, 5.0});
        source_.serve(file);
        source_.stallAt(int(source_.reply().header.size()) + int(file.size() / 3));
        autoplay_ = false;
        point(*kind == 'f' ? 'f' : *kind == 'o' ? 'o' : 'm');
        streamer_.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return source_.holdingConnections() == 1; }, 10000));
        streamer_.stop();
        EXPECT_TRUE(streamer_.isIdle());
        source_.dropConnections();
    }
}

TEST_F(StreamerTest, AStreamShorterThanThePrimePlaysWhole)
{
    // Well under the 23 buffers the prime takes.
    const TestMedia::Recipe recipe{"flac", 0.5};
    source_.serve(TestMedia::bytes(recipe));
    point('f');
    ASSERT_TRUE(playToEnd());
    EXPECT_EQ(capture_.bytes(), TestMedia::signal(recipe));
    EXPECT_EQ(buffered_, 1);
    EXPECT_EQ(streamer_.lastFailure(), 0);
}

TEST_F(StreamerTest, UnpauseStartsAPrimedStream)
{
    autoplay_ = false;
    const TestMedia::Recipe recipe{"flac", 0.5};
    source_.serve(TestMedia::bytes(recipe));
    point('f');
    streamer_.start();
    ASSERT_TRUE(reach(AudioStreamer::Primed));
    streamer_.unpause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPlaying() && streamer_.isIdle(); }, 10000));
    EXPECT_EQ(capture_.bytes(), TestMedia::signal(recipe));
    EXPECT_EQ(streamer_.audioBufferFillSize(), 0u);
}

// Output is started once per stream: asked again while it plays nothing changes, asked of an
// idle streamer it starts the stream.
TEST_F(StreamerTest, PlayBufferWithTimeStartsAnIdleStreamAndLeavesAPlayingOne)
{
    CaptureAll paced(PacedOutput::Pace::RealTime);  // so that it still plays when asked again
    const TestMedia::Recipe recipe{"flac", 1.0};
    source_.serve(TestMedia::bytes(recipe));
    point('f');
    QObject::connect(&streamer_, &AudioStreamer::stateChanged, &observer_, [this](int s) {
        if (s == AudioStreamer::Playing)
            streamer_.playBufferWithTime(HostClock::now());
    });
    streamer_.playBufferWithTime(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPlaying() && streamer_.isIdle(); }, 20000));
    EXPECT_EQ(paced.bytes(), TestMedia::signal(recipe));  // whole, once
    EXPECT_EQ(buffered_, 1);
    EXPECT_EQ(states_.count(AudioStreamer::Starting), 1);
    EXPECT_EQ(streamer_.lastFailure(), 0);
}

// Primed, not started: the time is the last one answered, 0 for a new stream, whatever the
// stream before it reached.
TEST_F(StreamerTest, ProgressWhilePrimedIsTheLastValue)
{
    CaptureAll paced(PacedOutput::Pace::RealTime);
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer_.progress() > 0.1; }, 10000));
    streamer_.stop();

    autoplay_ = false;
    point('f');
    streamer_.start();
    ASSERT_TRUE(reach(AudioStreamer::Primed));
    EXPECT_EQ(streamer_.progress(), 0.0);
}

// A volume given before the stream reaches its queue with the first buffer, and a new one
// reaches it while it plays.
TEST_F(StreamerTest, TheVolumeIsStoredAndReachesTheQueue)
{
    std::atomic<PacedOutput*> output{nullptr};
    const QString path = capture_.path();
    AudioOutputs::setFactory([&output, path] {
        auto o = std::make_unique<CaptureOutput>(path, PacedOutput::Pace::RealTime);
        output = o.get();
        return o;
    });
    const auto outputVolume = [&output] { return output.load() ? output.load()->volume() : -1.0f; };
    EXPECT_LT(streamer_.currentVolume(), 0.0f);  // not set: the queue keeps its own
    streamer_.setVolume(50);
    EXPECT_EQ(streamer_.currentVolume(), 0.5f);
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    point('f');
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawPlaying() && outputVolume() == 0.5f; }, 10000));
    streamer_.setVolume(100);
    EXPECT_EQ(streamer_.currentVolume(), 1.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return outputVolume() == 1.0f; }, 10000));
    streamer_.stop();
    AudioOutputs::setFactory({});
}

namespace {
// Reaches into its queue as the platform could: a volume of the queue's own.
class StreamerWithAQueueVolume : public AudioStreamer {
public:
    bool setQueueVolume(float volume)
    {
        std::lock_guard l(lock());
        AudioQueue* queue = audioQueue();
        return queue && queue->setVolume(volume) == 0;
    }
};
}  // namespace

// The volume it has already is no change: the queue keeps what it has, even when that differs.
TEST_F(StreamerTest, TheSameVolumeAgainLeavesTheQueueAlone)
{
    GatedCapture output;
    output.allowWrites(1);  // the queue's thread then waits in its next write
    StreamerWithAQueueVolume streamer;
    streamer.setVolume(50);
    // Fewer bytes than the 24 buffers take: all of it is queued at once, and no later buffer
    // gives the queue the stored volume again.
    const TestMedia::Recipe recipe{"flac", 1.5};
    source_.serve(TestMedia::bytes(recipe));
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setPort(source_.port());
    streamer.setRequest(QString::fromLatin1(request()));
    streamer.createFileReader(strmStart(source_.port(), 'f'));
    streamer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return streamer.state() == AudioStreamer::Stopping && streamer.stopReason() == AudioStreamer::StoppingEOF &&
               output.writeAtGate();
    }, 10000));
    EXPECT_EQ(output.volumes().last(), 0.5f);
    streamer.pause();
    ASSERT_TRUE(streamer.isPaused());
    ASSERT_TRUE(streamer.setQueueVolume(0.25f));
    streamer.setVolume(50);
    EXPECT_EQ(streamer.currentVolume(), 0.5f);
    output.open();
    streamer.unpause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer.isIdle(); }, 10000));
    EXPECT_EQ(output.volumes().last(), 0.25f);
    EXPECT_EQ(output.bytes(), TestMedia::signal(recipe));
}

namespace {
// Reaches into its queue as the platform could: a buffer of the queue's own, not one of the 24.
class StreamerWithAStrayBuffer : public AudioStreamer {
public:
    bool queueAStrayBuffer()
    {
        std::lock_guard l(lock());
        AudioQueue* queue = audioQueue();
        AudioQueueBuffer* stray = nullptr;
        if (!queue || queue->allocateBuffer(4096, &stray) != 0)
            return false;
        std::memset(stray->audioData, 0, 4096);
        stray->audioDataByteSize = 4096;
        return queue->enqueueBuffer(stray, 0, nullptr) == 0;
    }
};
}  // namespace

TEST_F(StreamerTest, APlayedBufferThatIsNotOneOfTheStreamersIsAFailure)
{
    autoplay_ = false;  // started below, once the stray buffer is queued
    StreamerWithAStrayBuffer streamer;
    source_.serve(TestMedia::bytes({"flac", 20.0}));
    streamer.setHost(QStringLiteral("127.0.0.1"));
    streamer.setPort(source_.port());
    streamer.setRequest(QString::fromLatin1(request()));
    streamer.createFileReader(strmStart(source_.port(), 'f'));
    streamer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamer.state() == AudioStreamer::Primed; }, 10000));
    ASSERT_TRUE(streamer.queueAStrayBuffer());
    streamer.playBufferWithTime(0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        source_.releaseHeld();
        return streamer.isIdle();
    }, 20000));
    EXPECT_EQ(streamer.lastFailure(), AudioStreamer::AudioQueueBufferMismatch);
}

// Played dry while the server stalls: the stream buffers, and once 23 buffers are queued again
// it plays on at once, with no second "Buffered".
class BufferingStreamerTest : public StreamerTest {
protected:
    CaptureAll paced_{PacedOutput::Pace::RealTime};
};

TEST_F(BufferingStreamerTest, AfterBufferingOutputRestartsWithoutBuffered)
{
    // PCM, whose reads take what has come: a pass never waits in the stall. At 96 kHz a buffer
    // of 2048 bytes lasts 5 ms, so 23 of them come again long before the end.
    const TestMedia::Recipe recipe{"raw", 2.0, 96000};
    const QByteArray body = TestMedia::signal(recipe);
    source_.serve(body);
    source_.stallAt(int(source_.reply().header.size()) + int(body.size() / 4));
    point('p', "1921");
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Buffering); }, 10000));
    EXPECT_EQ(buffered_, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        source_.releaseHeld();
        return streamer_.isIdle();
    }, 20000));
    const QList<int> after = states_.mid(states_.indexOf(AudioStreamer::Buffering));
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[1], AudioStreamer::Playing);
    EXPECT_FALSE(after.contains(AudioStreamer::Primed));
    EXPECT_EQ(buffered_, 1);
    EXPECT_EQ(paced_.bytes(), TestMedia::signal(recipe));
    EXPECT_EQ(streamer_.lastFailure(), 0);
}

TEST_F(StreamerTest, ChainedOggStreamsAreBothDecoded)
{
    for (const char* kind : {"ogg-chained", "ogg-chained-new-format"}) {
        SCOPED_TRACE(kind);
        CaptureAll capture;
        const QByteArray file = TestMedia::bytes({kind, 1.5});
        source_.serve(file, "audio/x-ogg");
        states_.clear();
        point('o');
        ASSERT_TRUE(playToEnd());
        const QByteArray both = decodeOggWhole(file);
        EXPECT_GT(both.size(), decodeOggWhole(TestMedia::bytes({"ogg", 1.5})).size());
        EXPECT_TRUE(capture.bytes() == both);
    }
}

TEST_F(StreamerTest, FailuresEndTheStreamAndAreKept)
{
    const QByteArray garbage(200000, '\x33');
    const QByteArray ogg = TestMedia::bytes({"ogg", 1.0});
    const QByteArray flac = TestMedia::bytes({"flac", 1.0});
    ASSERT_FALSE(flac.contains("\r\n\r\n"));
    const struct {
        const char* name;
        char format;
        QByteArray body;
        int status;
        int failure;
        QByteArray header{};  // in place of the captured server's
    } cases[] = {
        {"an error page", 'f', "<html>Not found</html>", 404, AudioStreamer::AudioDataNotFound},
        {"flac garbage", 'f', garbage, 200, AudioStreamer::AudioDataNotFound},
        {"flac of 12-bit samples", 'f', TestMedia::bytes({"flac", 1.0, 44100, 2, 12}), 200, AudioStreamer::AudioDataNotFound},
        {"ogg garbage", 'o', garbage, 200, AudioStreamer::AudioDataNotFound},
        {"ogg with a damaged header", 'o', ogg.left(200) + QByteArray(300, '\0') + ogg.mid(500), 200,
         AudioStreamer::AudioDataNotFound},
        {"vorbis of 200 channels", 'o', withChannelCount(ogg, 200), 200, AudioStreamer::AudioDataNotFound},
        {"mp3 garbage", 'm', QByteArray(3 << 20, '\x5a'), 200, AudioStreamer::FileStreamParseBytesFailed},
        {"an empty body", 'm', QByteArray(), 200, AudioStreamer::AudioDataNotFound},
        // Only CR LF ends a header line: the whole stream is taken for its header.
        {"a header ended by LF LF", 'f', flac, 200, AudioStreamer::AudioDataNotFound,
         "HTTP/1.1 200 OK\nContent-Type: audio/x-flac\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureAll capture;
        source_.setReply({c.header.isEmpty() ? AudioSourceDouble::replyHeader("audio/x-flac", c.status) : c.header, c.body, {}});
        states_.clear();
        point(c.format);
        streamer_.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Idle); }, 20000));
        EXPECT_EQ(streamer_.lastFailure(), c.failure);
        EXPECT_TRUE(capture.bytes().isEmpty());
    }
}

namespace {
// Hands on, for the first bytes, one Apple Lossless packet with no parser: the description's
// packet size, if any, sizes the buffers (a compressed one names none: 2048 bytes).
class OversizedPacketReader final : public StreamReader {
public:
    OversizedPacketReader(uint32_t bytesPerPacket, int packetBytes) : bytesPerPacket_(bytesPerPacket), packetBytes_(packetBytes) {}
    void readFromStream(ReadStream& stream, long, StreamerFeed& feed) override
    {
        char bytes[2048];
        if (readArrived(stream, feed, bytes, sizeof bytes) <= 0)
            return;
        StreamDescription d;
        d.sampleRate = 44100;
        d.formatID = AudioFormat::AppleLossless;
        d.framesPerPacket = 4096;
        d.channelsPerFrame = 2;
        d.bytesPerPacket = bytesPerPacket_;
        feed.setAudioDescription(d);
        const QByteArray packet(packetBytes_, '\x11');
        PacketDescription p;
        p.dataByteSize = uint32_t(packet.size());
        feed.handleAudioPackets(packet.constData(), p.dataByteSize, 1, &p);
    }
    bool needsFileReader() const override { return false; }
    int getSeekOffset(const QString&, int) override { return 0; }
    void resetStream() override {}
    void endOfStream(ReadStream&, StreamerFeed&) override {}

private:
    uint32_t bytesPerPacket_;
    int packetBytes_;
};
}  // namespace

TEST_F(StreamerTest, APacketLargerThanTheBuffersIsAFailure)
{
    const struct {
        const char* name;
        uint32_t bytesPerPacket;
        int packetBytes;
    } cases[] = {
        {"no packet size named", 0, 4000},
        // Named, but past what the buffers are ever made: not 24 buffers of 64 MiB.
        {"a packet size past the largest buffers", 64u << 20, int(AudioStreamer::kAQMaxBufSize) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureAll capture;
        source_.serve(QByteArray(10000, '\x22'));
        states_.clear();
        point('l');
        streamer_.setReader(std::make_unique<OversizedPacketReader>(c.bytesPerPacket, c.packetBytes));
        streamer_.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Idle); }, 10000));
        EXPECT_EQ(streamer_.lastFailure(), AudioStreamer::AudioBufferTooSmall);
        EXPECT_TRUE(capture.bytes().isEmpty());
    }
}

TEST_F(StreamerTest, AnUnreachableStreamServerIsAFailure)
{
    const ClosedPort closed;
    const int port = closed.port();
    ASSERT_NE(port, 0);
    point('f', "????", port);
    streamer_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Idle); }, 15000));
    EXPECT_EQ(streamer_.lastFailure(), AudioStreamer::NetworkConnectionFailed);
    EXPECT_TRUE(logged(QStringLiteral("127.0.0.1:%1").arg(port)));
}

TEST_F(StreamerTest, TruncatedAndDroppedStreamsEndWithoutHanging)
{
    for (const char* kind : {"flac", "ogg", "mp3", "aac-adts", "aac-m4a"}) {
        SCOPED_TRACE(kind);
        const QByteArray file = TestMedia::bytes({kind, 3.0});
        const char format = *kind == 'f' ? 'f' : *kind == 'o' ? 'o' : *kind == 'm' ? 'm' : 'a';
        const char* pcm = QByteArray(kind) == "aac-adts" ? "2???" : "????";
        // Cut in mid-frame, then a connection dropped in mid-track.
        for (const bool drop : {false, true}) {
            source_.serve(drop ? file : file.left(file.size() * 2 / 3 + 7));
            if (drop)
                source_.dropAt(int(source_.reply().header.size()) + int(file.size() / 2));
            states_.clear();
            point(format, pcm);
            streamer_.start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return states_.contains(AudioStreamer::Idle) && streamer_.isIdle(); }, 20000));
        }
    }
}

TEST_F(StreamerTest, TheMetadataRequestIsTurnedOff)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"GET /stream.mp3 HTTP/1.0\r\nIcy-MetaData:1\r\n\r\n", "GET /stream.mp3 HTTP/1.0\r\nIcy-MetaData: 0\r\n\r\n"},
        {"GET /stream.mp3 HTTP/1.0\r\nicy-metadata: 1\r\n\r\n", "GET /stream.mp3 HTTP/1.0\r\nIcy-MetaData: 0\r\n\r\n"},
        {"GET /stream.mp3 HTTP/1.0\r\n\r\n", "GET /stream.mp3 HTTP/1.0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        source_.clearRecords();
        source_.serve(TestMedia::bytes({"mp3", 0.5}), "audio/mpeg");
        point('m');
        streamer_.setRequest(QString::fromLatin1(c.in));
        states_.clear();
        ASSERT_TRUE(playToEnd());
        ASSERT_EQ(source_.requests().size(), 1);
        EXPECT_EQ(source_.requests().first(), c.out);
    }
}

TEST(ReaderChoice, FollowsTheFormatLetters)
{
    const struct {
        QByteArray letters;  // format, sample size, rate, channels, endianness
        uint32_t hint;
    } cases[] = {
        {"a1???", AudioFileType::ADTS}, {"a2???", AudioFileType::ADTS}, {"a3???", AudioFileType::M4A},
        {"l????", AudioFileType::M4A},  {"m????", AudioFileType::MP3},  {"x????", AudioFileType::MP3},
        {"f????", 0},                   {"o????", 0},                   {"p1321", 0},
    };
    for (const auto& c : cases) {
        const ReaderChoice choice = ReaderChoice::forStrmFrame(QByteArray("strms1") + c.letters);
        EXPECT_TRUE(choice.reader) << c.letters.constData();
        EXPECT_EQ(choice.fileTypeHint, c.hint) << c.letters.constData();
    }
    EXPECT_FALSE(ReaderChoice::forFileExtension(QStringLiteral("MP3")).reader);  // exact letters only
}

TEST(PcmSettings, FollowTheProtocolsTables)
{
    const struct {
        const char* letters;
        int size, rate, channels;
        bool bigEndian;
    } cases[] = {
        {"0001", 8, 11025, 2, false},  {"1111", 16, 22050, 1, false}, {"2221", 24, 32000, 2, false},
        {"3341", 32, 44100, 2, false}, {"1420", 16, 48000, 2, true},  {"1520", 16, 8000, 2, true},
        {"1620", 16, 12000, 2, true},  {"1720", 16, 16000, 2, true},  {"1820", 16, 24000, 2, true},
        {"1920", 16, 96000, 2, true},  {"7A?x", 16, 44100, 2, true},
    };
    for (const auto& c : cases) {
        const PcmSettings s = PcmSettings::fromLetters(c.letters[0], c.letters[1], c.letters[2], c.letters[3]);
        EXPECT_EQ(s.sampleSize, c.size) << c.letters;
        EXPECT_EQ(s.sampleRate, c.rate) << c.letters;
        EXPECT_EQ(s.channels, c.channels) << c.letters;
        EXPECT_EQ(s.bigEndian, c.bigEndian) << c.letters;
    }
}

TEST(AudioStreamerTexts, EveryCodeHasItsText)
{
    EXPECT_EQ(AudioStreamer::stringForErrorCode(14), AudioStreamer::stringForErrorCode(16));
    EXPECT_EQ(AudioStreamer::stringForErrorCode(19), QStringLiteral("Audio playback failed"));
    EXPECT_EQ(AudioStreamer::stringForErrorCode(23), QStringLiteral("Audio playback failed"));
    EXPECT_EQ(AudioStreamer::stringForErrorCode(7), QStringLiteral("No audio data found."));
}
