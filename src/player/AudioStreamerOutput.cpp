// The streamer's output: packets into the 24 queue buffers, priming,
// starting, the played buffers, volume, time and the reported figures.
#include "AudioStreamer.h"

#include "AudioFileStream.h"
#include "AudioQueue.h"
#include "HostClock.h"
#include "Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

bool AudioStreamer::beginAudio(uint32_t packets, uint32_t bytes)
{
    if (bitRate_ == 0)
        bitRate_ = std::numeric_limits<uint32_t>::max();
    discontinuous_ = false;
    if (audioQueue_)
        return true;
    createQueue(packets, bytes);
    if (!audioQueue_)
        return false;
    // A seek asked before the first audio is performed now that the stream has begun.
    if (seekWasRequested_)
        passInterrupted_ = true;
    return true;
}

void AudioStreamer::handleAudioPackets(const char* data, uint32_t numberBytes, uint32_t numberPackets,
                                       const PacketDescription* packets)
{
    // One round trip of the lock for the whole block, however many buffers it fills; the wait
    // for a free buffer puts it down.
    std::lock_guard l(lock_);
    if (isFinishing())
        return;
    if (!beginAudio(numberPackets, numberBytes))
        return;
    if (!packets) {
        // Constant-size frames: every buffer is filled to the brim, so each stays frame-aligned.
        for (uint32_t offset = 0; offset < numberBytes;) {
            if (isFinishing() || passInterrupted_)
                return;  // a seek leaves what was on its way
            const uint32_t filled = bytesFilled_;
            const uint32_t room = packetBufferSize_ - std::min<uint32_t>(filled, packetBufferSize_);
            const uint32_t n = std::min(room, numberBytes - offset);
            std::memcpy(static_cast<char*>(audioQueueBuffer_[fillBufferIndex_]->audioData) + filled, data + offset, n);
            bytesFilled_ = filled + n;
            packetsFilled_ = 0;
            offset += n;
            if (bytesFilled_ >= packetBufferSize_)
                enqueueBuffer();
        }
        return;
    }
    for (uint32_t i = 0; i < numberPackets; ++i) {
        const PacketDescription& d = packets[i];
        const uint32_t size = d.dataByteSize;
        if (d.startOffset < 0 || uint64_t(d.startOffset) + size > numberBytes)
            continue;  // not inside the bytes given
        if (isFinishing() || passInterrupted_)
            return;
        if (processedPacketsCount_ < 5000) {
            processedPacketsSizeTotal_ += size;
            ++processedPacketsCount_;
        }
        if (size > packetBufferSize_) {
            failWithErrorCode(AudioBufferTooSmall);
            return;
        }
        if (bytesFilled_ + size > packetBufferSize_) {
            enqueueBuffer();
            if (isFinishing() || passInterrupted_)
                return;
        }
        const uint32_t filled = bytesFilled_;
        std::memcpy(static_cast<char*>(audioQueueBuffer_[fillBufferIndex_]->audioData) + filled, data + d.startOffset, size);
        PacketDescription& stored = packetDescs_[packetsFilled_];
        stored = d;
        stored.startOffset = filled;
        ++packetsFilled_;
        bytesFilled_ = filled + size;
        if (packetsFilled_ >= uint32_t(kAQMaxPacketDescs))
            enqueueBuffer();
    }
}

AudioStreamer::PcmRoom AudioStreamer::pcmRoom(uint32_t frames, uint32_t bytes)
{
    std::lock_guard l(lock_);
    if (isFinishing() || passInterrupted_)
        return {};
    if (!beginAudio(frames, bytes) || isFinishing() || passInterrupted_)
        return {};
    const uint32_t filled = bytesFilled_;
    const uint32_t size = packetBufferSize_;
    // Full and not handed on: a seek leaves it.
    if (filled >= size)
        return {};
    roomGeneration_ = fillGeneration_;
    return {static_cast<char*>(audioQueueBuffer_[fillBufferIndex_]->audioData) + filled, size - filled};
}

void AudioStreamer::pcmWritten(uint32_t bytes, uint32_t)
{
    std::lock_guard l(lock_);
    // Written into a buffer emptied meanwhile (or of a stream that ends): dropped.
    if (bytes == 0 || isFinishing() || passInterrupted_ || !audioQueue_ || roomGeneration_ != fillGeneration_)
        return;
    bytesFilled_ = std::min<uint32_t>(packetBufferSize_, bytesFilled_ + bytes);
    packetsFilled_ = 0;
    if (bytesFilled_ >= packetBufferSize_)
        enqueueBuffer();
}

