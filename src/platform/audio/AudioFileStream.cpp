// The stream parser's common side: choosing the parser for a type hint, announcing
// properties, handing on packets, answering property queries; and the AAC format list.
#include "AudioFileStream.h"

#include "AudioFileStreamPrivate.h"
#include "FFmpegInput.h"

#include <cstring>

namespace {

// On entry *size is the room at out, on success the bytes written. Too little room or a null
// pointer fails with both left untouched; a larger buffer is accepted.
template <typename T>
OSStatus copyOut(const T& value, uint32_t* size, void* out)
{
    if (!size || *size < sizeof(T) || !out)
        return AudioStatus::BadPropertySize;
    std::memcpy(out, &value, sizeof(T));
    *size = sizeof(T);
    return AudioStatus::NoErr;
}

}  // namespace

// MP3 and ADTS go to the codec parser, other known hints to the demuxer-based one. Each path that
// returns sets the status first, if the caller gave a place for it.
std::unique_ptr<AudioFileStream> AudioFileStream::open(PropertyListener listener, PacketsProc packets, uint32_t hint,
                                                       OSStatus* status)
{
    FFmpegInput::quietLog();
    auto result = [status](OSStatus s) {
        if (status)
            *status = s;
    };
    // Both callbacks are required here because announce() and deliver() call them without a check.
    if (!listener || !packets) {
        result(AudioStatus::Param);
        return nullptr;
    }
    if (hint == AudioFileType::MP3 || hint == AudioFileType::ADTS) {
        auto stream = AudioFileStreamParts::openCodecParser(std::move(listener), std::move(packets), hint);
        result(stream ? AudioStatus::NoErr : AudioStatus::Unsupported);
        return stream;
    }
    // The hint alone picks the demuxer; a null one means that the type is not supported.
    const AVInputFormat* input = FFmpegInput::demuxerFor(hint);
    if (!input) {
        result(AudioStatus::Unsupported);
        return nullptr;
    }
    result(AudioStatus::NoErr);
    return AudioFileStreamParts::openDemuxer(std::move(listener), std::move(packets), hint, input);
}

// The flags live for this one call, so whatever the listener writes into them is dropped.
void AudioFileStream::announce(uint32_t property)
{
    uint32_t flags = 0;
    listener_(*this, property, &flags);
}

// The fields must be filled in before this is called, since a listener may query each property as
// it is named. Optional ones are announced just when they have a value.
void AudioFileStream::announceFormat()
{
    announce(StreamProperty::DataFormat);
    if (!formatList_.empty())
        announce(StreamProperty::FormatList);
    if (!cookie_.isEmpty())
        announce(StreamProperty::MagicCookieData);
    announce(StreamProperty::DataOffset);
    if (hasByteCount_)
        announce(StreamProperty::AudioDataByteCount);
    // Set before the last announcement, so that a listener asking for ReadyToProducePackets inside
    // it already reads 1.
    ready_ = true;
    announce(StreamProperty::ReadyToProducePackets);
}

// With descriptions, the count passed on is the number of packets and pcmFrames is ignored.
// Without them the block is linear PCM and the count is pcmFrames. The data pointer is the block's
// own, so it is good for the callback as long as the caller keeps the block.
void AudioFileStream::deliver(const QByteArray& block, const std::vector<PacketDescription>& packets, uint32_t pcmFrames)
{
    if (block.isEmpty())
        return;
    if (packets.empty())
        packets_(uint32_t(block.size()), pcmFrames, block.constData(), nullptr);
    else
        packets_(uint32_t(block.size()), uint32_t(packets.size()), block.constData(), packets.data());
}

// Lets a caller learn how much room getProperty() needs, above all for the format list and the
// cookie, whose sizes vary. A null size merely tests whether the property is there.
OSStatus AudioFileStream::getPropertyInfo(uint32_t property, uint32_t* size) const
{
    uint32_t n = 0;
    switch (property) {
    case StreamProperty::ReadyToProducePackets:
    case StreamProperty::PacketSizeUpperBound:
    case StreamProperty::MaximumPacketSize:
        n = sizeof(uint32_t);
        break;
    case StreamProperty::DataOffset:
        n = sizeof(int64_t);
        break;
    case StreamProperty::AudioDataByteCount:
        if (!hasByteCount_)
            return AudioStatus::UnknownProperty;
        n = sizeof(uint64_t);
        break;
    case StreamProperty::DataFormat:
        if (!ready_ && format_.formatID == 0)
            return AudioStatus::DataUnavailable;
        n = sizeof(StreamDescription);
        break;
    case StreamProperty::FormatList:
        if (formatList_.empty())
            return AudioStatus::UnknownProperty;
        n = uint32_t(formatList_.size() * sizeof(FormatListItem));
        break;
    case StreamProperty::MagicCookieData:
        if (cookie_.isEmpty())
            return AudioStatus::UnknownProperty;
        n = uint32_t(cookie_.size());
        break;
    default:
        return AudioStatus::UnknownProperty;
    }
    if (size)
        *size = n;
    return AudioStatus::NoErr;
}

