#include "OGGReader.h"

#include "AudioStreamer.h"
#include "AudioTypes.h"
#include "LocalFiles.h"
#include "Log.h"
#include "ReadStream.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>

OGGReader::OGGReader() = default;

OGGReader::~OGGReader()
{
    st_ = nullptr;
    clearLogicalStream();
    if (started_)
        ogg_sync_clear(&oy_);
}

int16_t OGGReader::toSample(ogg_int32_t value)
{
    const ogg_int32_t v = value >> 9;
    return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

void OGGReader::clearDecoder()
{
    if (synthesisOpen_) {
        vorbis_block_clear(&vb_);
        vorbis_dsp_clear(&vd_);
        synthesisOpen_ = false;
    }
    if (codecOpen_) {
        vorbis_comment_clear(&vc_);
        vorbis_info_clear(&vi_);
        codecOpen_ = false;
    }
    headerCount_ = 0;
    headersRead_ = false;
}

void OGGReader::clearLogicalStream()
{
    clearDecoder();
    if (streamOpen_) {
        ogg_stream_clear(&os_);
        streamOpen_ = false;
    }
}

void OGGReader::beginLogicalStream(int serial)
{
    clearLogicalStream();
    ogg_stream_init(&os_, serial);
    streamOpen_ = true;
    vorbis_info_init(&vi_);
    vorbis_comment_init(&vc_);
    codecOpen_ = true;
    broken_ = false;
    ended_ = false;
}

void OGGReader::readFromStream(ReadStream& stream, long, StreamerFeed& streamer)
{
    readPages(stream, streamer);
    room_.handOver(st_);
}

void OGGReader::readPages(ReadStream& stream, StreamerFeed& streamer)
{
    st_ = &streamer;
    {
        std::lock_guard l(streamer.lock());
        if (streamer.isFinishing() || !stream.hasBytesAvailable())
            return;
    }
    if (!started_) {
        ogg_sync_init(&oy_);
        started_ = true;
    }
    // The socket is read without the streamer's lock: a read may wait for the rest of a page.
    ogg_page page;
    while (ogg_sync_pageout(&oy_, &page) != 1) {
        char* buffer = ogg_sync_buffer(&oy_, 2048);
        const int64_t n = buffer ? stream.read(buffer, 2048) : -1;
        if (n <= 0)
            return;
        ogg_sync_wrote(&oy_, long(n));
        if (streamer.isFinishing())
            return;
    }
    processPage(page);
    // Pages already complete are not left waiting for the next arrival.
    while (!streamer.isFinishing() && ogg_sync_pageout(&oy_, &page) == 1)
        processPage(page);
}

void OGGReader::endOfStream(ReadStream&, StreamerFeed& streamer)
{
    st_ = &streamer;
    if (!started_)
        return;
    ogg_page page;
    while (!streamer.isFinishing() && ogg_sync_pageout(&oy_, &page) == 1)
        processPage(page);
    room_.handOver(st_);
}

void OGGReader::processPage(ogg_page& page)
{
    if (ogg_page_bos(&page))
        beginLogicalStream(ogg_page_serialno(&page));
    if (!streamOpen_ || ended_ || ogg_stream_pagein(&os_, &page) != 0)
        return;  // no logical stream for this page
    ogg_packet packet;
    for (;;) {
        const int r = ogg_stream_packetout(&os_, &packet);
        if (r == 0)
            break;
        if (r < 0) {
            Log::line(QStringLiteral("Fucked something up"));
            continue;
        }
        readVorbisStream(packet);
        if (st_ && st_->isFinishing())
            return;
    }
    // The end of this logical stream; a chained one may begin with the next page. Its
    // decoder stays until then, for a seek back into it.
    if (ogg_page_eos(&page))
        ended_ = true;
}

void OGGReader::resetStream()
{
    // Reading goes on elsewhere in the same logical stream: its set-up stays, its place goes.
    if (started_)
        ogg_sync_reset(&oy_);
    if (streamOpen_)
        ogg_stream_reset(&os_);
    if (synthesisOpen_)
        vorbis_synthesis_restart(&vd_);
    ended_ = false;
    room_.forget();  // samples of the old position
}

bool OGGReader::readVorbisHeader(ogg_packet& packet)
{
    const int r = vorbis_synthesis_headerin(&vi_, &vc_, &packet);
    if (r != 0) {
        // Synthesis needs all three headers intact.
        Log::line(QStringLiteral("Vorbis header %1 damaged or missing (%2)").arg(headerCount_ + 1).arg(r));
        broken_ = true;
        if (st_)
            st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
        return false;
    }
    if (++headerCount_ < 3)
        return false;
    if (vi_.channels < 1 || vi_.channels > 8 || vi_.rate < 1 || vi_.rate > 384000) {
        Log::line(QStringLiteral("Vorbis stream of %1 channels at %2 Hz: not played").arg(vi_.channels).arg(vi_.rate));
        broken_ = true;
        if (st_)
            st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
        return false;
    }
    if (vorbis_synthesis_init(&vd_, &vi_) != 0) {
        broken_ = true;
        if (st_)
            st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
        return false;
    }
    vorbis_block_init(&vd_, &vb_);
    synthesisOpen_ = true;
    headersRead_ = true;
    StreamDescription d;
    d.sampleRate = double(vi_.rate);
    d.formatID = AudioFormat::LinearPCM;
    d.formatFlags = AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsPacked;
    d.bytesPerPacket = uint32_t(vi_.channels) * 2;
    d.framesPerPacket = 1;
    d.bytesPerFrame = d.bytesPerPacket;
    d.channelsPerFrame = uint32_t(vi_.channels);
    d.bitsPerChannel = 16;
    // What the last logical stream left goes on in its own format first.
    room_.handOver(st_);
    if (st_)
        st_->setAudioDescription(d);
    return true;
}

void OGGReader::readVorbisStream(ogg_packet& packet)
{
    if (broken_ || !codecOpen_)
        return;
    if (!headersRead_) {
        readVorbisHeader(packet);
        return;
    }
    if (vorbis_synthesis(&vb_, &packet) == 0)
        vorbis_synthesis_blockin(&vd_, &vb_);
    ogg_int32_t** pcm = nullptr;
    int n;
    const int channels = vi_.channels;
    const uint32_t frameBytes = uint32_t(channels) * 2;
    while ((n = vorbis_synthesis_pcmout(&vd_, &pcm)) > 0) {
        // Straight into the streamer's buffers, as many frames as the one being filled takes.
        for (int done = 0; st_ && done < n;) {
            if (!room_.makeRoom(*st_, uint32_t(n), frameBytes))
                break;  // nowhere to go (the stream stops or seeks): dropped
            const int count = std::min(n - done, int(room_.freeFrames(frameBytes)));
            char* out = room_.end();
            for (int i = done; i < done + count; ++i) {
                for (int ch = 0; ch < channels; ++ch) {
                    const int16_t s = toSample(pcm[ch][i]);
                    *out++ = char(s & 0xFF);
                    *out++ = char((s >> 8) & 0xFF);
                }
            }
            room_.wrote(uint32_t(count), frameBytes);
            done += count;
        }
        vorbis_synthesis_read(&vd_, n);
        if (st_ && st_->isFinishing())
            return;
    }
}

int OGGReader::getSeekOffset(const QString& path, int seconds)
{
    VorbisFile file(path);
    if (!file.isOpen())
        return 0;
    // At or past the end there is nothing left to play: reading restarts at the file's end.
    const ogg_int64_t ms = ogg_int64_t(seconds) * 1000;
    const ogg_int64_t total = ov_time_total(file.get(), -1);
    if (total >= 0 && ms >= total)
        return int(uint32_t(QFileInfo(path).size()));
    if (ov_time_seek_page(file.get(), ms) != 0)
        return 0;
    return int(uint32_t(ov_raw_tell(file.get())));
}