void AudioStreamer::createQueue(uint32_t packets, uint32_t bytes)
{
    sampleRate_ = asbd_.sampleRate;
    packetDuration_ = sampleRate_ > 0 ? asbd_.framesPerPacket / sampleRate_ : 0;
    OSStatus status = 0;
    audioQueue_ = AudioQueue::newOutput(
        asbd_, [this](AudioQueue&, AudioQueueBuffer* buffer) { handleBufferComplete(buffer); }, &status);
    if (!audioQueue_) {
        err_ = status;
        failWithErrorCode(AudioQueueCreationFailed);
        return;
    }
    err_ = audioQueue_->addPropertyListener(QueueProperty::IsRunning, [this](AudioQueue&, uint32_t) { queueRunningChanged(); });
    if (err_) {
        failWithErrorCode(AudioQueueAddListenerFailed);
        return;
    }
    // The parser's largest packet; without one a packet of the description, which the first
    // hand-over makes its own size when it is whole packets (a decoding reader's block).
    uint32_t size = 0;
    if (audioFileStream_) {
        uint32_t n = sizeof size;
        if (audioFileStream_->getProperty(StreamProperty::PacketSizeUpperBound, &n, &size) != 0 || size == 0) {
            n = sizeof size;
            if (audioFileStream_->getProperty(StreamProperty::MaximumPacketSize, &n, &size) != 0 || size == 0)
                size = kAQDefaultBufSize;
        }
    } else {
        size = asbd_.bytesPerPacket;
    }
    if (size > 0 && size < bytes && packets == bytes / size)
        size = bytes;
    size = std::min(size, kAQMaxBufSize);
    // Linear PCM fills its buffers to the brim: whole frames, so that none is cut in two.
    if (asbd_.isLinearPCM() && asbd_.bytesPerFrame > 0)
        size = std::max(asbd_.bytesPerFrame, size / asbd_.bytesPerFrame * asbd_.bytesPerFrame);
    packetBufferSize_ = size > 0 ? size : kAQDefaultBufSize;
    for (int i = 0; i < kNumAQBufs; ++i) {
        err_ = audioQueue_->allocateBuffer(packetBufferSize_, &audioQueueBuffer_[size_t(i)]);
        if (err_) {
            failWithErrorCode(AudioQueueBufferAllocationFailed);
            return;
        }
    }
    releaseAllBuffers();
    bufferSize_.fill(0);
    if (audioFileStream_) {
        uint32_t cookieSize = 0;
        if (audioFileStream_->getPropertyInfo(StreamProperty::MagicCookieData, &cookieSize) == 0 && cookieSize > 0) {
            QByteArray cookie(qsizetype(cookieSize), '\0');
            if (audioFileStream_->getProperty(StreamProperty::MagicCookieData, &cookieSize, cookie.data()) == 0)
                audioQueue_->setMagicCookie(cookie.left(qsizetype(cookieSize)));
        }
    }
}

void AudioStreamer::setAudioDescription(const StreamDescription& description)
{
    bool flushFirst = false;
    {
        std::lock_guard l(lock_);
        if (!audioQueue_ || description == asbd_) {
            asbd_ = description;
            return;
        }
        flushFirst = bytesFilled_ > 0;
    }
    // A new format mid-stream (a chained stream): what was filled in the old one goes first.
    if (flushFirst)
        enqueueBuffer();
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return;
    if (audioQueue_->setFormat(description) != 0) {
        Log::line(QStringLiteral("The stream's format changed to one this queue cannot take"));
        failWithErrorCode(AudioDataNotFound);
        return;
    }
    const uint32_t frame = std::max<uint32_t>(1, description.bytesPerFrame);
    const uint32_t capacity = audioQueueBuffer_[0] ? audioQueueBuffer_[0]->audioDataBytesCapacity : 0;
    if (capacity < frame) {
        failWithErrorCode(AudioBufferTooSmall);
        return;
    }
    asbd_ = description;
    packetBufferSize_ = capacity / frame * frame;
}

