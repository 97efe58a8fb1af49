// The streaming engine end to end over loopback: every format reaches the
// output byte for byte (lossless ones as the signal itself, lossy ones as
// their decoder gives the whole file), however the server cuts its writes.
#include "StreamerTestSupport.h"

#include "PcmChecks.h"

namespace {

struct Case {
    const char* name;
    TestMedia::Recipe media;
    char format;
    const char* pcmLetters;
    uint32_t hint;  // lossy kinds: the parser's hint for the reference decoding; 0: the signal itself
    bool raw;       // the body is the signal's bytes (PCM)
    bool bigEndian = false;  // the body's samples, and so the output's, are big-endian (an AIFF source)
    int formats = 1;         // the formats the output plays in, one after the other
};

const Case cases[] = {
    {"flac 16-bit stereo", {"flac", 3.0}, 'f', "????", 0, false},
    {"flac 24-bit mono 48 kHz", {"flac", 2.0, 48000, 1, 24}, 'f', "????", 0, false},
    {"flac 8-bit", {"flac", 1.0, 22050, 2, 8}, 'f', "????", 0, false},
    {"flac 32-bit", {"flac", 1.0, 44100, 2, 32}, 'f', "????", 0, false},
    // Its frames at 22050 Hz in mono would be played as the first ones' 44100 Hz stereo.
    {"flac changing its rate and channels mid-stream", {"flac-new-format", 1.0}, 'f', "????", 0, false, false, 2},
    {"pcm 16-bit little-endian", {"raw", 2.0}, 'p', "1321", 0, true},
    {"pcm 24-bit mono 22050 Hz", {"raw", 1.0, 22050, 1, 24}, 'p', "2111", 0, true},
    {"pcm 16-bit big-endian", {"raw", 1.0}, 'p', "1320", 0, true, true},
    {"mp3", {"mp3", 3.0}, 'm', "????", AudioFileType::MP3, false},
    {"aac in adts", {"aac-adts", 3.0}, 'a', "2???", AudioFileType::ADTS, false},
    {"aac in mp4", {"aac-m4a", 3.0}, 'a', "3???", AudioFileType::M4A, false},
    {"apple lossless", {"alac-m4a", 2.0}, 'l', "????", 0, false},
};

// The signal's 16-bit samples with their bytes swapped.
QByteArray bigEndian(QByteArray samples)
{
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
        std::swap(samples[i], samples[i + 1]);
    return samples;
}

QByteArray expected(const Case& c)
{
    if (c.hint)
        return decodeWhole(TestMedia::bytes(c.media), c.hint);
    return c.bigEndian ? bigEndian(TestMedia::signal(c.media)) : TestMedia::signal(c.media);
}

}  // namespace

TEST_F(StreamerTest, EveryFormatReachesTheOutputExactly)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureAll capture;
        const QByteArray body = c.raw ? expected(c) : TestMedia::bytes(c.media);
        ASSERT_FALSE(body.isEmpty());
        source_.serve(body);
        // Cut mid-header, a byte into the body, mid-body, and a byte before the end.
        const int header = int(source_.reply().header.size());
        source_.splitAt({17, header + 1, header + 1001, header + int(body.size()) - 1});
        states_.clear();
        point(c.format, c.pcmLetters);
        ASSERT_TRUE(playToEnd());
        const QByteArray want = expected(c);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(capture.bytes().size(), want.size());
        EXPECT_TRUE(capture.bytes() == want);
        // The bytes pass unchanged: the output reads them in the byte order the stream names.
        EXPECT_EQ(capture.formats().size(), c.formats);
        for (const PcmFormat& f : capture.formats())
            EXPECT_EQ(f.bigEndian, c.bigEndian) << f.text().toStdString();
        EXPECT_EQ(streamer_.lastFailure(), 0);
    }
}

namespace {
// Samples held at an end of the 16-bit range.
int clipped(const QByteArray& pcm)
{
    int n = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const int16_t v = int16_t(uint8_t(pcm[i]) | (uint8_t(pcm[i + 1]) << 8));
        n += v == 32767 || v == -32768;
    }
    return n;
}
}  // namespace

TEST_F(StreamerTest, OggVorbisIsWhatTheIntegerDecoderGivesForTheWholeFile)
{
    // The loud one's peaks lie beyond full scale: they are clipped, never wrapped round.
    for (const char* kind : {"ogg", "ogg-loud"}) {
        SCOPED_TRACE(kind);
        CaptureAll capture;
        const QByteArray file = TestMedia::bytes({kind, 3.0});
        source_.serve(file, "audio/x-ogg");
        source_.splitAt({300, 5000, 5001});
        states_.clear();
        point('o');
        ASSERT_TRUE(playToEnd());

        QByteArray reference = decodeOggWhole(file);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(clipped(reference) > 0, QByteArray(kind) == "ogg-loud");
        EXPECT_EQ(capture.bytes().size(), reference.size());
        EXPECT_TRUE(capture.bytes() == reference);
        // And it is the tone it was made from: linked as the application is, the decoder is the integer one.
        EXPECT_GT(toneShare(capture.bytes(), 2, 44100, 440.0), 0.9);
    }
}
