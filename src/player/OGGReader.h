// OGGReader: frames the stream into Ogg pages and packets (libogg), decodes
// Vorbis with the integer decoder (libvorbisidec) and hands the streamer
// 16-bit little-endian PCM once the three headers are read. A chained
// stream (a new logical stream after the last) starts again on its headers.
#pragma once

#include "StreamReader.h"

#include <ogg/ogg.h>
#include <tremor/ivorbiscodec.h>


class OGGReader final : public StreamReader {
public:
    OGGReader();
    ~OGGReader() override;
    OGGReader(const OGGReader&) = delete;
    OGGReader& operator=(const OGGReader&) = delete;

    void readFromStream(ReadStream& stream, long bufSize, StreamerFeed& streamer) override;
    bool needsFileReader() const override { return false; }
    int getSeekOffset(const QString& path, int seconds) override;
    void resetStream() override;
    void endOfStream(ReadStream& stream, StreamerFeed& streamer) override;

    // True once the headers are complete and synthesis is ready.
    bool readVorbisHeader(ogg_packet& packet);
    void readVorbisStream(ogg_packet& packet);

    // The decoder's fixed-point sample as a 16-bit one.
    static int16_t toSample(ogg_int32_t value);

private:
    void readPages(ReadStream& stream, StreamerFeed& streamer);
    void processPage(ogg_page& page);
    void beginLogicalStream(int serial);
    void clearDecoder();
    void clearLogicalStream();

    StreamerFeed* st_ = nullptr;
    bool started_ = false;
    ogg_sync_state oy_{};
    ogg_stream_state os_{};
    bool streamOpen_ = false;
    vorbis_info vi_{};
    vorbis_comment vc_{};
    vorbis_dsp_state vd_{};
    vorbis_block vb_{};
    bool codecOpen_ = false;      // vi_ and vc_ initialised
    bool synthesisOpen_ = false;  // vd_ and vb_ initialised
    int headerCount_ = 0;
    bool headersRead_ = false;
    bool broken_ = false;  // this logical stream cannot be decoded
    bool ended_ = false;   // its last page has come
    PcmRoomWriter room_;  // where the samples go, straight from the decoder
};