void AudioStreamer::enqueueBuffer()
{
    uint32_t waitFor;
    bool waitsNext;
    {
        std::lock_guard l(lock_);
        if (isFinishing() || passInterrupted_ || !stream_ || !audioQueue_)
            return;
        const uint32_t filled = bytesFilled_;
        if (filled == 0)
            return;  // never an empty buffer
        const uint32_t index = fillBufferIndex_;
        AudioQueueBuffer* buffer = audioQueueBuffer_[index];
        int used;
        {
            std::lock_guard b(queueBuffersMutex_);
            inuse_[index] = true;
            used = ++buffersUsed_;
            bufferSize_[index] = filled;
            bytesQueued_ += filled;
            waitsNext = inuse_[(index + 1) % kNumAQBufs];
        }
        bytesReceived_ += filled;
        buffer->audioDataByteSize = filled;
        if (currentVolume_ >= 0 && audioQueue_->setVolume(currentVolume_) != 0)
            Log::line(QStringLiteral("Couldnt set volume??"));
        // The queue's thread is woken once for the buffers of a pass (wakeQueue()), or now when
        // most buffers wait for it (it plays them while this thread fills the rest, instead of
        // this thread waiting for it once all are full) or this thread is about to wait for it.
        const bool wakeNow = waitsNext || used >= kWakeQueueBuffers;
        err_ = audioQueue_->enqueueBuffer(buffer, packetsFilled_, packetsFilled_ ? packetDescs_.data() : nullptr,
                                          wakeNow ? AudioQueue::Wake::Now : AudioQueue::Wake::Later);
        if (err_) {
            {
                std::lock_guard b(queueBuffersMutex_);
                inuse_[index] = false;
                --buffersUsed_;
                bytesQueued_ -= filled;
            }
            failWithErrorCode(AudioQueueEnqueueFailed);
            return;
        }
        const int s = state_.load();
        if (((s == WaitingForData || s == Buffering) && used >= kPrimeBuffers) || s == FlushingEOF ||
            (s == Stopped && stopReason_ == StoppingTemporarily && used >= kPrimeBuffers)) {
            if (s == Buffering) {
                err_ = audioQueue_->start(HostClock::now());
                if (err_) {
                    failWithErrorCode(AudioQueueStartFailed);
                    return;
                }
                setState(Playing);
            } else {
                primeQueue();
                if (isFinishing())
                    return;
            }
        }
        fillBufferIndex_ = (index + 1) % kNumAQBufs;
        bytesFilled_ = 0;
        packetsFilled_ = 0;
        ++fillGeneration_;
        waitFor = fillBufferIndex_;
    }
    // Reading stops here while every buffer is queued; while the queue plays, until a quarter of
    // them has played, so that one wake-up refills several. The lock is put down while waiting.
    // Only this thread fills buffers: one free when this one went is free still.
    if (!waitsNext)
        return;
    StreamerUnlocked unlocked(lock_);
    std::unique_lock b(queueBuffersMutex_);
    if (!inuse_[waitFor])
        return;
    const auto refilling = [&] {
        return !inuse_[waitFor] && (buffersUsed_ <= kNumAQBufs - kRefillBuffers || state_.load() != Playing);
    };
    while (!refilling() && !cancelled_ && !passInterrupted_) {
        // An event that came before the wait is handled now, not at the next buffer's return.
        if (queueEventPending_) {
            b.unlock();
            handleQueueEvents();
            b.lock();
            continue;
        }
        queueBufferReadyCondition_.wait(b);
    }
}

void AudioStreamer::wakeQueue()
{
    std::lock_guard l(lock_);
    if (audioQueue_)
        audioQueue_->wakeForQueued();
}

void AudioStreamer::primeQueue()
{
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return;
    err_ = audioQueue_->prime();
    if (err_) {
        failWithErrorCode(AudioQueueStartFailed);
        return;
    }
    setState(Primed);
    postOnMainThread(BufferedNotification);
}

void AudioStreamer::handleBufferComplete(AudioQueueBuffer* buffer)
{
    const auto it = std::find(audioQueueBuffer_.begin(), audioQueueBuffer_.end(), buffer);
    if (it == audioQueueBuffer_.end() || !buffer) {
        // Recorded by the receiving thread: this may be the queue's own thread.
        pendingFailure_ = AudioQueueBufferMismatch;
        queueEventPending_ = true;
        notifyBufferWaiters();
        return;
    }
    const size_t index = size_t(it - audioQueueBuffer_.begin());
    bool refill;
    {
        std::lock_guard b(queueBuffersMutex_);
        if (inuse_[index]) {
            inuse_[index] = false;
            --buffersUsed_;
            bytesQueued_ -= std::min(bytesQueued_, bufferSize_[index]);
        }
        refill = buffersUsed_ <= kNumAQBufs - kRefillBuffers;
    }
    if (refill)
        queueBufferReadyCondition_.notify_all();  // changed under the mutex
}

