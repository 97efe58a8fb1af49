// AudioFileStream: the stream parser for MP3, AAC (ADTS and MP4) and Apple
// Lossless (and WAVE, AIFF and CAF files): bytes go in as they arrive, the
// stream's properties and its packets come out through two callbacks,
// inside parseBytes(). It stands on FFmpeg: the codec parser or demuxer
// that the type hint names, with probing off and custom I/O only (no
// protocol and no other file is ever opened).
#pragma once

#include "AudioTypes.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class AudioFileStream {
public:
    using PropertyListener = std::function<void(AudioFileStream& stream, uint32_t property, uint32_t* flags)>;
    // A block of packets; packets is none for linear PCM (constant-size frames).
    using PacketsProc = std::function<void(uint32_t byteCount, uint32_t packetCount, const char* data,
                                           const PacketDescription* packets)>;

    // None (and the status) for a hint the parser does not know.
    static std::unique_ptr<AudioFileStream> open(PropertyListener listener, PacketsProc packets, uint32_t fileTypeHint,
                                                 OSStatus* status);
    virtual ~AudioFileStream() = default;

    // A failure status means the bytes cannot be part of a stream of this type.
    virtual OSStatus parseBytes(const char* data, uint32_t size, bool discontinuity) = 0;
    // The input has ended: whatever the parser still holds comes out.
    virtual OSStatus endOfInput() = 0;
    // The byte offset (from the start of the audio data) of a packet; estimated when not exact.
    // Past the last packet of an indexed file: where the last one ends.
    virtual OSStatus seek(int64_t packet, int64_t* byteOffset, bool* estimated) = 0;

    OSStatus getPropertyInfo(uint32_t property, uint32_t* size) const;
    OSStatus getProperty(uint32_t property, uint32_t* size, void* out) const;
    uint32_t fileTypeHint() const { return hint_; }

protected:
    AudioFileStream(PropertyListener listener, PacketsProc packets, uint32_t hint)
        : listener_(std::move(listener)), packets_(std::move(packets)), hint_(hint)
    {
    }
    // The properties known once the stream's header has been read, then "redy".
    void announceFormat();
    void announce(uint32_t property);
    void deliver(const QByteArray& block, const std::vector<PacketDescription>& packets, uint32_t pcmFrames);

    StreamDescription format_;
    std::vector<FormatListItem> formatList_;
    QByteArray cookie_;
    int64_t dataOffset_ = 0;
    uint64_t audioDataByteCount_ = 0;
    bool hasByteCount_ = false;
    uint32_t packetSizeUpperBound_ = 0;
    uint32_t maximumPacketSize_ = 0;
    bool ready_ = false;

private:
    PropertyListener listener_;
    PacketsProc packets_;
    const uint32_t hint_;
};

// The format list of an MPEG-4 audio configuration with spectral band
// replication (and parametric stereo), given the core's description; empty
// for plain AAC.
std::vector<FormatListItem> aacFormatList(const QByteArray& audioSpecificConfig, const StreamDescription& base);
