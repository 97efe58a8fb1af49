// AudioFileStreamPrivate: what the stream parser's files share: the makers
// of its two kinds (a codec parser, a demuxer) and the description of a
// compressed format that both fill in.
#pragma once

#include "AudioFileStream.h"

#include <cstdint>
#include <memory>

struct AVInputFormat;

namespace AudioFileStreamParts {

inline StreamDescription compressed(uint32_t formatID, int rate, int channels, uint32_t framesPerPacket)
{
    StreamDescription d;
    d.sampleRate = rate;
    d.formatID = formatID;
    d.framesPerPacket = framesPerPacket;
    d.channelsPerFrame = uint32_t(channels);
    return d;
}

// MP3 or ADTS over FFmpeg's codec parser; none when FFmpeg has no parser for it.
std::unique_ptr<AudioFileStream> openCodecParser(AudioFileStream::PropertyListener listener,
                                                 AudioFileStream::PacketsProc packets, uint32_t hint);
// MP4, WAVE, AIFF or CAF over the demuxer that the hint names.
std::unique_ptr<AudioFileStream> openDemuxer(AudioFileStream::PropertyListener listener,
                                             AudioFileStream::PacketsProc packets, uint32_t hint,
                                             const AVInputFormat* input);

}  // namespace AudioFileStreamParts
