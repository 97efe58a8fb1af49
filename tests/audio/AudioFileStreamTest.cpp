// The stream parser: the same packets however the bytes are cut, the
// stream's properties before its packets, the tail at the end of the input,
// and a clear failure for bytes that are no stream of the kind.
#include "AudioTestSupport.h"
#include "TestMedia.h"

namespace {

// One row of the table: media names both the test file and the trace label, hint goes to the
// parser, and formatID is what the parser has to report back.
struct Kind {
    const char* media;
    uint32_t hint;
    uint32_t formatID;
};

// M4A is the hint for both AAC and Apple Lossless rows, so the expected formatID cannot be worked
// out from the hint; the parser has to read it from the file.
const Kind kinds[] = {
    {"mp3", AudioFileType::MP3, AudioFormat::MPEGLayer3},
    {"aac-adts", AudioFileType::ADTS, AudioFormat::MPEG4AAC},
    {"aac-m4a", AudioFileType::M4A, AudioFormat::MPEG4AAC},
    {"alac-m4a", AudioFileType::M4A, AudioFormat::AppleLossless},
    {"alac-m4a-tail", AudioFileType::M4A, AudioFormat::AppleLossless},
    {"alac-caf", AudioFileType::CAF, AudioFormat::AppleLossless},
};

}  // namespace

TEST(AudioFileStream, GivesTheSamePacketsHoweverTheBytesAreCut)
{
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.media);
        const QByteArray file = TestMedia::bytes({k.media});
        ASSERT_FALSE(file.isEmpty());
        // A piece size of 0 feeds the file in one call, and this result is the reference for the
        // cut runs below.
        const ParsedStream whole = parse(file, k.hint, 0);
        ASSERT_EQ(whole.status, 0);
        EXPECT_EQ(whole.format.formatID, k.formatID);
        EXPECT_EQ(whole.format.channelsPerFrame, 2u);
        // Without this floor, two empty packet lists would compare equal and the loop below would
        // prove nothing.
        ASSERT_GT(whole.packets.size(), 10);
        // The description and the readiness come before any packet.
        EXPECT_EQ(whole.properties.first(), StreamProperty::DataFormat);
        EXPECT_EQ(whole.properties.last(), StreamProperty::ReadyToProducePackets);
        // Pieces of 1 split every field longer than a byte, 7 falls out of step with fields of 2,
        // 4 or 8 bytes, and 2048 gives larger runs with a cut somewhere inside.
        for (const int piece : {1, 7, 2048}) {
            const ParsedStream cut = parse(file, k.hint, piece);
            EXPECT_EQ(cut.status, 0) << piece;
            EXPECT_EQ(cut.packets, whole.packets) << piece;
        }
    }
}

TEST(AudioFileStream, TheTailComesOutAtTheEndOfTheInput)
{
    // A demuxer is kept back from the end of what has arrived; the end of the input lets the rest go.
    const TestMedia::Recipe recipe{"wav", 1.0, 22050, 1, 16};
    const QByteArray file = TestMedia::bytes(recipe);
    QByteArray out;
    auto stream = AudioFileStream::open([](AudioFileStream&, uint32_t, uint32_t*) {},
                                        [&out](uint32_t n, uint32_t, const char* data, const PacketDescription*) {
                                            // The descriptions are ignored and the n bytes
                                            // appended as one run, so a gap or a repeat between
                                            // callbacks would show in the final comparison.
                                            out.append(data, qsizetype(n));
                                        },
                                        AudioFileType::WAVE, nullptr);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->parseBytes(file.constData(), uint32_t(file.size()), false), 0);
    // The whole file has been handed over, yet less than the whole signal may be out. Without this
    // check the equality below could hold even if endOfInput released nothing.
    EXPECT_LT(out.size(), TestMedia::signal(recipe).size());
    ASSERT_EQ(stream->endOfInput(), 0);
    EXPECT_EQ(out, TestMedia::signal(recipe));
}