void AudioStreamer::releaseAllBuffers()
{
    {
        std::lock_guard b(queueBuffersMutex_);
        inuse_.fill(false);
        buffersUsed_ = 0;
        bytesQueued_ = 0;
    }
    queueBufferReadyCondition_.notify_all();  // changed under the mutex
}

void AudioStreamer::retireQueue()
{
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return;
    retiredQueue_ = std::move(audioQueue_);
    // Stopped first: a stopped queue's thread hands back no more buffers, so none of its
    // callbacks is still looking through the buffers when they go.
    retiredQueue_->stop(true);
    audioQueueBuffer_.fill(nullptr);
    ++fillGeneration_;
    // The buffers are out of use: nobody waits for one of them any more.
    releaseAllBuffers();
}

void AudioStreamer::disposeQueue()
{
    std::lock_guard l(lock_);
    retireQueue();
    retiredQueue_.reset();
}

bool AudioStreamer::stopQueueForSeek()
{
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return true;
    err_ = audioQueue_->stop(true);
    if (err_)
        return false;
    releaseAllBuffers();
    fillBufferIndex_ = 0;
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    ++fillGeneration_;
    discontinuous_ = true;  // the bytes that follow come from elsewhere in the file
    return true;
}

void AudioStreamer::playBufferWithTime(uint64_t hostTime)
{
    (void)hostTime;  // output starts at once either way
    int s;
    {
        std::lock_guard l(lock_);
        s = state_.load();
        if (s == Primed && audioQueue_) {
            err_ = audioQueue_->start(hostTime ? HostClock::now() : 0);
            if (err_)
                failWithErrorCode(AudioQueueStartFailed);
            return;
        }
    }
    if (s == Idle)
        start();
    else if (s == Paused)
        unpause();
}

void AudioStreamer::setVolume(int percent)
{
    const float volume = float(percent) / 100.0f;
    std::lock_guard l(lock_);
    if (volume == currentVolume_)
        return;
    currentVolume_ = volume;
    const int s = state_.load();
    if (audioQueue_ && (s == Playing || s == Paused) && audioQueue_->setVolume(volume) != 0)
        Log::line(QStringLiteral("Couldnt set volume??"));
}

float AudioStreamer::currentVolume() const
{
    std::lock_guard l(lock_);
    return currentVolume_;
}

double AudioStreamer::progress()
{
    std::lock_guard l(lock_);
    const int s = state_.load();
    if (sampleRate_ <= 0 || isFinishing() || (s != Playing && s != Buffering && s != Paused) || !audioQueue_)
        return lastProgress_;
    double sampleTime = 0;
    err_ = audioQueue_->currentTime(&sampleTime);
    if (err_ == AudioStatus::Stopped)
        return lastProgress_;
    if (err_) {
        failWithErrorCode(GetAudioTimeFailed);
        return lastProgress_;
    }
    lastProgress_ = std::max(0.0, seekTime_ + sampleTime / sampleRate_);
    return lastProgress_;
}

double AudioStreamer::calculatedBitRate() const
{
    std::lock_guard l(lock_);
    if (packetDuration_ != 0 && processedPacketsCount_ > 50)
        return double(processedPacketsSizeTotal_ / processedPacketsCount_) * 8.0 / packetDuration_;
    return bitRate_ != 0 ? double(bitRate_) : 0.0;
}

double AudioStreamer::duration() const
{
    const double rate = calculatedBitRate();
    std::lock_guard l(lock_);
    if (rate == 0 || fileLength_ == 0)
        return 0;
    return double(fileLength_ - dataOffset_) / (rate * 0.125);
}

uint32_t AudioStreamer::networkBufferSize() const
{
    const uint32_t size = packetBufferSize_;
    return size ? size : kAQDefaultBufSize;
}

uint32_t AudioStreamer::audioBufferSize() const { return kNumAQBufs * networkBufferSize(); }

uint32_t AudioStreamer::networkBufferFillSize() const { return bytesFilled_; }

uint32_t AudioStreamer::audioBufferFillSize() const
{
    std::lock_guard b(queueBuffersMutex_);
    return bytesQueued_;
}

uint32_t AudioStreamer::bytesReceived() const { return bytesReceived_; }
