// DefaultReader: hands the stream's bytes to the streamer's stream parser
// (MP3, AAC, Apple Lossless), which decodes nothing itself.
#pragma once

#include "StreamReader.h"

class DefaultReader final : public StreamReader {
public:
    void readFromStream(ReadStream& stream, long bufSize, StreamerFeed& streamer) override;
    bool needsFileReader() const override { return true; }
    int getSeekOffset(const QString& path, int seconds) override;
    void resetStream() override {}
    void endOfStream(ReadStream& stream, StreamerFeed& streamer) override;

private:
    char buffer_[2048];
};
