/*
 * Plays PCM through a PulseAudio server, using a threaded main loop. open() connects a context, or
 * reuses a ready one, and makes a stream on it; write() then copies data in as room appears. Most
 * callbacks only signal the loop, and the waiting code reads the state again under the loop's
 * lock. interrupt() sets a flag that ends the waits in write() and waitForOperation(), until
 * open() or discard() clears it. The server's cork and uncork requests are passed on as
 * interruptions.
 */
#include "PulseOutput.h"

#include "AudioInterruptions.h"
#include "Log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kConnectTimeoutMs = 2000;

// open() has to turn S8 into U8 before calling this, as PA_SAMPLE_INVALID fails the sample-spec
// check.
pa_sample_format_t sampleFormat(const PcmFormat& f)
{
    switch (f.type) {
    case SampleType::U8:
        return PA_SAMPLE_U8;
    case SampleType::S8:
        return PA_SAMPLE_INVALID;  // converted to U8 on the way
    case SampleType::S16:
        return f.bigEndian ? PA_SAMPLE_S16BE : PA_SAMPLE_S16LE;
    case SampleType::S24:
        return f.bigEndian ? PA_SAMPLE_S24BE : PA_SAMPLE_S24LE;
    case SampleType::S32:
        return f.bigEndian ? PA_SAMPLE_S32BE : PA_SAMPLE_S32LE;
    case SampleType::F32:
        return f.bigEndian ? PA_SAMPLE_FLOAT32BE : PA_SAMPLE_FLOAT32LE;
    }
    return PA_SAMPLE_INVALID;
}

// These four run on the loop's thread with its lock held. They carry no result: they only wake
// pa_threaded_mainloop_wait(), whose caller then looks at the state itself. The 0 means that the
// callback does not wait for that caller to respond.
void contextState(pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void streamSignal(pa_stream*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void streamRequest(pa_stream*, size_t, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void operationDone(pa_stream*, int, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

// The stream is not corked here: the request is only reported, and pausing is left to whoever
// receives it.
void streamEvent(pa_stream*, const char* name, pa_proplist*, void*)
{
    if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_CORK) == 0)
        AudioInterruptions::report(AudioInterruptions::Kind::Began);
    else if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_UNCORK) == 0)
        AudioInterruptions::report(AudioInterruptions::Kind::Ended);
}

