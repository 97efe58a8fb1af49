// Local files through the streaming engine (reader and hint by extension),
// and the file queries: durations, type hints, seek offsets.
#include "AudioFileUtils.h"
#include "AudioStreamer.h"
#include "AudioTestSupport.h"
#include "FileAudioStreamer.h"
#include "FlacReader.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "OGGReader.h"
#include "PcmChecks.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {
// Started, then afterStart run, then on until its return to idle is announced (and so every
// announcement before that one has come); true when it played on the way.
bool playFile(FileAudioStreamer& f, const std::function<void()>& afterStart = {})
{
    bool played = false;
    bool ended = false;
    QObject context;
    QObject::connect(&f, &AudioStreamer::stateChanged, &context, [&](int s) {
        played = played || s == AudioStreamer::Playing;
        ended = ended || s == AudioStreamer::Idle;
    });
    f.start();
    if (afterStart)
        afterStart();
    return QTest::qWaitFor([&] { return ended; }, 20000) && played;
}
}

TEST(FilePlayback, PlaysByTheFilesExtension)
{
    Log::setSink([](const QString&) {});
    for (const TestMedia::Recipe& recipe :
         {TestMedia::Recipe{"wav", 1.0, 22050, 1, 16}, TestMedia::Recipe{"flac", 1.0}, TestMedia::Recipe{"alac-caf", 1.0}}) {
        SCOPED_TRACE(recipe.kind.toStdString());
        CaptureAll capture;
        FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(recipe)));
        ASSERT_TRUE(playFile(file));
        EXPECT_EQ(capture.bytes(), TestMedia::signal(recipe));
    }
    // An extension it does not know (letters count): nothing is decoded, and the stream ends.
    CaptureAll capture;
    const QString flac = TestMedia::path({"flac", 0.5});
    const QString renamed = QFileInfo(flac).path() + QStringLiteral("/copy.FLAC");
    QFile::copy(flac, renamed);
    FileAudioStreamer unknown(QUrl::fromLocalFile(renamed));
    unknown.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return unknown.isIdle() && unknown.lastFailure() != 0; }, 10000));
    EXPECT_TRUE(capture.bytes().isEmpty());
    Log::setSink({});
}

TEST(FilePlayback, FileQueries)
{
    EXPECT_EQ(AudioFileUtils::flacLength(TestMedia::path({"flac", 3.0})), 3);
    EXPECT_EQ(AudioFileUtils::oggLength(TestMedia::path({"ogg", 2.5})), 2);
    EXPECT_NEAR(AudioFileUtils::mp3aacLength(TestMedia::path({"mp3", 3.0})), 3, 1);
    EXPECT_EQ(AudioFileUtils::flacLength(QStringLiteral("/no/such/file.flac")), 0);
    EXPECT_EQ(AudioFileUtils::hintForFileExtension(QStringLiteral("flac")), AudioFileType::WAVE);
    EXPECT_EQ(AudioFileUtils::hintForFileExtension(QStringLiteral("m4a")), AudioFileType::M4A);
    EXPECT_EQ(AudioFileUtils::hintForFileExtension(QStringLiteral("xyz")), AudioFileType::MP3);

    // A seek lands inside the file, further for a later time.
    const QString flac = TestMedia::path({"flac", 3.0});
    FlacReader flacReader;
    const int one = flacReader.getSeekOffset(flac, 1);
    const int two = flacReader.getSeekOffset(flac, 2);
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_LT(two, QFileInfo(flac).size());
    const QString ogg = TestMedia::path({"ogg", 3.0});
    OGGReader oggReader;
    EXPECT_GT(oggReader.getSeekOffset(ogg, 2), oggReader.getSeekOffset(ogg, 0));
    EXPECT_EQ(oggReader.getSeekOffset(QStringLiteral("/no/such/file.ogg"), 1), 0);
}