// Copies the value out under the size rule of copyOut(); the two properties of varying length
// apply the same rule by hand.
OSStatus AudioFileStream::getProperty(uint32_t property, uint32_t* size, void* out) const
{
    switch (property) {
    case StreamProperty::ReadyToProducePackets:
        return copyOut(uint32_t(ready_ ? 1 : 0), size, out);
    case StreamProperty::PacketSizeUpperBound:
        return copyOut(packetSizeUpperBound_, size, out);
    case StreamProperty::MaximumPacketSize:
        return copyOut(maximumPacketSize_, size, out);
    case StreamProperty::DataOffset:
        return copyOut(dataOffset_, size, out);
    case StreamProperty::AudioDataByteCount:
        if (!hasByteCount_)
            return AudioStatus::UnknownProperty;
        return copyOut(audioDataByteCount_, size, out);
    case StreamProperty::DataFormat:
        if (format_.formatID == 0)
            return AudioStatus::DataUnavailable;
        return copyOut(format_, size, out);
    case StreamProperty::FormatList: {
        const uint32_t n = uint32_t(formatList_.size() * sizeof(FormatListItem));
        if (formatList_.empty())
            return AudioStatus::UnknownProperty;
        // The whole list must fit: there is no partial copy, and *size ends up as the bytes used.
        if (!size || *size < n || !out)
            return AudioStatus::BadPropertySize;
        std::memcpy(out, formatList_.data(), n);
        *size = n;
        return AudioStatus::NoErr;
    }
    case StreamProperty::MagicCookieData: {
        if (cookie_.isEmpty())
            return AudioStatus::UnknownProperty;
        if (!size || *size < uint32_t(cookie_.size()) || !out)
            return AudioStatus::BadPropertySize;
        std::memcpy(out, cookie_.constData(), size_t(cookie_.size()));
        *size = uint32_t(cookie_.size());
        return AudioStatus::NoErr;
    }
    default:
        return AudioStatus::UnknownProperty;
    }
}

// Reads the object type at the front of the configuration and lists the formats with the richest
// first and the plain core last. A configuration too short to read gives an empty list.
std::vector<FormatListItem> aacFormatList(const QByteArray& config, const StreamDescription& base)
{
    std::vector<FormatListItem> list;
    if (config.size() < 2)
        return list;
    // The type is the top five bits: a first byte of 0x2B gives 5, and 0xEB gives 29.
    int objectType = uint8_t(config[0]) >> 3;
    if (objectType == 31) {
        if (config.size() < 3)
            return list;
        // 31 is an escape: the type is 32 plus the next six bits, three from each byte. The result
        // is at least 32, so it never matches the two types below.
        objectType = 32 + (((uint8_t(config[0]) & 0x07) << 3) | (uint8_t(config[1]) >> 5));
    }
    // 5: spectral band replication; 29: with parametric stereo.
    if (objectType != 5 && objectType != 29)
        return list;
    // Replication doubles both the rate and the frames per packet, so a packet lasts as long as
    // before: 1024 frames at 22050 Hz and 2048 at 44100 Hz are both about 46 ms.
    const auto item = [&base](uint32_t id, uint32_t channels) {
        FormatListItem i;
        i.format = base;
        i.format.formatID = id;
        i.format.sampleRate = base.sampleRate * 2;
        i.format.framesPerPacket = 2048;
        i.format.channelsPerFrame = channels;
        return i;
    };
    // Parametric stereo makes two channels out of the core whatever its own count, hence the fixed
    // 2.
    if (objectType == 29)
        list.push_back(item(AudioFormat::MPEG4AAC_HE_V2, 2));
    list.push_back(item(AudioFormat::MPEG4AAC_HE, base.channelsPerFrame));
    FormatListItem core;
    core.format = base;
    list.push_back(core);
    return list;
}