// The caller holds the loop's lock. Waiting releases it, so that the loop's thread can move the
// state on, and takes it again before returning.
bool waitForContext(pa_threaded_mainloop* loop, pa_context* context)
{
    for (;;) {
        const pa_context_state_t s = pa_context_get_state(context);
        if (s == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(s))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

}  // namespace

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput()
{
    close();
    if (loop_) {
        pa_threaded_mainloop_lock(loop_);
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        // Released before the stop, which waits for the loop's thread to end: that thread may need
        // the lock to get there.
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
}

// Asks with a main loop of its own, run on the calling thread, so no thread is started and the
// context is gone on return.
bool PulseOutput::serverAnswers()
{
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Kalvex VYX");
    bool ready = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        // Each turn polls for at most 10 ms (prepare takes microseconds), so 2000 / 10 gives up to
        // 200 turns, about two seconds. A poll that wakes early still counts as 10 ms, so the
        // limit can come sooner.
        for (int waited = 0; waited < kConnectTimeoutMs; waited += 10) {
            pa_mainloop_iterate(loop, 0, nullptr);
            const pa_context_state_t s = pa_context_get_state(context);
            if (s == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(s))
                break;
            pa_mainloop_prepare(loop, 10000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

bool PulseOutput::connectContext(QString* error)
{
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return true;
    if (!loop_) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
            if (error)
                *error = QStringLiteral("no PulseAudio main loop");
            return false;
        }
    }
    pa_threaded_mainloop_lock(loop_);
    // A context that failed or ended cannot be connected again, so a new one replaces it; the loop
    // and its thread are kept.
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_proplist* props = pa_proplist_new();
    // Server policies, such as corking music during a call, go by this role.
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "audio-x-generic");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Kalvex VYX", props);
    pa_proplist_free(props);
    bool ok = false;
    if (context_) {
        pa_context_set_state_callback(context_, contextState, loop_);
        ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && waitForContext(loop_, context_);
    }
    if (!ok && error)
        *error = QStringLiteral("PulseAudio: %1").arg(QString::fromUtf8(pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL)));
    pa_threaded_mainloop_unlock(loop_);
    return ok;
}

bool PulseOutput::open(const PcmFormat& format, QString* error)
{
    // The same format again keeps the stream, so sound runs on without a gap; only an earlier
    // interruption is cleared.
    if (stream_ && format == format_) {
        pa_threaded_mainloop_lock(loop_);
        interrupted_ = false;
        pa_threaded_mainloop_unlock(loop_);
        return true;
    }
    // A stream's sample format is fixed when it is made, so the old stream plays out and is closed
    // before a new one is opened. After an interruption the drain is skipped.
    drain();
    closeStream();
    if (!format.isValid()) {
        if (error)
            *error = QStringLiteral("unplayable format %1").arg(format.text());
        return false;
    }
    if (!connectContext(error))
        return false;
    PcmFormat played = format;
    if (played.type == SampleType::S8)
        played.type = SampleType::U8;
    pa_sample_spec sampleSpec{sampleFormat(played), uint32_t(played.sampleRate), uint8_t(played.channels)};
    if (!pa_sample_spec_valid(&sampleSpec)) {
        if (error)
            *error = QStringLiteral("PulseAudio cannot play %1").arg(format.text());
        return false;
    }
    pa_channel_map map;
    pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);

    pa_threaded_mainloop_lock(loop_);
    stream_ = pa_stream_new(context_, "Kalvex VYX player", &sampleSpec, &map);
    bool ok = stream_ != nullptr;
    if (ok) {
        pa_stream_set_state_callback(stream_, streamSignal, loop_);
        pa_stream_set_write_callback(stream_, streamRequest, loop_);
        pa_stream_set_event_callback(stream_, streamEvent, nullptr);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // The server aims to hold 250 ms: for 16-bit stereo at 44,100 Hz that is 11,025 frames of
        // 4 bytes, or 44,100 bytes. The fields set to -1 are left to the server.
        attr.tlength = uint32_t(pa_usec_to_bytes(250 * 1000, &sampleSpec));
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        // ADJUST_LATENCY makes the 250 ms cover the device's buffer as well as the stream's. The
        // two timing flags keep the figures behind latency() up to date between server replies.
        const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
        // Connecting only sends the request; the state callback wakes this loop until the stream
        // is ready or has failed.
        while (ok) {
            const pa_stream_state_t s = pa_stream_get_state(stream_);
            if (s == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(s))
                ok = false;
            else
                pa_threaded_mainloop_wait(loop_);
        }
    }
    if (!ok && error)
        *error = QStringLiteral("PulseAudio stream: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(context_))));
    if (ok) {
        // The format as asked for, S8 included, although the stream then plays U8: write() decides
        // by it whether to convert, and the next open() compares with it.
        format_ = format;
        interrupted_ = false;
        // The volume belongs to the stream on the server, so each new stream has to be given the
        // remembered one.
        applyVolumeLocked();
    }
    pa_threaded_mainloop_unlock(loop_);
    // Leaves stream_ null after a failure, so the other methods see no stream instead of a
    // half-connected one.
    if (!ok)
        closeStream();
    return ok;
}

// Returns once all the bytes are handed to PulseAudio, not once they are heard. On false, part of
// the block may already have been taken.
bool PulseOutput::write(const char* data, size_t size)
{
    if (!stream_)
        return false;
    QByteArray converted;
    if (format_.type == SampleType::S8) {
        converted = QByteArray(data, qsizetype(size));
        // Flipping the top bit turns signed into unsigned: -128 becomes 0, silence goes from 0 to
        // 128, and 127 becomes 255.
        for (char& c : converted)
            c = char(uint8_t(c) ^ 0x80);
        data = converted.constData();
    }
    pa_threaded_mainloop_lock(loop_);
    bool ok = true;
    while (size > 0) {
        // Checked on every turn, because the wait below gives up the lock and the state can change
        // meanwhile.
        if (interrupted_ || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
            ok = false;
            break;
        }
        const size_t room = pa_stream_writable_size(stream_);
        if (room == size_t(-1)) {
            ok = false;
            break;
        }
        if (room == 0) {
            pa_threaded_mainloop_wait(loop_);
            continue;
        }
        const size_t frame = size_t(std::max(1, format_.bytesPerFrame()));
        // PulseAudio takes whole frames only: room for 1,000 bytes at 6 bytes a frame sends 996. A
        // piece shorter than one frame is not rounded, as a length of 0 would keep the loop going
        // for ever.
        size_t n = std::min(room, size);
        if (n >= frame)
            n -= n % frame;
        // Without a free callback PulseAudio copies the data, so the caller's buffer and converted
        // need not outlive this call.
        if (pa_stream_write(stream_, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            ok = false;
            break;
        }
        data += n;
        size -= n;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ok;
}

// Called with the lock held; takes over the reference to op. True means that the operation is no
// longer running, not that it succeeded.
bool PulseOutput::waitForOperation(pa_operation* op)
{
    if (!op)
        return false;
    bool done = true;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (interrupted_) {
            // Cancelling only ends the wait for the reply; the server may still carry the request
            // out.
            pa_operation_cancel(op);
            done = false;
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    pa_operation_unref(op);
    return done;
}

// Corking halts playback but keeps what is buffered. The reply is not awaited, and dropping the
// reference does not cancel the request.
void PulseOutput::setPaused(bool paused)
{
    if (!stream_)
        return;
    pa_threaded_mainloop_lock(loop_);
    pa_operation* op = pa_stream_cork(stream_, paused ? 1 : 0, operationDone, loop_);
    if (op)
        pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::discard()
{
    if (!stream_)
        return;
    pa_threaded_mainloop_lock(loop_);
    // Must come before the flush: with the flag still set, waitForOperation() would cancel it at
    // once.
    interrupted_ = false;
    waitForOperation(pa_stream_flush(stream_, operationDone, loop_));
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::drain()
{
    if (!stream_)
        return;
    pa_threaded_mainloop_lock(loop_);
    if (!interrupted_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        waitForOperation(pa_stream_drain(stream_, operationDone, loop_));
    pa_threaded_mainloop_unlock(loop_);
}

double PulseOutput::latency() const
{
    if (!stream_)
        return 0;
    pa_threaded_mainloop_lock(loop_);
    pa_usec_t usec = 0;
    int negative = 0;
    const bool ok = pa_stream_get_latency(stream_, &usec, &negative) >= 0;
    pa_threaded_mainloop_unlock(loop_);
    // 250,000 microseconds give 0.25. Before the first timing data arrives the call fails, and the
    // answer is 0, as it is for a negative latency.
    return ok && !negative ? double(usec) / 1e6 : 0.0;
}

void PulseOutput::applyVolumeLocked()
{
    if (!stream_ || !context_)
        return;
    pa_cvolume volume;
    // PulseAudio's volume scale is cubic: a linear 0.5 becomes about 79 % of PA_VOLUME_NORM.
    pa_cvolume_set(&volume, uint8_t(std::max(1, format_.channels)), pa_sw_volume_from_linear(double(volume_)));
    pa_operation* op = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &volume, nullptr, nullptr);
    if (op)
        pa_operation_unref(op);
}

void PulseOutput::setVolume(float volume)
{
    // Without a loop there is no lock to take and no stream to change; open() applies the value
    // later.
    if (!loop_) {
        volume_ = std::clamp(volume, 0.0f, 1.0f);
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolumeLocked();
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::interrupt()
{
    if (!loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    // Set under the lock, so it cannot slip in between a waiter's check of the flag and its wait,
    // where the signal would be missed.
    interrupted_ = true;
    pa_threaded_mainloop_signal(loop_, 0);
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::closeStream()
{
    if (!stream_)
        return;
    pa_threaded_mainloop_lock(loop_);
    // The callbacks go first, because disconnecting changes the state and would call them for a
    // stream being discarded.
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_event_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    pa_threaded_mainloop_unlock(loop_);
}

// The loop and context stay for a later open(), which also clears the interruption set here.
void PulseOutput::close()
{
    interrupt();
    closeStream();
}
