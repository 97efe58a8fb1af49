// FlacReader: decodes a FLAC stream itself with libFLAC's stream decoder and
// hands the streamer interleaved little-endian PCM, after its description.
#pragma once

#include "StreamReader.h"

#include <FLAC/stream_decoder.h>


class FlacReader final : public StreamReader {
public:
    FlacReader();
    ~FlacReader() override;
    FlacReader(const FlacReader&) = delete;
    FlacReader& operator=(const FlacReader&) = delete;

    void readFromStream(ReadStream& stream, long bufSize, StreamerFeed& streamer) override;
    bool needsFileReader() const override { return false; }
    int getSeekOffset(const QString& path, int seconds) override;
    void resetStream() override;
    void endOfStream(ReadStream& stream, StreamerFeed& streamer) override;

    // The decoder's callbacks.
    FLAC__StreamDecoderReadStatus readFromCFStream(FLAC__byte buffer[], size_t* bytes);
    FLAC__StreamDecoderWriteStatus write(const FLAC__Frame* frame, const FLAC__int32* const buffer[]);
    void error(FLAC__StreamDecoderErrorStatus status);

private:
    // Decodes until a read has taken all the input there was, or a block's worth has gone
    // on (or, draining, to the end).
    void decode(bool drain);
    void finishDecoder();

    FLAC__StreamDecoder* flac_ = nullptr;
    bool passEnds_ = false;  // after the frame in progress
    bool started_ = false;
    struct {
        unsigned sampleRate = 0, channels = 0, bits = 0;
    } sent_;  // the format last described
    bool draining_ = false;
    bool ended_ = false;  // the decoder met the end of the stream
    ReadStream* readStream_ = nullptr;
    StreamerFeed* st_ = nullptr;
    PcmRoomWriter room_;  // where the frames go, straight from the decoder
    size_t passBytes_ = 0;  // decoded in this pass
};
