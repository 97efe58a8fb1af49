// FFmpegInput: how this layer opens an FFmpeg demuxer: the one the type hint
// names (never a probed one), over custom I/O only, so that no protocol and
// no other file is ever opened; and FFmpeg's own log kept quiet.
#pragma once

#include <cstdint>

struct AVFormatContext;
struct AVInputFormat;
struct AVIOContext;

namespace FFmpegInput {
// MP3 and ADTS (raw), MP4, WAVE, AIFF and CAF; none for another hint.
const AVInputFormat* demuxerFor(uint32_t fileTypeHint);
// The demuxer over the I/O context; none when its header cannot be read. The I/O stays the caller's.
AVFormatContext* open(AVIOContext* io, const AVInputFormat* format);
// Failures are logged by the callers, in this system's words.
void quietLog();
}
