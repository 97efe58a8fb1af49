/*
 * Supplies the staging path for decoded PCM, the locked read of arrived bytes, and the writer that
 * gathers frames in a room and passes them on with pcmWritten().
 */
#include "StreamReader.h"

#include "AudioStreamer.h"
#include "ReadStream.h"

#include <mutex>

StreamerFeed::PcmRoom StreamerFeed::pcmRoom(uint32_t, uint32_t bytes)
{
    if (isFinishing() || passMustEnd())
        return {};
    staging_.resize(bytes);
    return {staging_.data(), bytes};
}

void StreamerFeed::pcmWritten(uint32_t bytes, uint32_t frames)
{
    if (bytes > 0 && bytes <= staging_.size())
        handleAudioPackets(staging_.data(), bytes, frames, nullptr);
}

int64_t readArrived(ReadStream& stream, StreamerFeed& feed, char* buffer, int64_t size, const std::function<void()>& beforeRead)
{
    std::lock_guard l(feed.lock());
    if (feed.isFinishing() || !stream.hasBytesAvailable())
        return 0;
    if (beforeRead)
        beforeRead();
    const int64_t n = stream.read(buffer, size);
    if (n < 0)
        feed.failWithErrorCode(AudioStreamer::AudioDataNotFound);
    return n;
}

bool PcmRoomWriter::makeRoom(StreamerFeed& feed, uint32_t frames, uint32_t frameBytes)
{
    // With 4-byte frames, a room of 4096 bytes and 4092 written, one more frame fits; at 4096 the
    // room is handed over and another is asked for.
    if (room_.size - written_ >= frameBytes)
        return true;
    handOver(&feed);
    room_ = feed.pcmRoom(frames, frames * frameBytes);
    if (room_.size >= frameBytes)
        return true;
    room_ = {};
    return false;
}

void PcmRoomWriter::handOver(StreamerFeed* feed)
{
    const uint32_t bytes = written_;
    const uint32_t frames = writtenFrames_;
    // Emptied before the feed is called, so the same frames cannot be handed over twice.
    forget();
    if (bytes > 0 && feed)
        feed->pcmWritten(bytes, frames);
}
