// StreamReader: a format reader of the streaming engine. On every arrival
// of data it reads from the stream itself and feeds the streamer: undecoded
// bytes for the stream parser, or linear PCM with its description.
#pragma once

#include "AudioTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class ReadStream;
class StreamerLock;

// What a reader feeds: the streamer (or a stand-in of a test or fuzzer).
class StreamerFeed {
public:
    virtual ~StreamerFeed() = default;
    // Taken around the finishing test and the reads that do not wait.
    virtual StreamerLock& lock() const = 0;
    virtual bool isFinishing() const = 0;
    // Without the lock, for the frames of a long pass: the stream stops, fails or seeks.
    virtual bool passMustEnd() const { return false; }
    virtual void failWithErrorCode(int code) = 0;
    // Undecoded bytes for the stream parser, and the end of them.
    virtual void writeToAudioFileStream(const char* data, uint32_t size) = 0;
    virtual void endAudioFileStream() = 0;
    // Before the first frames of a decoding reader; again when the format changes.
    virtual void setAudioDescription(const StreamDescription& description) = 0;
    virtual void handleAudioPackets(const char* data, uint32_t numberBytes, uint32_t numberPackets,
                                    const PacketDescription* packets) = 0;

    // Linear PCM written by a decoding reader where it goes, with no copy on the way: the free
    // end of the buffer being filled, whole frames of the description.
    struct PcmRoom {
        char* data = nullptr;
        uint32_t size = 0;
    };
    // Room for at least one frame; the first block's frames and bytes size the buffers when
    // none are made yet. None while the stream finishes or the pass must end: the frames are
    // dropped. Good until pcmWritten(), within one pass. Unless overridden, a staging buffer
    // whose frames go on through handleAudioPackets().
    virtual PcmRoom pcmRoom(uint32_t frames, uint32_t bytes);
    // So much of the room last given was written: it counts as filled, and a full buffer goes
    // on (which may wait for a free one).
    virtual void pcmWritten(uint32_t bytes, uint32_t frames);

private:
    std::vector<char> staging_;
};

// Where a decoding reader writes its frames, straight into the feed's buffer being filled,
// and what it wrote there but has not handed on yet.
class PcmRoomWriter {
public:
    // Room for at least one frame of frameBytes, asking the feed for up to `frames` once the
    // present room is full (what it holds goes on first); false when the feed has nowhere for
    // them (the stream stops or seeks).
    bool makeRoom(StreamerFeed& feed, uint32_t frames, uint32_t frameBytes);
    uint32_t freeFrames(uint32_t frameBytes) const { return (room_.size - written_) / frameBytes; }
    char* end() const { return room_.data + written_; }
    void wrote(uint32_t frames, uint32_t frameBytes)
    {
        written_ += frames * frameBytes;
        writtenFrames_ += frames;
    }
    // What was written goes on as filled.
    void handOver(StreamerFeed* feed);
    // Frames of an old read position are never handed on.
    void forget() { *this = {}; }

private:
    StreamerFeed::PcmRoom room_;
    uint32_t written_ = 0;
    uint32_t writtenFrames_ = 0;
};

class StreamReader {
public:
    virtual ~StreamReader() = default;

    // One pass over what the stream has now; the size is the most to read at once.
    virtual void readFromStream(ReadStream& stream, long bufSize, StreamerFeed& feed) = 0;
    // Whether the streamer must open its stream parser before the first pass.
    virtual bool needsFileReader() const = 0;
    // Where in that file reading must restart to play from the time; at or past the end of its
    // audio, where nothing is left to read.
    virtual int getSeekOffset(const QString& path, int seconds) = 0;
    // Forgets decoder state of the old read position (a file reopened after a seek).
    virtual void resetStream() = 0;
    // The stream has ended: what the reader still holds goes out.
    virtual void endOfStream(ReadStream& stream, StreamerFeed& feed) = 0;
};

// One read of what has arrived, under the feed's lock: 0 when the feed is finishing or
// nothing is there (or the stream ended); -1, with the failure recorded, when the read
// failed. beforeRead runs under the lock once bytes are there.
int64_t readArrived(ReadStream& stream, StreamerFeed& feed, char* buffer, int64_t size,
                    const std::function<void()>& beforeRead = {});
