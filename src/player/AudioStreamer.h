// AudioStreamer: plays one audio stream at a time for the local player. It
// connects to the host and port the server named, sends the server's HTTP
// request, skips the reply header, hands the body to a format reader,
// collects the packets in 24 buffers of an output queue, primes the queue
// and plays it. Control operations and queries belong to the main thread;
// a receiving thread of its own carries each stream from start to clean-up;
// "ASStatusChangedNotification" (object: the streamer; user information
// "state" and "stopReason" as the change left them, and "stream", the number
// of the stream it belongs to) follows every change of state, on the main thread.
#pragma once

#include "Alerts.h"
#include "AudioTypes.h"
#include "StreamReader.h"
#include "StreamerLock.h"
#include "Value.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class AudioFileStream;
class AudioQueue;
struct AudioQueueBuffer;
class ReadStream;
class StreamReader;
class StreamRunLoop;

class AudioStreamer : public QObject, public StreamerFeed, public AlertDelegate {
    Q_OBJECT
public:
    enum State {
        Idle = 0,
        Starting = 1,
        WaitingForData = 2,
        FlushingEOF = 3,
        WaitingForQueueToStart = 4,
        Playing = 5,
        Buffering = 6,
        Stopping = 7,
        Stopped = 8,
        Paused = 9,
        Primed = 10,
    };
    enum StopReason { NoStop = 0, StoppingEOF = 1, StoppingUserAction = 2, StoppingError = 3, StoppingTemporarily = 4 };
    enum ErrorCode {
        NoError = 0,
        NetworkConnectionFailed = 1,
        FileStreamGetPropertyFailed = 2,
        FileStreamSeekFailed = 3,
        FileStreamParseBytesFailed = 4,
        FileStreamOpenFailed = 5,
        FileStreamCloseFailed = 6,
        AudioDataNotFound = 7,
        AudioQueueCreationFailed = 8,
        AudioQueueBufferAllocationFailed = 9,
        AudioQueueEnqueueFailed = 10,
        AudioQueueAddListenerFailed = 11,
        AudioQueueRemoveListenerFailed = 12,
        AudioQueueStartFailed = 13,
        AudioQueuePauseFailed = 14,
        AudioQueueBufferMismatch = 15,
        AudioQueueDisposeFailed = 16,
        AudioQueueStopFailed = 17,
        AudioQueueFlushFailed = 18,
        AudioStreamerFailed = 19,
        GetAudioTimeFailed = 20,
        AudioBufferTooSmall = 21,
        FlacStreamDecodingFailed = 22,
    };

    static constexpr int kNumAQBufs = 24;
    static constexpr int kAQMaxPacketDescs = 512;
    static constexpr uint32_t kAQDefaultBufSize = 2048;
    // A packet size named by the stream sizes the buffers, but never past this: a damaged
    // file's table must not ask for gigabytes. Far above any real packet (a FLAC frame of
    // 65535 samples in 8 channels of 32 bits is 2 MiB); a larger packet is code 21.
    static constexpr uint32_t kAQMaxBufSize = 4u << 20;
    static constexpr int kPrimeBuffers = 23;
    // With every buffer queued, the receiving thread reads on once this many have played.
    static constexpr int kRefillBuffers = 6;
    // With this many buffers in use the queue's thread is woken even mid-pass.
    static constexpr int kWakeQueueBuffers = kNumAQBufs - kRefillBuffers;
    static constexpr long kReadSize = 2048;
    static constexpr double kRunLoopSlice = 0.25;

    static const QString ASStatusChangedNotification;  // "ASStatusChangedNotification"
    static const QString BufferedNotification;         // "Buffered"
    static QString stringForErrorCode(int code);

    // The audio session's interruption states.
    static constexpr uint32_t kEndInterruption = 0;
    static constexpr uint32_t kBeginInterruption = 1;

    explicit AudioStreamer(QObject* parent = nullptr);
    // With its stream's host and port already set.
    AudioStreamer(const QString& host, int port, QObject* parent = nullptr);
    // Stops the stream and waits for its thread.
    ~AudioStreamer() override;

    // --- Set before start (main thread) ----------------------------------------------------------
    void setHost(const QString& host);
    void setPort(int port);
    void setRequest(const QString& request);
    // The "strm" frame: its format letters choose the reader and the file-type hint.
    void createFileReader(const QByteArray& strmFrame);
    void setReader(std::unique_ptr<StreamReader> reader);
    void setFileTypeHint(uint32_t hint);
    uint32_t fileTypeHint() const;
    // Kept for whoever sets them; nothing here reads them.
    Dict serverHeaders() const;
    void setServerHeaders(const Dict& headers);
    // None, unless a stream sets them; dropped at the end of every stream.
    Dict httpHeaders() const;

