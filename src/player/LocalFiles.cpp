/*
 * Opens a path as a binary stdio file and gives it to the Vorbis or FLAC library, which closes it
 * in the destructor once it has accepted it. A constructor that stops early leaves open_ false or
 * decoder_ null, and the destructor then has nothing to release.
 */
#include "LocalFiles.h"

#include "Log.h"

#include <QFile>

#include <cstdio>

namespace {
FILE* openForReading(const QString& path) { return std::fopen(QFile::encodeName(path).constData(), "rb"); }

// libFLAC refuses to start without a write callback; this one drops the samples and lets decoding
// go on.
FLAC__StreamDecoderWriteStatus noWrite(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
}

VorbisFile::VorbisFile(const QString& path)
{
    FILE* file = openForReading(path);
    if (!file)
        return;
    // The null pointer and 0 say that no bytes were read from the file beforehand.
    open_ = ov_open(file, &vf_, nullptr, 0) == 0;
    if (!open_)
        std::fclose(file);  // not taken by the file interface
}

VorbisFile::~VorbisFile()
{
    if (open_)
        ov_clear(&vf_);  // closes the file
}

FlacFile::FlacFile(const QString& path, const QString& errorLine) : errorLine_(errorLine)
{
    FILE* file = openForReading(path);
    if (!file)
        return;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) {
        std::fclose(file);
        return;
    }
    // Without captures the lambdas convert to the C callbacks libFLAC takes; the object arrives as
    // the client pointer instead.
    const auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
        if (m->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<FlacFile*>(client)->info_ = m->data.stream_info;
    };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
        Log::line(static_cast<FlacFile*>(client)->errorLine_);
    };
    if (FLAC__stream_decoder_init_FILE(decoder, file, noWrite, metadata, error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        Log::line(QStringLiteral("Couldn't start flac stream"));
        FLAC__stream_decoder_delete(decoder);
        return;
    }
    decoder_ = decoder;
    // The metadata callback runs inside this call, so info_ is filled before the constructor
    // returns.
    FLAC__stream_decoder_process_until_end_of_metadata(decoder_);
}

FlacFile::~FlacFile()
{
    if (!decoder_)
        return;
    FLAC__stream_decoder_finish(decoder_);  // closes the file
    FLAC__stream_decoder_delete(decoder_);
}
