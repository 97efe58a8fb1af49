// Fuzzing entry of the FFmpeg input: the stream parser and the decode stage.
// The first byte chooses the kind (MP3, ADTS, MP4, WAVE) and how the rest is
// cut into pieces; every packet that comes out is decoded.
#include "AudioDecoder.h"
#include "AudioFileStream.h"
#include "FuzzInput.h"

#include <memory>

// Cuts the input into equal pieces and pushes them through one stream parser, whose two callbacks
// work on shared locals. The property callback fills the format and cookie; the packet callback
// builds a decoder from them when first needed and decodes into sinks that drop the sound. A parse
// error ends the run without draining.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    if (size < 2)
        return 0;
    static const uint32_t hints[] = {AudioFileType::MP3, AudioFileType::ADTS, AudioFileType::M4A, AudioFileType::WAVE};
    const uint32_t hint = hints[data[0] & 3];
    // The upper six bits give 0 to 63, so pieces run from 1 to 6112 bytes; first byte 0x0A picks
    // hint 2 and 1 + 2 * 97 = 195 bytes. The added 1 keeps the feeding loop advancing.
    const qsizetype piece = 1 + (data[0] >> 2) * 97;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    AudioFileStream* parser = nullptr;
    StreamDescription format;
    QByteArray cookie;
    std::unique_ptr<AudioDecoder> decoder;
    int decoded = 0;
    auto stream = AudioFileStream::open(
        [&](AudioFileStream& s, uint32_t property, uint32_t*) {
            parser = &s;
            if (property == StreamProperty::DataFormat) {
                uint32_t n = sizeof format;
                s.getProperty(property, &n, &format);
            } else if (property == StreamProperty::MagicCookieData) {
                uint32_t n = 0;
                if (s.getPropertyInfo(property, &n) == 0) {
                    cookie.resize(qsizetype(n));
                    s.getProperty(property, &n, cookie.data());
                }
            }
        },
        [&](uint32_t byteCount, uint32_t packetCount, const char* block, const PacketDescription* packets) {
            if (!packets || format.isLinearPCM())
                return;
            // A failed creation leaves this null, so the next block tries again with whatever
            // format and cookie are known by then.
            if (!decoder) {
                QString error;
                decoder = AudioDecoder::create(format, cookie, &error);
                if (!decoder)
                    return;
            }
            // The count runs across blocks, capping the whole input at 200 packets.
            for (uint32_t i = 0; i < packetCount && decoded < 200; ++i, ++decoded) {
                // The sign is tested first because offset -1 with size 5 would wrap to 4 and pass.
                if (packets[i].startOffset < 0 || uint64_t(packets[i].startOffset) + packets[i].dataByteSize > byteCount)
                    std::abort();  // a packet outside its block
                decoder->decode(block + packets[i].startOffset, packets[i].dataByteSize, [](const PcmFormat&, const char*, size_t) {});
            }
        },
        hint, nullptr);
    if (!stream)
        return 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (stream->parseBytes(bytes.constData() + at, uint32_t(std::min<qsizetype>(piece, bytes.size() - at)), false) != 0)
            return 0;
    }
    stream->endOfInput();
    if (decoder)
        decoder->drain([](const PcmFormat&, const char*, size_t) {});
    (void)parser;
    return 0;
}