    // --- Control (main thread) ------------------------------------------------------------------------
    // While the last stream's failure is still recorded, first waits up to 0.1 s for its clean-up.
    void start();
    // Returns once the stream's thread has cleaned up (state idle).
    void stop();
    // Holds the sound wherever it plays or is about to: playing, buffering, and the tail of a
    // stream wholly received.
    void pause();
    // Resumes a paused stream, and starts a primed one.
    void unpause();
    // Ends the background task held between streams.
    void killTask();
    void resetBuffer();
    // Starts output: a primed (or paused) stream plays, an idle one starts.
    void playBufferWithTime(uint64_t hostTime);
    void setVolume(int percent);
    // An interruption begins (pause) or ends (the session is active again, unpause); other states are ignored.
    void handleInterruptionChangeToState(uint32_t interruptionState);
    // Any thread: an alert with one button, "OK", shown on the main thread; this streamer is its delegate.
    void presentAlertWithTitle(const QString& title, const QString& message);

    // --- Queries ------------------------------------------------------------------------------------------
    int state() const;
    int stopReason() const;
    int errorCode() const;
    // The failure that ended the last stream, kept after its clean-up until the next start.
    int lastFailure() const;
    // Moves on with every start: a notification of an earlier number is of a stream that is gone.
    uint32_t streamNumber() const { return streamNumber_.load(); }
    bool isIdle() const { return state_.load() == Idle; }
    bool isPlaying() const { return state_.load() == Playing; }
    bool isPaused() const { return state_.load() == Paused; }
    bool isStopped() const { return state_.load() == Stopped; }
    bool isError() const;
    bool isWaiting() const;
    bool isFinishing() const override;
    bool passMustEnd() const override { return cancelled_.load() || passInterrupted_.load(); }
    bool runLoopShouldExit() const;
    double progress();
    double calculatedBitRate() const;
    double duration() const;
    float currentVolume() const;

    // Figures of the status reports.
    uint32_t networkBufferSize() const;
    uint32_t audioBufferSize() const;
    uint32_t networkBufferFillSize() const;
    // What is queued and not yet played.
    uint32_t audioBufferFillSize() const;
    uint32_t bytesReceived() const;

    // --- For the readers (receiving thread) ----------------------------------------------------------
    StreamerLock& lock() const override { return lock_; }
    void failWithErrorCode(int code) override;
    void writeToAudioFileStream(const char* data, uint32_t size) override;
    void endAudioFileStream() override;
    void setAudioDescription(const StreamDescription& description) override;
    void handleAudioPackets(const char* data, uint32_t numberBytes, uint32_t numberPackets,
                            const PacketDescription* packets) override;
    PcmRoom pcmRoom(uint32_t frames, uint32_t bytes) override;
    void pcmWritten(uint32_t bytes, uint32_t frames) override;

Q_SIGNALS:
    // With each notification: the state the change led to (it may have moved on since).
    void stateChanged(int state);

protected:
    // The input: the server's stream; the file player opens a file instead.
    virtual bool openReadStream();
    // Once per pass of the receiving loop (the file player performs seeks here).
    virtual void checkSeek() {}
    void setState(int state);
    void setStopReason(int reason);
    // The read stream's events (receiving thread).
    void handleReadFromStream(ReadStream& stream, int event);
    // Whether the reply header has been skipped (a file has none).
    void setHeadersParsed(bool parsed) { headersParsed_ = parsed; }
    void installStream(std::unique_ptr<ReadStream> stream);
    // On the receiving thread, which cannot stop itself.
    void setReaderUnchecked(std::unique_ptr<StreamReader> reader);
    void closeStream();
    StreamReader* reader() const { return reader_.get(); }
    // Any thread: the reader, kept alive for the caller however the stream replaces its own.
    std::shared_ptr<StreamReader> readerShare() const;
    // Any thread: the receiving thread leaves its reader pass and its wait for a free buffer
    // for checkSeek(); what it was handing on meanwhile is dropped.
    void interruptPass();
    AudioFileStream* audioFileStream() const { return audioFileStream_.get(); }
    AudioQueue* audioQueue() const { return audioQueue_.get(); }
    // Stops the queue at once and forgets what it held (a seek).
    bool stopQueueForSeek();
    double packetDuration() const { return packetDuration_; }
    int64_t dataOffset() const { return dataOffset_; }
    int64_t fileLength() const { return fileLength_; }
    void setFileLength(int64_t length) { fileLength_ = length; }
    void setSeekTime(double seconds) { seekTime_ = seconds; }

    void setHttpHeaders(const Dict& headers);

