// The output queue: buffers played in order and handed back, running-state
// reports, stop at once and after play-out, pause, time, and its refusals.
#include "AudioQueue.h"
#include "AudioTestSupport.h"
#include "TestMedia.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Packed 16-bit samples take 2 bytes per channel, so stereo gives 4 bytes per frame and mono 2.
// Linear PCM has one frame per packet, which is why both sizes are set together.
StreamDescription pcm16(int rate, int channels)
{
    StreamDescription d;
    d.sampleRate = rate;
    d.formatID = AudioFormat::LinearPCM;
    d.formatFlags = AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsPacked;
    d.bytesPerFrame = d.bytesPerPacket = uint32_t(2 * channels);
    d.framesPerPacket = 1;
    d.channelsPerFrame = uint32_t(channels);
    d.bitsPerChannel = 16;
    return d;
}

// Queue callbacks append to returned_ and running_ under mutex_, and the tests poll through
// returned() and running(), which take the same lock. The callbacks hold this, so a queue must not
// outlive the fixture; the tests keep theirs in local variables, which go first.
class QueueTest : public ::testing::Test {
protected:
    std::unique_ptr<AudioQueue> make(const StreamDescription& d)
    {
        OSStatus status = 0;
        auto q = AudioQueue::newOutput(d, [this](AudioQueue&, AudioQueueBuffer* b) {
            std::lock_guard l(mutex_);
            returned_.push_back(b);
        }, &status);
        EXPECT_EQ(status, 0);
        if (q)
            q->addPropertyListener(QueueProperty::IsRunning, [this](AudioQueue& q, uint32_t) {
                std::lock_guard l(mutex_);
                // Stores the state read when the listener runs, so a start followed by a stop
                // leaves true and then false.
                running_.push_back(q.isRunning());
            });
        return q;
    }
    // The buffer belongs to the queue it was allocated from and can be enqueued only there.
    // Setting audioDataByteSize matters as much as the copy: a buffer without it is refused as
    // empty.
    AudioQueueBuffer* filled(AudioQueue& q, const QByteArray& bytes)
    {
        AudioQueueBuffer* b = nullptr;
        EXPECT_EQ(q.allocateBuffer(uint32_t(bytes.size()), &b), 0);
        std::memcpy(b->audioData, bytes.constData(), size_t(bytes.size()));
        b->audioDataByteSize = uint32_t(bytes.size());
        return b;
    }
    size_t returned()
    {
        std::lock_guard l(mutex_);
        return returned_.size();
    }
    // Returns a copy, so a test can index it without holding the lock.
    std::vector<bool> running()
    {
        std::lock_guard l(mutex_);
        return running_;
    }

    // Built with the fixture, so its output factory is in place before a test body makes its first
    // queue.
    CaptureAll capture_;
    std::mutex mutex_;
    std::vector<AudioQueueBuffer*> returned_;
    std::vector<bool> running_;
};

}  // namespace

TEST_F(QueueTest, PlaysLinearPCMByteForByteAndHandsEachBufferBack)
{
    auto q = make(pcm16(44100, 2));
    const QByteArray a(4000, 'a'), b(4000, 'b'), c(4000, 'c');
    for (const QByteArray* bytes : {&a, &b, &c})
        ASSERT_EQ(q->enqueueBuffer(filled(*q, *bytes), 0, nullptr), 0);
    ASSERT_EQ(q->prime(), 0);
    EXPECT_EQ(returned(), 0u);  // nothing plays before the start
    ASSERT_EQ(q->start(), 0);
    // The wait runs the event loop while it polls, so a callback delivered through that loop also
    // gets its turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned() == 3; }));
    EXPECT_EQ(capture_.bytes(), a + b + c);
    EXPECT_EQ(running(), std::vector<bool>{true});
    // A stop that is not at once returns before the play-out has ended. The test therefore waits
    // for the second running report before it looks at the value.
    ASSERT_EQ(q->stop(false), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running().size() == 2; }));
    EXPECT_FALSE(running()[1]);
    double t = 0;
    EXPECT_EQ(q->currentTime(&t), AudioStatus::Stopped);
}

TEST_F(QueueTest, StopAtOnceHandsBackWhatIsQueued)
{
    auto q = make(pcm16(44100, 2));
    // Each buffer gets a different fill byte, and 24 of them make a queue long enough for a
    // partial hand-back to show in the count.
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(q->enqueueBuffer(filled(*q, QByteArray(2048, char(i))), 0, nullptr), 0);
    // Primed, never started: a stop at once still frees every buffer.
    ASSERT_EQ(q->prime(), 0);
    ASSERT_EQ(q->stop(true), 0);
    // Counted without waiting, so the callbacks must have run by the time stop(true) returns.
    // Priming writes nothing to the output, and with no start there is no change of running state
    // to report.
    EXPECT_EQ(returned(), 24u);
    EXPECT_TRUE(capture_.bytes().isEmpty());
    EXPECT_TRUE(running().empty());
}

