// AudioQueue: an output queue of buffers. Buffers are filled by the caller,
// enqueued with their packet descriptions, decoded (compressed formats) and
// played by the queue's own thread through an AudioOutput, and handed back
// through the output callback once played. It can be primed, started,
// paused, stopped at once or after what it holds, flushed and reset.
//
// The output callback comes from the queue's thread, or from the caller's
// thread inside stop() and reset() for the buffers they hand back. Property
// listeners hear "aqrn" when the running state changes: inside start() and
// stop(true) on the caller's thread, and from the queue's thread when a
// stop after play-out has finished. Neither may block on a lock the caller
// of a queue operation holds.
#pragma once

#include "AudioOutput.h"
#include "AudioTypes.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class AudioDecoder;

struct AudioQueueBuffer {
    void* audioData = nullptr;
    uint32_t audioDataBytesCapacity = 0;
    uint32_t audioDataByteSize = 0;
};

class AudioQueue {
public:
    using OutputCallback = std::function<void(AudioQueue& queue, AudioQueueBuffer* buffer)>;
    using PropertyListener = std::function<void(AudioQueue& queue, uint32_t property)>;

    // None (and the status) when the format cannot be played.
    static std::unique_ptr<AudioQueue> newOutput(const StreamDescription& format, OutputCallback callback,
                                                 OSStatus* status);
    // Disposes at once: what is queued is dropped, no callback follows.
    ~AudioQueue();
    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    OSStatus addPropertyListener(uint32_t property, PropertyListener listener);
    OSStatus allocateBuffer(uint32_t capacity, AudioQueueBuffer** buffer);
    enum class Wake { Now, Later };
    // The buffer's bytes and descriptions are taken as they are now; none: constant-size packets.
    // Later: an idle queue's thread is not woken for it until wakeForQueued() (or a start, stop
    // or flush), so that one wake-up serves the many buffers a producer fills in one go.
    OSStatus enqueueBuffer(AudioQueueBuffer* buffer, uint32_t packetCount, const PacketDescription* packets,
                           Wake wake = Wake::Now);
    void wakeForQueued();
    // Ready to start: the decoder is made (a compressed format) and the format checked.
    OSStatus prime();
    // Starts at once whatever the time stamp says; resumes a paused queue.
    OSStatus start(std::optional<uint64_t> hostTime = std::nullopt);
    OSStatus pause();
    // At once: every queued buffer is handed back, the one playing too, before it returns.
    // Else after what is queued has played.
    OSStatus stop(bool immediate);
    // What is queued is decoded to its end (the decoder gives up what it holds).
    OSStatus flush();
    // Hands back every queued buffer (the one playing too) and forgets the decoder's state;
    // keeps running.
    OSStatus reset();
    OSStatus setVolume(float volume);
    OSStatus setMagicCookie(const QByteArray& cookie);
    // Linear PCM only: the format of the buffers enqueued from now on.
    OSStatus setFormat(const StreamDescription& format);

    bool isRunning() const;
    bool isPaused() const;
    // Frames played, in the rate of the queue's format; Stopped while not running.
    OSStatus currentTime(double* sampleTime) const;
    const StreamDescription& format() const { return format_; }
    QString outputName() const;

private:
    struct Buffer;
    struct Pending {
        Buffer* buffer;
        std::vector<PacketDescription> packets;
        StreamDescription format;
    };

    AudioQueue(const StreamDescription& format, OutputCallback callback);
    void run();
    void play(const Pending& pending);
    bool writePcm(const PcmFormat& format, const char* data, size_t size);
    bool ensureDecoder();
    void finishPlayOut();
    void notifyRunning();
    // Takes the queued buffers out; the caller hands them back without the lock.
    std::vector<Buffer*> takePendingLocked();
    // Until the queue's thread has handed back the buffer it plays (cut short).
    void waitForPlayingLocked(std::unique_lock<std::mutex>& lock);
    void handBack(const std::vector<Buffer*>& buffers);

    const StreamDescription format_;
    const OutputCallback callback_;
    std::vector<std::unique_ptr<Buffer>> buffers_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> pending_;
    Buffer* playing_ = nullptr;  // taken from pending_, not yet handed back
    std::condition_variable handedBack_;
    std::vector<std::pair<uint32_t, PropertyListener>> listeners_;
    StreamDescription enqueueFormat_;
    QByteArray cookie_;
    bool running_ = false;
    bool paused_ = false;
    bool stopAfterPlayOut_ = false;
    bool drainDecoder_ = false;
    bool resetDecoder_ = false;
    bool disposing_ = false;
    bool unwoken_ = false;  // buffers wait that the queue's thread was not woken for
    // Read on the queue's thread for every buffer: without the lock.
    std::atomic<float> volume_{1.0f};
    std::atomic<double> secondsWritten_{0};

    // Made with the queue; the chosen output, and nowhere once that fails.
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<AudioOutput> nowhere_;
    std::atomic<AudioOutput*> active_{nullptr};

    // The queue's thread only.
    std::unique_ptr<AudioDecoder> decoder_;
    PcmFormat outputFormat_;
    float appliedVolume_ = -1;
    bool decoderFailed_ = false;

    std::thread thread_;
};
