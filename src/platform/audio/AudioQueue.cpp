/*
 * Plays queued buffers through an audio output on a thread of its own. Callers fill pending_, and
 * once start() has been called run() takes buffers from its front, decodes compressed ones, writes
 * the PCM and gives each buffer back through the callback. mutex_ guards the queue and its flags
 * but is let go while decoding, writing and calling back, so callbacks may call the queue again.
 * stop() and reset() raise flags and interrupt the output to cut a blocked write short, then wait
 * for the buffer in play to come back.
 */
#include "AudioQueue.h"

#include "ApplicationVolume.h"
#include "AudioDecoder.h"
#include "Log.h"
#include "PacedOutput.h"

#include <algorithm>
#include <cstring>

// Callers hold a pointer to visible, whose data lies in storage. Each Buffer sits in its own heap
// block, so that pointer stays good while buffers_ grows.
struct AudioQueue::Buffer {
    AudioQueueBuffer visible;
    std::vector<char> storage;
};

namespace {
bool decodable(uint32_t formatID)
{
    switch (formatID) {
    case AudioFormat::MPEGLayer3:
    case AudioFormat::MPEG4AAC:
    case AudioFormat::MPEG4AAC_HE:
    case AudioFormat::MPEG4AAC_HE_V2:
    case AudioFormat::AppleLossless:
        return true;
    default:
        return false;
    }
}
}

// PCM must translate to a playable format, other formats must be in the list above. The reason for
// a null result goes to status when one is given.
std::unique_ptr<AudioQueue> AudioQueue::newOutput(const StreamDescription& format, OutputCallback callback, OSStatus* status)
{
    OSStatus result = AudioStatus::NoErr;
    if (!callback)
        result = AudioStatus::Param;
    else if (format.isLinearPCM() ? !PcmFormat::fromDescription(format).isValid() : !decodable(format.formatID))
        result = AudioStatus::Unsupported;
    if (status)
        *status = result;
    if (result != AudioStatus::NoErr)
        return nullptr;
    return std::unique_ptr<AudioQueue>(new AudioQueue(format, std::move(callback)));
}

AudioQueue::AudioQueue(const StreamDescription& format, OutputCallback callback)
    : format_(format), callback_(std::move(callback)), enqueueFormat_(format)
{
    output_ = AudioOutputs::create();
    nowhere_ = std::make_unique<NullOutput>();
    // active_ points at one of the two outputs and owns neither. writePcm() may switch it to
    // nowhere_ on the queue's thread.
    active_ = output_.get();
    // The thread starts last, since run() uses the outputs set just before.
    thread_ = std::thread([this] { run(); });
}

AudioQueue::~AudioQueue()
{
    {
        std::lock_guard lock(mutex_);
        disposing_ = true;
        // Waiting buffers are dropped without a callback. One that is already playing still gets
        // its own before the thread ends.
        pending_.clear();
        wake_.notify_all();
    }
    // Both outputs are interrupted because the thread may be switching from one to the other just
    // now. Without this, join() could wait on a blocked write.
    output_->interrupt();
    nowhere_->interrupt();
    thread_.join();
    output_->close();
}