// An output whose writes wait until interrupted.
class StuckOutput final : public AudioOutput {
public:
    // Keeps a reference, so the flag has to outlive the output; the test declares it before the
    // queue.
    explicit StuckOutput(std::atomic<bool>& writing) : writing_(writing) {}
    QString name() const override { return QStringLiteral("stuck"); }
    bool open(const PcmFormat&, QString*) override { return true; }
    // The flag is raised under the lock before the wait, which tells the test that a buffer is in
    // play. Because the wait tests interrupted_, an interrupt that came earlier is not lost. The
    // result is false, as the data was not taken.
    bool write(const char*, size_t) override
    {
        std::unique_lock l(mutex_);
        writing_ = true;
        wake_.wait(l, [this] { return interrupted_; });
        return false;
    }
    void setPaused(bool) override {}
    // Ends the interruption, so a write after it waits again.
    void discard() override
    {
        std::lock_guard l(mutex_);
        interrupted_ = false;
    }
    void drain() override {}
    double latency() const override { return 0; }
    void setVolume(float) override {}
    void interrupt() override
    {
        std::lock_guard l(mutex_);
        interrupted_ = true;
        wake_.notify_all();
    }
    // Releases a write that is still waiting, which would otherwise block the thread it runs on
    // for good.
    void close() override { interrupt(); }

private:
    std::atomic<bool>& writing_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

// Its owner may fill a buffer again as soon as the stop returns: none is still being played.
TEST_F(QueueTest, StopAtOnceHandsBackTheBufferBeingPlayedBeforeItReturns)
{
    std::atomic<bool> writing{false};
    // Replaces the factory that capture_ installed, so it has to be set before the queue is made.
    AudioOutputs::setFactory([&writing] { return std::make_unique<StuckOutput>(writing); });
    auto q = make(pcm16(44100, 2));
    ASSERT_EQ(q->enqueueBuffer(filled(*q, QByteArray(4096, 'p')), 0, nullptr), 0);
    ASSERT_EQ(q->enqueueBuffer(filled(*q, QByteArray(4096, 'q')), 0, nullptr), 0);
    ASSERT_EQ(q->start(), 0);
    // Stopping before the first write has begun would test queued buffers only, which the previous
    // test covers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }));
    ASSERT_EQ(q->stop(true), 0);
    // One buffer in play and one queued make 2. The first can come back only after its write has
    // ended, and in StuckOutput that takes an interrupt or a close.
    EXPECT_EQ(returned(), 2u);
    q.reset();
    // The factory holds a reference to the local flag, so it must not stay installed after the
    // test.
    AudioOutputs::setFactory({});
}

TEST_F(QueueTest, BuffersEnqueuedForLaterPlayInOrderOnceWoken)
{
    using Wake = AudioQueue::Wake;
    // Woken by the call for it, or by the next buffer that wants its wake-up now.
    QByteArray played;
    for (const bool byCall : {true, false}) {
        SCOPED_TRACE(byCall ? "wakeForQueued" : "a buffer enqueued to wake it");
        {
            // The second round waits for 3 returned buffers again, which the first round's entries
            // would satisfy at once.
            std::lock_guard l(mutex_);
            returned_.clear();
        }
        auto q = make(pcm16(44100, 2));
        ASSERT_EQ(q->start(), 0);
        const QByteArray a(4000, 'a'), b(4000, 'b'), c(4000, 'c');
        ASSERT_EQ(q->enqueueBuffer(filled(*q, a), 0, nullptr, Wake::Later), 0);
        ASSERT_EQ(q->enqueueBuffer(filled(*q, b), 0, nullptr, Wake::Later), 0);
        // In the second round only c asks for a wake-up, and it has to bring a and b along, in
        // order and ahead of itself.
        ASSERT_EQ(q->enqueueBuffer(filled(*q, c), 0, nullptr, byCall ? Wake::Later : Wake::Now), 0);
        if (byCall)
            q->wakeForQueued();
        ASSERT_TRUE(QTest::qWaitFor([&] { return returned() == 3; }));
        // Both rounds write to the same capture file, so the expected bytes add up: 12000 after
        // the first and 24000 after the second.
        played += a + b + c;
        EXPECT_EQ(capture_.bytes(), played);
    }
}

TEST_F(QueueTest, PausedQueueHoldsItsBuffersUntilResumed)
{
    auto q = make(pcm16(8000, 1));
    ASSERT_EQ(q->start(), 0);
    ASSERT_EQ(q->pause(), 0);
    ASSERT_EQ(q->enqueueBuffer(filled(*q, QByteArray(1000, 'x')), 0, nullptr), 0);
    // Gives a callback that is already posted the chance to arrive, so the 0 below is not just a
    // late delivery.
    QCoreApplication::processEvents();
    EXPECT_EQ(returned(), 0u);
    EXPECT_TRUE(q->isRunning());
    // The same start() that begins playing also resumes a paused queue.
    ASSERT_EQ(q->start(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned() == 1; }));
    EXPECT_EQ(running(), std::vector<bool>{true});  // a pause is no change of the running state
}