namespace {
struct SeekCase {
    const char* name;
    TestMedia::Recipe media;
    uint32_t hint;       // lossy kinds: the parser's hint for the reference decoding; 0: the signal itself
    bool vorbis;         // the reference is the integer Vorbis decoder's
    bool bigEndian;      // the reference is the signal with each 16-bit sample's bytes swapped
    int bytesPerSecond;  // of the PCM the output takes
    double within;       // how near the asked time the format lands (a frame, a packet, a page), in seconds
    double settles;      // seconds after the jump that may differ from the reference; -1: none need agree
};

const SeekCase seekCases[] = {
    {"wav", {"wav", 2.5}, 0, false, false, 44100 * 4, 0.001, 0},
    {"flac", {"flac", 2.5}, 0, false, false, 44100 * 4, 0.1, 0},                   // frames of 4096
    {"ogg", {"ogg", 2.5}, 0, true, false, 44100 * 4, 0.45, 0},                     // pages of 0.4 s
    {"mp3", {"mp3", 2.5}, AudioFileType::MP3, false, false, 44100 * 8, 0.03, 0.1},  // the bit reservoir refills
    // Large frames first, small ones after: the parser's offset, an estimate from the average
    // frame, would land half a second early; the reader's, counted frame by frame, is exact.
    {"mp3 of frames of varying size", {"mp3-vbr", 2.5}, AudioFileType::MP3, false, false, 44100 * 8, 0.03, 0.1},
    // The decoder's noise substitution draws on a state of its own: never the reference's bytes.
    {"aac", {"aac-adts", 2.5}, AudioFileType::ADTS, false, false, 44100 * 8, 0.03, -1},
    {"aac in m4a", {"aac-m4a", 2.5}, AudioFileType::M4A, false, false, 44100 * 8, 0.03, -1},
    {"apple lossless in m4a", {"alac-m4a", 2.5}, 0, false, false, 44100 * 4, 0.1, 0},  // packets of 4096
    {"aiff", {"aiff", 2.5}, 0, false, true, 44100 * 4, 0.001, 0},
    {"caf", {"caf", 2.5}, 0, false, false, 44100 * 4, 0.001, 0},
    {"apple lossless in caf", {"alac-caf", 2.5}, 0, false, false, 44100 * 4, 0.1, 0},  // packets of 4096
    // The file names the doubled rate of band replication: the reader's translation of the time
    // lands at twice the time asked, the parser's exact offset (which wins) lands there.
    {"he-aac in m4a", {"aac-sbr-m4a", 2.5}, AudioFileType::M4A, false, false, 44100 * 8, 0.05, -1},
};

QByteArray reference(const SeekCase& c)
{
    if (c.vorbis)
        return decodeOggWhole(TestMedia::bytes(c.media));
    if (c.hint)
        return decodeWhole(TestMedia::bytes(c.media), c.hint);
    QByteArray signal = TestMedia::signal(c.media);
    if (c.bigEndian) {
        for (qsizetype i = 0; i + 1 < signal.size(); i += 2)
            std::swap(signal[i], signal[i + 1]);
    }
    return signal;
}

// The output took the reference from its start up to where the seek cut in, then the
// reference from where the seek landed to its end.
struct Landing {
    double cut = 0;      // seconds of the start before the jump
    double seconds = 0;  // where it landed
    double differs = 0;  // seconds after the jump that are not the reference's
};

Landing landingOf(const QByteArray& capture, const QByteArray& want, int bytesPerSecond)
{
    const qsizetype n = std::min(capture.size(), want.size());
    qsizetype head = 0;
    while (head < n && capture[head] == want[head])
        ++head;
    const qsizetype after = capture.size() - head;
    qsizetype same = 0;
    while (same < after && same < want.size() && capture[capture.size() - 1 - same] == want[want.size() - 1 - same])
        ++same;
    return {double(head) / bytesPerSecond, double(want.size() - after) / bytesPerSecond, double(after - same) / bytesPerSecond};
}

void expectLanding(const SeekCase& c, const QByteArray& capture, double asked)
{
    const Landing l = landingOf(capture, reference(c), c.bytesPerSecond);
    EXPECT_NEAR(l.seconds, asked, c.within);
    if (c.settles >= 0) {
        EXPECT_LE(l.differs, c.settles);
    }
}
}  // namespace

