#include "AudioFileUtils.h"

#include "AudioFile.h"
#include "AudioTypes.h"
#include "Log.h"

#include <FLAC/stream_decoder.h>
#include <tremor/ivorbisfile.h>

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
FLAC__StreamDecoderWriteStatus write_cb2(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void metadata_cb2(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        *static_cast<FLAC__StreamMetadata_StreamInfo*>(client) = metadata->data.stream_info;
}

void error_cb2(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    Log::line(QStringLiteral("Something gone wrong finding flac length"));
}

FILE* openForReading(const QString& path) { return std::fopen(QFile::encodeName(path).constData(), "rb"); }
}

uint32_t AudioFileUtils::hintForFileExtension(const QString& e)
{
    static const struct {
        const char* extension;
        uint32_t hint;
    } table[] = {
        {"mp3", AudioFileType::MP3},   {"wav", AudioFileType::WAVE}, {"flac", AudioFileType::WAVE},
        {"aifc", AudioFileType::AIFC},  {"aiff", AudioFileType::AIFF}, {"m4a", AudioFileType::M4A},
        {"mp4", AudioFileType::MPEG4},  {"caf", AudioFileType::CAF},   {"aac", AudioFileType::ADTS},
    };
    for (const auto& row : table) {
        if (e == QLatin1String(row.extension))
            return row.hint;
    }
    return AudioFileType::MP3;
}

int AudioFileUtils::oggLength(const QString& path)
{
    FILE* file = openForReading(path);
    if (!file)
        return 0;
    OggVorbis_File vf;
    if (ov_open(file, &vf, nullptr, 0) != 0) {
        std::fclose(file);
        return 0;
    }
    const ogg_int64_t ms = ov_time_total(&vf, 0);
    ov_clear(&vf);  // closes the file
    return ms > 0 ? int(ms / 1000) : 0;
}

int AudioFileUtils::flacLength(const QString& path)
{
    FILE* file = openForReading(path);
    if (!file)
        return 0;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__StreamMetadata_StreamInfo info{};
    if (!decoder || FLAC__stream_decoder_init_FILE(decoder, file, write_cb2, metadata_cb2, error_cb2, &info) !=
                        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        Log::line(QStringLiteral("Couldn't start flac stream"));
        if (decoder)
            FLAC__stream_decoder_delete(decoder);
        else
            std::fclose(file);
        return 0;
    }
    FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    const FLAC__uint64 seconds = info.sample_rate ? info.total_samples / info.sample_rate : 0;
    FLAC__stream_decoder_finish(decoder);  // closes the file
    FLAC__stream_decoder_delete(decoder);
    return int(seconds);
}

int AudioFileUtils::mp3aacLength(const QString& path)
{
    const auto file = AudioFile::open(path, hintForFileExtension(QFileInfo(path).suffix()));
    return file ? int(file->estimatedDuration()) : 0;
}