TEST_F(QueueTest, RefusesWhatItCannotPlay)
{
    OSStatus status = 0;
    // Rate and channel count are filled in with usual values, so the unknown formatID is what
    // stands out.
    StreamDescription unknown;
    unknown.formatID = fourCC("xxxx");
    unknown.sampleRate = 44100;
    unknown.channelsPerFrame = 2;
    EXPECT_FALSE(AudioQueue::newOutput(unknown, [](AudioQueue&, AudioQueueBuffer*) {}, &status));
    EXPECT_EQ(status, AudioStatus::Unsupported);

    auto q = make(pcm16(44100, 2));
    auto other = make(pcm16(44100, 2));
    AudioQueueBuffer* foreign = filled(*other, QByteArray(16, 'f'));
    EXPECT_EQ(q->enqueueBuffer(foreign, 0, nullptr), AudioStatus::BufferForeign);
    AudioQueueBuffer* empty = nullptr;
    // The buffer has room for 64 bytes but its audioDataByteSize is left alone; capacity does not
    // count as content.
    ASSERT_EQ(q->allocateBuffer(64, &empty), 0);
    EXPECT_EQ(q->enqueueBuffer(empty, 0, nullptr), AudioStatus::BufferEmpty);
    AudioQueueBuffer* b = filled(*q, QByteArray(64, 'b'));
    // Starts at 32 and runs for 64 bytes, so it would end at 96 in a buffer that holds 64.
    const PacketDescription outside{32, 0, 64};
    EXPECT_EQ(q->enqueueBuffer(b, 1, &outside), AudioStatus::Param);
}

TEST_F(QueueTest, DecodesCompressedPacketsInTheOutputStage)
{
    // Apple Lossless through the queue: the capture holds exactly the signal.
    const TestMedia::Recipe recipe{"alac-m4a", 1.0};
    const ParsedStream parsed = parse(TestMedia::bytes(recipe), AudioFileType::M4A, 0);
    ASSERT_EQ(parsed.status, 0);
    auto q = make(parsed.format);
    // The decoder needs the cookie to set itself up, so it goes in before the first packet.
    ASSERT_EQ(q->setMagicCookie(parsed.cookie), 0);
    ASSERT_EQ(q->start(), 0);
    for (const QByteArray& packet : parsed.packets) {
        // One packet per buffer, so it starts at 0 and spans all the bytes.
        const PacketDescription d{0, 0, uint32_t(packet.size())};
        ASSERT_EQ(q->enqueueBuffer(filled(*q, packet), 1, &d), 0);
    }
    ASSERT_EQ(q->stop(false), 0);
    // The report that the queue has stopped comes after play-out, so the capture is complete once
    // it arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running().size() == 2; }));
    EXPECT_EQ(capture_.bytes(), TestMedia::signal(recipe));
}

TEST(AudioOutputChoice, FollowsTheEnvironment)
{
    const struct {
        QByteArray value;
        QString name;
    } cases[] = {
        {"null", "null"},
        {"capture:/tmp/kalvex-capture-choice.pcm", "capture:/tmp/kalvex-capture-choice.pcm"},
        {"speakers", "null"},  // unknown: nowhere, with a logged line
    };
    for (const auto& c : cases) {
        // The variable is set anew in each round, so create() has to read it on each call and not
        // remember the first choice.
        qputenv("KALVEX_AUDIO_OUTPUT", c.value);
        EXPECT_EQ(AudioOutputs::create()->name(), c.name) << c.value.constData();
    }
    // The environment belongs to the whole process, and later tests would otherwise inherit the
    // last value.
    qunsetenv("KALVEX_AUDIO_OUTPUT");
}

TEST(PacedOutput, AnInterruptEndsAWriteThatWaitsWhilePaused)
{
    NullOutput out(PacedOutput::Pace::RealTime);
    PcmFormat f;
    f.sampleRate = 8000;
    f.channels = 1;
    ASSERT_TRUE(out.open(f, nullptr));
    out.setPaused(true);
    // Neither 0 nor 1, so a result that was not stored cannot pass for a refused write.
    std::atomic<int> result{-1};
    // The temporary array lives until write() returns, so the pointer stays valid throughout the
    // wait.
    std::thread writer([&] { result = out.write(QByteArray(16000, 0).constData(), 16000) ? 1 : 0; });
    // Nothing waits for the writer to reach write(), so the interrupt may come first. It has to
    // stay in force until discard(), or the write would then wait for ever and join() would hang.
    out.interrupt();
    writer.join();
    EXPECT_EQ(result, 0);
    out.discard();  // ends the interruption
    out.setPaused(false);
    EXPECT_TRUE(out.write(QByteArray(16, 0).constData(), 16));
}