    // Fields the file player uses.
    int seekByteOffset_ = 0;
    bool seekWasRequested_ = false;
    double requestedSeekTime_ = 0;

private:
    void startInternal();
    void cleanUp();
    void joinThread();
    void wakeWaiters();
    // Wakes the receiving thread where it waits for a buffer. What changed must be set before:
    // passing through the buffers' mutex means a waiter either sees it or is woken.
    void notifyBufferWaiters();
    void handleEndOfStream(ReadStream& stream);
    void skipReplyHeader(ReadStream& stream);
    // The running state of the queue changed (from any thread): handled by the receiving thread.
    void queueRunningChanged();
    void handleQueueEvents();
    void finishAtEnd();
    void createQueue(uint32_t packets, uint32_t bytes);
    // Audio arrives: the queue is made for its first block; false when there is none.
    bool beginAudio(uint32_t packets, uint32_t bytes);
    void enqueueBuffer();
    // The queue's thread takes up the buffers enqueued without waking it.
    void wakeQueue();
    void primeQueue();
    void handleBufferComplete(AudioQueueBuffer* buffer);
    void releaseAllBuffers();
    // The queue goes; its buffers, which a reader may be writing into, stay until the
    // receiving thread's clean-up.
    void retireQueue();
    void disposeQueue();
    void handlePropertyChange(uint32_t property);
    // The background task held between streams (any thread).
    void beginBackgroundTask();
    void endBackgroundTask();
    void postOnMainThread(const QString& name);

    mutable StreamerLock lock_;

    QString host_;
    int port_ = 0;
    QString request_;
    uint32_t fileTypeHint_ = 0;
    Dict serverHeaders_ = Dict::null();
    Dict httpHeaders_ = Dict::null();
    std::shared_ptr<StreamReader> reader_;  // shared with a seek's offset query

    std::atomic<int> state_{Idle};
    int stopReason_ = NoStop;
    int errorCode_ = NoError;
    int lastFailure_ = NoError;
    int32_t err_ = 0;

    std::thread internalThread_;
    // Moves on with every clean-up, which clears the stream's failure; start() waits for it.
    std::mutex cleanUpMutex_;
    std::condition_variable cleanedUp_;
    uint64_t cleanUps_ = 0;
    std::unique_ptr<StreamRunLoop> runLoop_;
    std::unique_ptr<ReadStream> stream_;
    ReadStream* opening_ = nullptr;  // being opened without the lock; stop() cancels it
    std::unique_ptr<AudioFileStream> audioFileStream_;
    std::unique_ptr<AudioQueue> audioQueue_;
    std::unique_ptr<AudioQueue> retiredQueue_;  // stopped, its buffers kept for the clean-up
    StreamDescription asbd_;
    bool headersParsed_ = false;
    bool discontinuous_ = false;
    bool endOfStream_ = false;  // the input ended while the queue waited to start
    bool pausedInTail_ = false;  // paused while what was wholly received played out
    std::atomic<uint32_t> streamNumber_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> queueEventPending_{false};
    std::atomic<bool> passInterrupted_{false};

    // The buffers. inuse_, buffersUsed_ and the queued sizes change under the buffer mutex.
    std::array<AudioQueueBuffer*, kNumAQBufs> audioQueueBuffer_{};
    std::array<PacketDescription, kAQMaxPacketDescs> packetDescs_{};
    uint32_t fillBufferIndex_ = 0;
    std::atomic<uint32_t> packetBufferSize_{0};
    std::atomic<uint32_t> bytesFilled_{0};
    uint32_t packetsFilled_ = 0;
    uint32_t fillGeneration_ = 0;  // moves on when the buffer being filled is emptied or goes
    uint32_t roomGeneration_ = 0;  // the fill generation of the room last given
    mutable std::mutex queueBuffersMutex_;
    std::condition_variable queueBufferReadyCondition_;
    std::array<bool, kNumAQBufs> inuse_{};
    std::array<uint32_t, kNumAQBufs> bufferSize_{};
    int buffersUsed_ = 0;
    uint32_t bytesQueued_ = 0;  // bytes in the buffers handed to the queue and not yet played
    std::atomic<uint32_t> bytesReceived_{0};
    std::atomic<int> pendingFailure_{0};  // reported by the queue's thread, recorded by the receiving thread

    uint32_t bitRate_ = 0;
    int64_t dataOffset_ = 0;
    int64_t fileLength_ = 0;
    uint64_t audioDataByteCount_ = 0;
    uint64_t processedPacketsCount_ = 0;
    uint64_t processedPacketsSizeTotal_ = 0;
    double seekTime_ = 0;
    double sampleRate_ = 0;
    double packetDuration_ = 0;
    double lastProgress_ = 0;
    float currentVolume_ = -1;
    bool multitaskingInd_ = true;
    std::atomic<int> bgTaskId_{0};  // the background task held, or the invalid marker
};

// The audio session's interruption listener: whatever its context, it forwards the state
// to the streamer whose receiving thread started last, on the main thread.
void MyAudioSessionInterruptionListener(void* clientData, uint32_t interruptionState);
