/*
 * Picks a demuxer from a type hint and opens it over the caller's I/O. Check demuxerFor() for null
 * before open(): FFmpeg probes the data when it is given no format.
 */
#include "FFmpegInput.h"

#include "AudioTypes.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <mutex>

namespace {
// FFmpeg calls this when a demuxer wants a further file, such as external media named in a MOV;
// the error makes that open fail.
int refuseIo(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }
}

const AVInputFormat* FFmpegInput::demuxerFor(uint32_t hint)
{
    const char* name = nullptr;
    switch (hint) {
    case AudioFileType::MP3:
        name = "mp3";
        break;
    case AudioFileType::ADTS:
        name = "aac";
        break;
    case AudioFileType::M4A:
    case AudioFileType::MPEG4:
        name = "mov";
        break;
    case AudioFileType::WAVE:
        name = "wav";
        break;
    case AudioFileType::AIFF:
    case AudioFileType::AIFC:
        name = "aiff";
        break;
    case AudioFileType::CAF:
        name = "caf";
        break;
    default:
        return nullptr;
    }
    return av_find_input_format(name);
}

AVFormatContext* FFmpegInput::open(AVIOContext* io, const AVInputFormat* format)
{
    quietLog();
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return nullptr;
    context->pb = io;
    // With this flag FFmpeg leaves pb alone on closing, so the caller must free it.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = refuseIo;
    if (avformat_open_input(&context, nullptr, format, nullptr) < 0)
        return nullptr;  // freed by the failed open
    return context;
}

void FFmpegInput::quietLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
