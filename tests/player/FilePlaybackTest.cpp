// Local files through the streaming engine (reader and hint by extension),
// and the file queries: durations, type hints, seek offsets.
#include "AudioFileUtils.h"
#include "AudioStreamer.h"
#include "AudioTestSupport.h"
#include "FileAudioStreamer.h"
#include "FlacReader.h"
#include "Log.h"
#include "OGGReader.h"
#include "TestMedia.h"

#include <QFileInfo>
#include <QTest>

namespace {
bool playFile(FileAudioStreamer& f)
{
    bool played = false;
    QObject::connect(&f, &AudioStreamer::stateChanged, [&played](int s) { played = played || s == AudioStreamer::Playing; });
    f.start();
    return QTest::qWaitFor([&] { return played && f.isIdle(); }, 20000);
}
}

TEST(FilePlayback, PlaysByTheFilesExtension)
{
    Log::setSink([](const QString&) {});
    for (const TestMedia::Recipe& recipe : {TestMedia::Recipe{"wav", 1.0, 22050, 1, 16}, TestMedia::Recipe{"flac", 1.0}}) {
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
