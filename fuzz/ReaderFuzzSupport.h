// What the format readers' fuzzing entries share: the input as a stream that
// hands out at most a slice per read, and a feed that takes what a reader
// produces and checks it is consistent with the description it was given.
#pragma once

#include "AudioStreamer.h"
#include "FuzzInput.h"
#include "ReadStream.h"
#include "StreamReader.h"
#include "StreamerLock.h"

#include <QByteArray>

#include <cstdlib>

class SlicedStream final : public ReadStream {
public:
    SlicedStream(QByteArray bytes, qsizetype slice) : bytes_(std::move(bytes)), slice_(slice > 0 ? slice : 1) {}
    bool open() override { return true; }
    void close() override { setDone(); }
    bool hasBytesAvailable() override { return at_ < bytes_.size(); }
    int64_t read(char* buffer, int64_t maxBytes) override
    {
        const qsizetype n = std::min<qsizetype>({qsizetype(maxBytes), slice_, bytes_.size() - at_});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    void cancel() override {}
    bool isCancelled() const override { return false; }
    QString errorText() const override { return {}; }
    int eventDescriptor() const override { return -1; }
    Event pendingEvent() override { return hasBytesAvailable() ? Event::HasBytesAvailable : Event::EndEncountered; }

private:
    QByteArray bytes_;
    qsizetype slice_;
    qsizetype at_ = 0;
};

class CheckingFeed final : public StreamerFeed {
public:
    StreamerLock& lock() const override { return lock_; }
    bool isFinishing() const override { return failed_; }
    void failWithErrorCode(int) override { failed_ = true; }
    void writeToAudioFileStream(const char*, uint32_t) override {}
    void endAudioFileStream() override {}
    void setAudioDescription(const StreamDescription& d) override { description_ = d; }
    void handleAudioPackets(const char* data, uint32_t bytes, uint32_t frames, const PacketDescription*) override
    {
        // Frames handed on must be whole frames of the description, every byte readable.
        if (description_.bytesPerFrame == 0 || uint64_t(frames) * description_.bytesPerFrame != bytes)
            std::abort();
        volatile char sink = 0;
        for (uint32_t i = 0; i < bytes; i += 997)
            sink = char(sink ^ data[i]);
        pcmBytes_ += bytes;
    }

    // Passes until the stream is used up (or the reader stops taking it), then its end.
    void drive(StreamReader& reader, SlicedStream& stream)
    {
        for (int passes = 0; stream.hasBytesAvailable() && !failed_ && passes < 100000; ++passes)
            reader.readFromStream(stream, 2048, *this);
        if (!failed_)
            reader.endOfStream(stream, *this);
    }

private:
    mutable StreamerLock lock_;
    StreamDescription description_;
    bool failed_ = false;
    uint64_t pcmBytes_ = 0;
};

// One input through a fresh reader of that kind: the first byte chooses how the rest is cut into reads.
template <class Reader>
int fuzzReader(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    if (size == 0)
        return 0;
    SlicedStream stream(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), qsizetype(FuzzInput::sliceSize(data, size)));
    Reader reader;
    CheckingFeed feed;
    feed.drive(reader, stream);
    return 0;
}
