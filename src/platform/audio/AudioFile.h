// AudioFile: questions about a local audio file (its format, a frame's
// packet, its estimated duration), read through the demuxer its type hint
// names, with the file as the only input.
#pragma once

#include "AudioTypes.h"

#include <QString>

#include <memory>

class AudioFile {
public:
    // None when the file cannot be read as that type.
    static std::unique_ptr<AudioFile> open(const QString& path, uint32_t fileTypeHint);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    const StreamDescription& dataFormat() const { return format_; }
    // The packet that holds the frame; -1 when the format has no fixed frames per packet.
    int64_t packetForFrame(int64_t frame) const;
    // Seconds; 0 when unknown.
    double estimatedDuration() const { return duration_; }
    // Where in the file the packet starts: from the packet index (MP4) or the fixed packet
    // size, else found by reading the packets up to it (so asked once of a file opened for it).
    // Past the last packet: where the audio ends.
    int64_t byteOffsetForPacket(int64_t packet);

private:
    struct Io;
    AudioFile() = default;
    std::unique_ptr<Io> io_;
    StreamDescription format_;
    double duration_ = 0;
    int64_t dataStart_ = 0;
    int64_t fileSize_ = 0;
    int streamIndex_ = -1;
};
