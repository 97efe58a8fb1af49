// PCMReader: raw linear PCM as the server sends it, handed on as read,
// with its description (sample size, rate, channels, byte order).
#pragma once

#include "ReaderChoice.h"
#include "StreamReader.h"

struct StreamDescription;

class PCMReader final : public StreamReader {
public:
    void configure(const PcmSettings& settings) { settings_ = settings; }
    const PcmSettings& settings() const { return settings_; }
    StreamDescription description() const;

    void readFromStream(ReadStream& stream, long bufSize, StreamerFeed& streamer) override;
    bool needsFileReader() const override { return false; }
    int getSeekOffset(const QString& path, int seconds) override;
    void resetStream() override {}
    void endOfStream(ReadStream&, StreamerFeed&) override {}

private:
    PcmSettings settings_;
    bool started_ = false;
    char buffer_[2048];
};