TEST(AudioFileStream, MP3PacketsCoverTheFileAfterItsTag)
{
    const QByteArray file = TestMedia::bytes({"mp3"});
    ASSERT_TRUE(file.startsWith("ID3"));
    // Starting at 0 makes the later check on offset fail if DataOffset is not announced.
    int64_t offset = 0;
    QByteArray packets;
    auto stream = AudioFileStream::open(
        [&offset](AudioFileStream& s, uint32_t property, uint32_t*) {
            uint32_t size = sizeof offset;
            if (property == StreamProperty::DataOffset)
                s.getProperty(property, &size, &offset);
        },
        [&packets](uint32_t, uint32_t n, const char* data, const PacketDescription* p) {
            // Each startOffset counts from the data of this callback, not from the start of the
            // file.
            for (uint32_t i = 0; i < n; ++i)
                packets.append(data + p[i].startOffset, qsizetype(p[i].dataByteSize));
        },
        AudioFileType::MP3, nullptr);
    // The last piece takes what is left: a file of 12 bytes would go in as 5, 5 and 2.
    for (qsizetype at = 0; at < file.size(); at += 5)
        ASSERT_EQ(stream->parseBytes(file.constData() + at, uint32_t(std::min<qsizetype>(5, file.size() - at)), false), 0);
    ASSERT_EQ(stream->endOfInput(), 0);
    // An ID3v2 header alone takes 10 bytes, so an offset above 10 means that the tag's body was
    // skipped too.
    EXPECT_GT(offset, 10);
    // Equality from offset to the end of the file means that no byte between packets was lost,
    // repeated or left behind.
    EXPECT_EQ(packets, file.mid(offset));
}

TEST(AudioFileStream, BytesOfAnotherKindAreRefused)
{
    // Three MiB of one byte that is not 0xFF, so neither an MP3 nor an ADTS sync word occurs
    // anywhere in it.
    const QByteArray garbage = QByteArray(3 << 20, '\x5a');
    const struct {
        uint32_t hint;
        QByteArray bytes;
    } cases[] = {
        {AudioFileType::MP3, garbage},
        {AudioFileType::ADTS, garbage},
        // An MP4 box structure that ends before its "moov": nothing at the end.
        {AudioFileType::M4A, TestMedia::bytes({"aac-m4a"}).left(100)},
        {AudioFileType::WAVE, QByteArray("RIFF\x10\0\0\0WAVEjunk", 16)},
    };
    // The refusal may come from parseBytes or from endOfInput, since parse() returns the first
    // status that is not 0. The 100 bytes of M4A go in as a single piece.
    for (const auto& c : cases) {
        const ParsedStream p = parse(c.bytes, c.hint, 4096);
        EXPECT_NE(p.status, 0);
        EXPECT_TRUE(p.packets.isEmpty());
    }
}

TEST(AudioFileStream, AnUnknownHintOpensNothing)
{
    // Starts at 0, so a nonzero value afterwards must have been written by open().
    OSStatus status = 0;
    auto stream = AudioFileStream::open([](AudioFileStream&, uint32_t, uint32_t*) {},
                                        [](uint32_t, uint32_t, const char*, const PacketDescription*) {}, fourCC("xxxx"), &status);
    EXPECT_FALSE(stream);
    EXPECT_NE(status, 0);
}

TEST(AudioFileStream, WaveGivesItsSamplesAsLinearPCM)
{
    const TestMedia::Recipe recipe{"wav", 1.0, 22050, 1, 16};
    // 333 is odd and a frame has 2 bytes, so every other cut falls in the middle of a sample.
    const ParsedStream p = parse(TestMedia::bytes(recipe), AudioFileType::WAVE, 333);
    ASSERT_EQ(p.status, 0);
    EXPECT_TRUE(p.format.isLinearPCM());
    EXPECT_EQ(p.format.sampleRate, 22050);
    EXPECT_EQ(p.format.bytesPerFrame, 2u);
    // Joining the entries makes the comparison independent of how the samples were grouped into
    // callbacks.
    EXPECT_EQ(p.packets.join(), TestMedia::signal(recipe));
}

TEST(AudioFileStream, SpectralBandReplicationIsListed)
{
    StreamDescription core;
    core.formatID = AudioFormat::MPEG4AAC;
    core.sampleRate = 22050;
    core.channelsPerFrame = 1;
    // Object type 29 (parametric stereo), 22050 Hz, mono.
    const auto list = aacFormatList(QByteArray("\xEB\x8A\x08\x00", 4), core);
    // The richest format comes first and the plain core last. The first entry's 44100 is twice the
    // core's 22050, because spectral band replication doubles the rate.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].format.formatID, AudioFormat::MPEG4AAC_HE_V2);
    EXPECT_EQ(list[0].format.sampleRate, 44100);
    EXPECT_EQ(list[1].format.formatID, AudioFormat::MPEG4AAC_HE);
    EXPECT_EQ(list[2].format.formatID, AudioFormat::MPEG4AAC);
    // With nothing to add to the core the list is empty, not a list of one, so a caller has to
    // check before taking the first entry.
    EXPECT_TRUE(aacFormatList(QByteArray("\x12\x10", 2), core).empty());  // plain AAC-LC
}