namespace {
// How a file's stream ended: the stop reason that came with its stop, and its failure.
struct Ending {
    bool stoppedAtTheEnd = false;  // stopped with the reason of a stream that ran out
    int failure = -1;
};

// The output takes one write at a time until it holds at least so many bytes; the next write
// then waits at its gate.
bool letThrough(GatedCapture& output, qsizetype bytes)
{
    while (output.bytes().size() < bytes) {
        const qsizetype before = output.bytes().size();
        output.allowWrites(1);
        if (!QTest::qWaitFor([&] { return output.bytes().size() > before && output.writeAtGate(); }, 10000))
            return false;
    }
    return true;
}

// Played from the start and sought once it plays and some of its sound (a few frames, pages
// or packets) has reached the output, which holds the rest until the seek has stopped the
// old position's sound; the output then takes everything.
Ending playAndSeek(FileAudioStreamer& file, GatedCapture& output, int seconds)
{
    Ending ending;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, AudioStreamer::ASStatusChangedNotification, &file,
                                                    [&ending](const Notification& n) {
        if (n.userInfo.value(QStringLiteral("state")).toInt() == AudioStreamer::Stopped &&
            n.userInfo.value(QStringLiteral("stopReason")).toInt() == AudioStreamer::StoppingEOF)
            ending.stoppedAtTheEnd = true;
    });
    bool playing = false;
    bool sought = false;
    bool stoppedThere = false;  // a state the seek sets once the queue's stop has dropped the write at the gate
    QStringList states;
    QObject::connect(&file, &AudioStreamer::stateChanged, &observer, [&](int s) {
        states << QString::number(s);
        playing = playing || s == AudioStreamer::Playing;
        stoppedThere = stoppedThere || (sought && (s == AudioStreamer::WaitingForData || s == AudioStreamer::Stopped));
    });
    const bool ended = playFile(file, [&] {
        if (!QTest::qWaitFor([&] { return playing && output.writeAtGate(); }, 10000) || !letThrough(output, 64 << 10)) {
            ADD_FAILURE() << "no sound before the seek: states " << states.join(u' ').toStdString() << ", failure "
                          << file.lastFailure() << ", " << output.bytes().size() << " bytes taken, file "
                          << file.fileURL().toLocalFile().toStdString();
            return;
        }
        sought = true;
        file.seekToTime(seconds);
        const bool under = QTest::qWaitFor([&] { return stoppedThere; }, 10000);
        output.open();
        EXPECT_TRUE(under);
    });
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sought);
    ending.failure = file.lastFailure();
    return ending;
}
}  // namespace

// Sought while it plays, each format goes on at the asked time.
TEST(FilePlayback, ASeekLandsAtTheAskedTimeInEveryFormat)
{
    Log::setSink([](const QString&) {});
    for (const SeekCase& c : seekCases) {
        SCOPED_TRACE(c.name);
        GatedCapture output;
        FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(c.media)));
        const Ending ending = playAndSeek(file, output, 2);
        expectLanding(c, output.bytes(), 2.0);
        EXPECT_EQ(ending.failure, 0);
    }
    Log::setSink({});
}


// A seek into the last fraction of a file plays that fraction; one past its end ends the
// file as its own end does: no failure, nothing more played, never its start again.
TEST(FilePlayback, ASeekIntoTheLastSecondOrPastTheEndEndsTheFileAsItsEnd)
{
    Log::setSink([](const QString&) {});
    for (const SeekCase& c : seekCases) {
        {
            SCOPED_TRACE(std::string(c.name) + ", into the last tenth of a second");
            SeekCase shorter = c;
            shorter.media.seconds = 2.1;
            GatedCapture output;
            FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(shorter.media)));
            const Ending ending = playAndSeek(file, output, 2);
            expectLanding(shorter, output.bytes(), 2.0);
            EXPECT_EQ(ending.failure, 0);
            EXPECT_TRUE(ending.stoppedAtTheEnd);
        }
        for (const int past : {3, 60}) {
            SCOPED_TRACE(std::string(c.name) + ", past the end to " + std::to_string(past) + " s");
            GatedCapture output;
            FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(c.media)));
            const Ending ending = playAndSeek(file, output, past);
            const QByteArray played = output.bytes();
            const QByteArray want = reference(c);
            EXPECT_FALSE(played.isEmpty());
            EXPECT_LT(played.size(), want.size() / 2);
            EXPECT_TRUE(want.startsWith(played));  // the start up to the seek, and nothing after it
            EXPECT_EQ(ending.failure, 0);
            EXPECT_TRUE(ending.stoppedAtTheEnd);
        }
    }
    Log::setSink({});
}