OSStatus AudioQueue::addPropertyListener(uint32_t property, PropertyListener listener)
{
    if (!listener || property != QueueProperty::IsRunning)
        return AudioStatus::UnknownProperty;
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(property, std::move(listener));
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::allocateBuffer(uint32_t capacity, AudioQueueBuffer** out)
{
    if (!out || capacity == 0)
        return AudioStatus::Param;
    auto buffer = std::make_unique<Buffer>();
    buffer->storage.resize(capacity);
    buffer->visible.audioData = buffer->storage.data();
    buffer->visible.audioDataBytesCapacity = capacity;
    std::lock_guard lock(mutex_);
    *out = &buffer->visible;
    buffers_.push_back(std::move(buffer));
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::enqueueBuffer(AudioQueueBuffer* visible, uint32_t packetCount, const PacketDescription* packets,
                                   Wake wake)
{
    std::unique_lock lock(mutex_);
    // The pointer is only compared with the known addresses, so a foreign one is refused without
    // being read.
    auto it = std::find_if(buffers_.begin(), buffers_.end(), [visible](const auto& b) { return &b->visible == visible; });
    if (it == buffers_.end())
        return AudioStatus::BufferForeign;
    Buffer* buffer = it->get();
    const uint32_t size = buffer->visible.audioDataByteSize;
    if (size == 0)
        return AudioStatus::BufferEmpty;
    if (size > buffer->visible.audioDataBytesCapacity || (packetCount > 0 && !packets))
        return AudioStatus::Param;
    // A buffer may wait only once. The one in playing_ has left pending_, so the callback can
    // enqueue the very buffer it was given.
    if (std::any_of(pending_.begin(), pending_.end(), [buffer](const Pending& p) { return p.buffer == buffer; }))
        return AudioStatus::Invalid;
    // The format is stored with the buffer, so a later setFormat() leaves those already waiting as
    // they are.
    Pending p{buffer, {}, enqueueFormat_};
    p.packets.reserve(packetCount);
    for (uint32_t i = 0; i < packetCount; ++i) {
        const PacketDescription& d = packets[i];
        // The sum is made in 64 bits, so it cannot wrap. In a buffer of 4096 bytes, offset 4000
        // with 200 bytes ends at 4200 and is refused; nothing has been queued by then.
        if (d.startOffset < 0 || uint64_t(d.startOffset) + d.dataByteSize > size)
            return AudioStatus::Param;
        p.packets.push_back(d);
    }
    // The queue's thread waits only for a first buffer: those queued behind it need no wake-up,
    // unless it was never woken for the first.
    const bool idle = pending_.empty() || unwoken_;
    pending_.push_back(std::move(p));
    if (!idle)
        return AudioStatus::NoErr;
    // With Wake::Later the wake-up stays owed: the next enqueueBuffer() without it, or
    // wakeForQueued(), makes up for it.
    unwoken_ = wake == Wake::Later;
    if (unwoken_)
        return AudioStatus::NoErr;
    // Woken after the lock is down, so that the queue's thread does not wake only to wait for it.
    lock.unlock();
    wake_.notify_all();
    return AudioStatus::NoErr;
}

void AudioQueue::wakeForQueued()
{
    {
        std::lock_guard lock(mutex_);
        if (!unwoken_)
            return;
        unwoken_ = false;
    }
    wake_.notify_all();
}

OSStatus AudioQueue::prime()
{
    std::lock_guard lock(mutex_);
    if (disposing_)
        return AudioStatus::Invalid;
    if (format_.isLinearPCM())
        return AudioStatus::NoErr;
    QString error;
    // The decoder is made as a trial and thrown away, to report an unplayable format early. The
    // one that plays is made by ensureDecoder() on the queue's thread.
    if (!AudioDecoder::create(format_, cookie_, &error)) {
        Log::line(QStringLiteral("Audio queue: %1").arg(error));
        return AudioStatus::Unsupported;
    }
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::start(std::optional<uint64_t>)
{
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        if (disposing_)
            return AudioStatus::Invalid;
        if (paused_) {
            paused_ = false;
            active_.load()->setPaused(false);
        }
        // Listeners hear of a real change only, so resuming from a pause tells them nothing. They
        // are called after the lock is down, as they may ask isRunning(), which takes it.
        changed = !running_;
        running_ = true;
        wake_.notify_all();
    }
    if (changed)
        notifyRunning();
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::pause()
{
    std::lock_guard lock(mutex_);
    if (disposing_)
        return AudioStatus::Invalid;
    if (!paused_) {
        // running_ stays true during a pause. The thread takes no further buffers until start()
        // clears paused_.
        paused_ = true;
        active_.load()->setPaused(true);
    }
    return AudioStatus::NoErr;
}

std::vector<AudioQueue::Buffer*> AudioQueue::takePendingLocked()
{
    // The caller holds mutex_. The buffers come out in the order they were queued, for handBack()
    // to return once the lock is down.
    std::vector<Buffer*> out;
    out.reserve(pending_.size());
    for (const Pending& p : pending_)
        out.push_back(p.buffer);
    pending_.clear();
    return out;
}

void AudioQueue::waitForPlayingLocked(std::unique_lock<std::mutex>& lock)
{
    // A callback may call stop() or reset() on the queue's own thread. playing_ is cleared only
    // after that callback returns, so waiting here would never end.
    if (std::this_thread::get_id() == thread_.get_id())
        return;
    handedBack_.wait(lock, [this] { return playing_ == nullptr; });
}

void AudioQueue::handBack(const std::vector<Buffer*>& buffers)
{
    // Must be called without mutex_: the callback may enqueue the buffer again, and that takes the
    // lock.
    for (Buffer* b : buffers)
        callback_(*this, &b->visible);
}

OSStatus AudioQueue::stop(bool immediate)
{
    if (!immediate) {
        std::lock_guard lock(mutex_);
        if (disposing_)
            return AudioStatus::Invalid;
        if (running_) {
            // The waiting buffers still play. run() sees these flags once pending_ is empty, and
            // finishPlayOut() then clears running_ and tells the listeners.
            stopAfterPlayOut_ = true;
            drainDecoder_ = true;
            wake_.notify_all();
        }
        return AudioStatus::NoErr;
    }
    std::vector<Buffer*> returned;
    bool changed = false;
    {
        std::unique_lock lock(mutex_);
        if (disposing_)
            return AudioStatus::Invalid;
        returned = takePendingLocked();
        changed = running_;
        running_ = false;
        paused_ = false;
        stopAfterPlayOut_ = false;
        drainDecoder_ = false;
        resetDecoder_ = true;
        secondsWritten_ = 0;
        // Before the queue's thread can see the reset, so that its discard ends the interruption.
        AudioOutput* out = active_.load();
        out->interrupt();
        out->setPaused(false);
        wake_.notify_all();
        // The wait lets go of the lock, so the thread can finish. Afterwards the buffer in play
        // has had its callback, and the waiting ones follow from here.
        waitForPlayingLocked(lock);
    }
    handBack(returned);
    if (changed)
        notifyRunning();
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::flush()
{
    std::lock_guard lock(mutex_);
    if (disposing_)
        return AudioStatus::Invalid;
    // This takes effect behind the buffers already waiting, since run() looks at it only when
    // pending_ is empty.
    drainDecoder_ = true;
    wake_.notify_all();
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::reset()
{
    std::vector<Buffer*> returned;
    {
        std::unique_lock lock(mutex_);
        if (disposing_)
            return AudioStatus::Invalid;
        returned = takePendingLocked();
        stopAfterPlayOut_ = false;
        drainDecoder_ = false;
        // Unlike an immediate stop, this leaves running_ and paused_ alone, so buffers queued
        // afterwards play on without another start().
        resetDecoder_ = true;
        secondsWritten_ = 0;
        active_.load()->interrupt();
        wake_.notify_all();
        waitForPlayingLocked(lock);
    }
    handBack(returned);
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::setVolume(float volume)
{
    // The new level reaches the output with the next writePcm(), on the queue's thread.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::setMagicCookie(const QByteArray& cookie)
{
    std::lock_guard lock(mutex_);
    // The cookie is read when a decoder is made; one that already exists keeps the cookie it had.
    cookie_ = cookie;
    return AudioStatus::NoErr;
}

OSStatus AudioQueue::setFormat(const StreamDescription& format)
{
    // The change is possible between PCM formats only: a compressed queue is tied to the format it
    // was made with.
    if (!format.isLinearPCM() || !format_.isLinearPCM() || !PcmFormat::fromDescription(format).isValid())
        return AudioStatus::Unsupported;
    std::lock_guard lock(mutex_);
    enqueueFormat_ = format;
    return AudioStatus::NoErr;
}

bool AudioQueue::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

bool AudioQueue::isPaused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

OSStatus AudioQueue::currentTime(double* sampleTime) const
{
    double written = 0;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return AudioStatus::Stopped;
        written = secondsWritten_;
    }
    // What is written but not yet heard is taken off. With 3.0 s written, 0.2 s of latency and
    // 44100 Hz, the result is 2.8 * 44100 = 123480. A latency beyond what was written gives 0, not
    // a negative time.
    const double played = std::max(0.0, written - active_.load()->latency());
    if (sampleTime)
        *sampleTime = played * format_.sampleRate;
    return AudioStatus::NoErr;
}

QString AudioQueue::outputName() const { return active_.load()->name(); }

void AudioQueue::notifyRunning()
{
    // The listeners are copied so that they run unlocked and may call the queue or add further
    // listeners.
    std::vector<PropertyListener> listeners;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [property, listener] : listeners_)
            listeners.push_back(listener);
    }
    for (const auto& listener : listeners)
        listener(*this, QueueProperty::IsRunning);
}

// --- The queue's thread ------------------------------------------------------------------------

void AudioQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A reset is served even while stopped or paused, because stop() clears running_ before
        // the thread gets to see it. Playing and draining need a running, unpaused queue.
        wake_.wait(lock, [this] {
            return disposing_ || resetDecoder_ ||
                   (running_ && !paused_ && (!pending_.empty() || drainDecoder_ || stopAfterPlayOut_));
        });
        if (disposing_)
            return;
        if (resetDecoder_) {
            // The reset comes before any buffer: those queued after it must find an empty decoder
            // and an output whose interruption discard() has ended.
            resetDecoder_ = false;
            lock.unlock();
            if (decoder_)
                decoder_->reset();
            active_.load()->discard();
            lock.lock();
            continue;
        }
        if (!pending_.empty()) {
            // The entry is copied and removed under the lock, so others can change pending_ while
            // this one plays.
            Pending p = pending_.front();
            pending_.pop_front();
            playing_ = p.buffer;
            lock.unlock();
            play(p);
            // Played, or cut short by a stop: either way it is free again.
            callback_(*this, &p.buffer->visible);
            lock.lock();
            // This is cleared after the callback, so whoever waits on handedBack_ knows that the
            // buffer has been returned.
            playing_ = nullptr;
            handedBack_.notify_all();
            continue;
        }
        // No buffer is waiting at this point. The drain request is used up here, while
        // stopAfterPlayOut_ stays set for finishPlayOut() to check again.
        const bool drain = drainDecoder_;
        const bool finish = stopAfterPlayOut_;
        drainDecoder_ = false;
        lock.unlock();
        if (drain && decoder_) {
            decoder_->drain([this](const PcmFormat& f, const char* d, size_t n) { writePcm(f, d, n); });
            decoder_.reset();  // a drained decoder takes nothing more
        }
        if (finish)
            finishPlayOut();
        lock.lock();
    }
}

void AudioQueue::finishPlayOut()
{
    // Draining can block for as long as sound is left, so it runs without the lock, and the state
    // is examined afresh afterwards.
    active_.load()->drain();
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // Stopped at once meanwhile; or paused, and the play-out goes on once resumed.
        if (!stopAfterPlayOut_ || paused_ || !pending_.empty())
            return;
        stopAfterPlayOut_ = false;
        changed = running_;
        running_ = false;
        secondsWritten_ = 0;
    }
    if (changed)
        notifyRunning();
}

bool AudioQueue::ensureDecoder()
{
    if (decoder_)
        return true;
    // A failure is remembered, so the decoder is not tried and logged again for every buffer that
    // follows.
    if (decoderFailed_)
        return false;
    QByteArray cookie;
    {
        std::lock_guard lock(mutex_);
        cookie = cookie_;
    }
    QString error;
    decoder_ = AudioDecoder::create(format_, cookie, &error);
    if (!decoder_) {
        decoderFailed_ = true;
        Log::line(QStringLiteral("Audio queue: %1; its packets are dropped").arg(error));
    }
    return decoder_ != nullptr;
}

void AudioQueue::play(const Pending& p)
{
    const char* data = static_cast<const char*>(p.buffer->visible.audioData);
    const size_t size = p.buffer->visible.audioDataByteSize;
    // PCM needs no decoder, and its packet descriptions are not looked at: the whole buffer is
    // written.
    if (p.format.isLinearPCM()) {
        writePcm(PcmFormat::fromDescription(p.format), data, size);
        return;
    }
    if (!ensureDecoder())
        return;
    const auto sink = [this](const PcmFormat& f, const char* pcm, size_t n) { writePcm(f, pcm, n); };
    // Without packet descriptions the decoder gets the buffer in one piece; otherwise it gets
    // packet by packet, in order.
    if (p.packets.empty()) {
        decoder_->decode(data, size, sink);
        return;
    }
    for (const PacketDescription& d : p.packets)
        decoder_->decode(data + d.startOffset, d.dataByteSize, sink);
}

bool AudioQueue::writePcm(const PcmFormat& format, const char* data, size_t size)
{
    AudioOutput* out = active_.load();
    if (!(format == outputFormat_)) {
        QString error;
        if (!out->open(format, &error)) {
            Log::line(QStringLiteral("Audio output %1: %2; playing to nowhere").arg(out->name(), error));
            // The switch is lasting: nothing here sets active_ back, so later formats also open on
            // the silent output.
            out = nowhere_.get();
            active_ = out;
            if (!out->open(format, &error))
                return false;
        }
        outputFormat_ = format;
        // setVolume() never stores a negative level, so -1 makes the comparison below fail and the
        // level is set again after the reopening.
        appliedVolume_ = -1;
    }
    // The queue's level and the application's multiply: 0.5 and 0.5 give 0.25. They are read
    // before each write, so either may change in mid-play.
    const float volume = volume_.load() * ApplicationVolume::get();
    if (volume != appliedVolume_) {
        out->setVolume(volume);
        appliedVolume_ = volume;
    }
    const size_t frame = size_t(format.bytesPerFrame());
    // Only whole frames are written. With 16-bit stereo a frame has 4 bytes, so of 4099 bytes 4096
    // go out and the last 3 are dropped.
    const size_t whole = size - size % frame;
    if (!out->write(data, whole))
        return false;
    // The clock counts seconds rather than frames, so it runs on across a change of rate: 1024
    // frames at 44100 Hz add about 0.023. A failed or interrupted write adds nothing.
    secondsWritten_.fetch_add(double(whole / frame) / format.sampleRate);
    return true;
}
