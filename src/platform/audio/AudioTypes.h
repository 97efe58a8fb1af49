// AudioTypes: the vocabulary of the audio services: stream and packet
// descriptions, four-character codes, status codes and file-type hints.
#pragma once

#include <cstdint>

using OSStatus = int32_t;

constexpr uint32_t fourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// A stream's format: linear PCM or a compressed format the decode stage knows.
struct StreamDescription {
    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;

    bool operator==(const StreamDescription&) const = default;
    bool isLinearPCM() const;
};

// One packet inside a block of bytes.
struct PacketDescription {
    int64_t startOffset = 0;
    uint32_t variableFramesInPacket = 0;
    uint32_t dataByteSize = 0;
};

// A format-list entry: a description and its channel layout tag.
struct FormatListItem {
    StreamDescription format;
    uint32_t channelLayoutTag = 0;
};

namespace AudioFormat {
inline constexpr uint32_t LinearPCM = fourCC("lpcm");
inline constexpr uint32_t MPEGLayer3 = fourCC(".mp3");
inline constexpr uint32_t MPEG4AAC = fourCC("aac ");
inline constexpr uint32_t MPEG4AAC_HE = fourCC("aach");
inline constexpr uint32_t MPEG4AAC_HE_V2 = fourCC("aacp");
inline constexpr uint32_t AppleLossless = fourCC("alac");

// Linear PCM flags.
inline constexpr uint32_t FlagIsFloat = 1;
inline constexpr uint32_t FlagIsBigEndian = 2;
inline constexpr uint32_t FlagIsSignedInteger = 4;
inline constexpr uint32_t FlagIsPacked = 8;
}

// File-type hints for the stream parser.
namespace AudioFileType {
inline constexpr uint32_t MP3 = fourCC("MPG3");
inline constexpr uint32_t ADTS = fourCC("adts");
inline constexpr uint32_t M4A = fourCC("m4af");
inline constexpr uint32_t MPEG4 = fourCC("mp4f");
inline constexpr uint32_t WAVE = fourCC("WAVE");
inline constexpr uint32_t AIFF = fourCC("AIFF");
inline constexpr uint32_t AIFC = fourCC("AIFC");
inline constexpr uint32_t CAF = fourCC("caff");
}

// Status codes of the audio services (0: success).
namespace AudioStatus {
inline constexpr OSStatus NoErr = 0;
inline constexpr OSStatus Param = -50;
inline constexpr OSStatus Unsupported = fourCC("typ?");
inline constexpr OSStatus UnknownProperty = fourCC("pty?");
inline constexpr OSStatus BadPropertySize = fourCC("!siz");
inline constexpr OSStatus Invalid = fourCC("nope");
inline constexpr OSStatus DataUnavailable = fourCC("more");
inline constexpr OSStatus Stopped = fourCC("stop");  // the queue's time while it does not run
inline constexpr OSStatus BufferForeign = fourCC("bufr");
inline constexpr OSStatus BufferEmpty = fourCC("empt");
inline constexpr OSStatus QueueFull = fourCC("full");
inline constexpr OSStatus OutputFailed = fourCC("outp");
}

// Properties of the stream parser.
namespace StreamProperty {
inline constexpr uint32_t ReadyToProducePackets = fourCC("redy");
inline constexpr uint32_t DataOffset = fourCC("doff");
inline constexpr uint32_t AudioDataByteCount = fourCC("bcnt");
inline constexpr uint32_t DataFormat = fourCC("dfmt");
inline constexpr uint32_t FormatList = fourCC("flst");
inline constexpr uint32_t PacketSizeUpperBound = fourCC("pkub");
inline constexpr uint32_t MaximumPacketSize = fourCC("psze");
inline constexpr uint32_t MagicCookieData = fourCC("mgic");
}

// Properties of the output queue.
namespace QueueProperty {
inline constexpr uint32_t IsRunning = fourCC("aqrn");
inline constexpr uint32_t MagicCookie = fourCC("aqmc");
}