// A seek to 0 reopens the file at its start, and the file plays from there to its end: for a
// reader's offset alone (FLAC, Ogg), one counted over the frames (MP3) and an MP4's.
TEST(FilePlayback, ASeekToTheStartPlaysTheFileAgain)
{
    Log::setSink([](const QString&) {});
    for (const SeekCase& c : {seekCases[1], seekCases[2], seekCases[3], seekCases[7]}) {
        SCOPED_TRACE(c.name);
        GatedCapture output;
        FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(c.media)));
        const Ending ending = playAndSeek(file, output, 0);
        const Landing l = landingOf(output.bytes(), reference(c), c.bytesPerSecond);
        EXPECT_GT(l.cut, 0.0);  // some of it played before
        EXPECT_NEAR(l.seconds, 0.0, c.within);
        if (c.settles >= 0) {
            EXPECT_LE(l.differs, c.settles);
        }
        EXPECT_EQ(ending.failure, 0);
        EXPECT_TRUE(ending.stoppedAtTheEnd);
    }
    Log::setSink({});
}

// After a seek the time counts on from the time sought.
TEST(FilePlayback, TheTimeAfterASeekCountsFromTheTimeSought)
{
    Log::setSink([](const QString&) {});
    CaptureAll capture(PacedOutput::Pace::RealTime);
    FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path({"flac", 20.0})));
    file.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return file.progress() > 0.1; }, 10000));
    EXPECT_LT(file.progress(), 5.0);
    file.seekToTime(10);
    double seen = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen = file.progress();
        return seen > 10.1;
    }, 10000));
    EXPECT_LT(seen, 12.0);
    file.stop();
    EXPECT_EQ(file.lastFailure(), 0);
    Log::setSink({});
}

// A seek asked before the start (twice: the last counts), or while the file is first
// opened, waits for the stream's headers and then jumps.
TEST(FilePlayback, ASeekAskedBeforeTheFileIsOpenLandsThere)
{
    Log::setSink([](const QString&) {});
    for (const SeekCase& c : {seekCases[0], seekCases[1], seekCases[2]}) {
        for (const bool beforeStart : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (beforeStart ? ", before the start" : ", at the start"));
            CaptureAll capture(PacedOutput::Pace::RealTime);
            FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path(c.media)));
            if (beforeStart) {
                file.seekToTime(1);
                file.seekToTime(2);
                ASSERT_TRUE(playFile(file));
                EXPECT_LT(landingOf(capture.bytes(), reference(c), c.bytesPerSecond).cut, 0.001);  // nothing of the start
            } else {
                ASSERT_TRUE(playFile(file, [&] { file.seekToTime(2); }));
            }
            expectLanding(c, capture.bytes(), 2.0);
            EXPECT_EQ(file.lastFailure(), 0);
        }
    }
    Log::setSink({});
}

// Seeks from another thread all through the opening, playing and ending of the stream
// (made for the sanitizers: nothing of the stream's reader is used once it is gone).
TEST(FilePlayback, SeeksFromAnotherThreadWhileTheStreamStartsAndStopsAreSafe)
{
    Log::setSink([](const QString&) {});
    CaptureAll capture;
    FileAudioStreamer file(QUrl::fromLocalFile(TestMedia::path({"flac", 1.0})));
    std::atomic<bool> done{false};
    std::thread seeker([&] {
        while (!done)
            file.seekToTime(0);
    });
    for (int i = 0; i < 20; ++i) {
        file.start();
        if (i % 2) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return file.state() != AudioStreamer::Starting; }));
        }
        file.stop();
        EXPECT_TRUE(file.isIdle());
    }
    done = true;
    seeker.join();
    Log::setSink({});
}
