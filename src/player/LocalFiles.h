// LocalFiles: local Ogg Vorbis and FLAC files opened for a question about
// them (a length, a seek offset), each closed exactly once when done.
#pragma once

#include <FLAC/stream_decoder.h>
#include <tremor/ivorbisfile.h>

#include <QString>

// Through the integer decoder's file interface.
class VorbisFile {
public:
    explicit VorbisFile(const QString& path);
    ~VorbisFile();
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;
    bool isOpen() const { return open_; }
    OggVorbis_File* get() { return &vf_; }

private:
    OggVorbis_File vf_{};
    bool open_ = false;
};

// A decoder of its own, its stream information read; decoding errors are logged with the line given.
class FlacFile {
public:
    FlacFile(const QString& path, const QString& errorLine);
    ~FlacFile();
    FlacFile(const FlacFile&) = delete;
    FlacFile& operator=(const FlacFile&) = delete;
    bool isOpen() const { return decoder_ != nullptr; }
    FLAC__StreamDecoder* decoder() { return decoder_; }
    const FLAC__StreamMetadata_StreamInfo& info() const { return info_; }

private:
    FLAC__StreamDecoder* decoder_ = nullptr;
    FLAC__StreamMetadata_StreamInfo info_{};
    QString errorLine_;
};
