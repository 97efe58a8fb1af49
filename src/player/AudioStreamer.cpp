// The streamer's states, control operations and receiving thread.
#include "AudioStreamer.h"

#include "AudioFileStream.h"
#include "AudioQueue.h"
#include "AudioSession.h"
#include "BackgroundTasks.h"
#include "DeviceInfo.h"
#include "HandOffQueue.h"
#include "HostClock.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RemoteControl.h"
#include "ReadStream.h"
#include "StreamReader.h"
#include "StreamRunLoop.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <mutex>

const QString AudioStreamer::ASStatusChangedNotification = QStringLiteral("ASStatusChangedNotification");
const QString AudioStreamer::BufferedNotification = QStringLiteral("Buffered");

QString AudioStreamer::stringForErrorCode(int code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("No error.");
    case NetworkConnectionFailed:
        return QStringLiteral("Network connection failed");
    case FileStreamGetPropertyFailed:
        return QStringLiteral("File stream get property failed.");
    case FileStreamSeekFailed:
        return QStringLiteral("File stream seek failed.");
    case FileStreamParseBytesFailed:
        return QStringLiteral("Parse bytes failed.");
    case FileStreamOpenFailed:
        return QStringLiteral("Open audio file stream failed.");
    case FileStreamCloseFailed:
        return QStringLiteral("Close audio file stream failed.");
    case AudioDataNotFound:
        return QStringLiteral("No audio data found.");
    case AudioQueueCreationFailed:
        return QStringLiteral("Audio queue creation failed.");
    case AudioQueueBufferAllocationFailed:
        return QStringLiteral("Audio buffer allocation failed.");
    case AudioQueueEnqueueFailed:
        return QStringLiteral("Queueing of audio buffer failed.");
    case AudioQueueAddListenerFailed:
        return QStringLiteral("Audio queue add listener failed.");
    case AudioQueueRemoveListenerFailed:
        return QStringLiteral("Audio queue remove listener failed.");
    case AudioQueueStartFailed:
        return QStringLiteral("Audio queue start failed.");
    case AudioQueuePauseFailed:
    case AudioQueueDisposeFailed:
        return QStringLiteral("Audio queue dispose failed.");
    case AudioQueueBufferMismatch:
        return QStringLiteral("Audio queue buffers don't match.");
    case AudioQueueStopFailed:
        return QStringLiteral("Audio queue stop failed.");
    case AudioQueueFlushFailed:
        return QStringLiteral("Audio queue flush failed.");
    case GetAudioTimeFailed:
        return QStringLiteral("Audio queue get current time failed.");
    case AudioBufferTooSmall:
        return QStringLiteral("Audio packets are larger than kAQDefaultBufSize.");
    case FlacStreamDecodingFailed:
        return QStringLiteral("Flac stream failed decoding.");
    default:
        return QStringLiteral("Audio playback failed");
    }
}

namespace {
// The streamer whose receiving thread started last: the one the session's interruptions reach.
std::mutex interruptibleMutex;
// Guarded by interruptibleMutex. startInternal() sets it and the destructor clears it, so it
// points to a streamer that still exists.
AudioStreamer* interruptible = nullptr;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}

void MyAudioSessionInterruptionListener(void*, uint32_t interruptionState)
{
    std::unique_lock l(interruptibleMutex);
    AudioStreamer* streamer = interruptible;
    if (!streamer)
        return;
    if (!onMainThread()) {
        // Bound to it while it still exists: it cannot go before the lock is put down.
        HandOffQueue::toMainThread(streamer, [streamer, interruptionState] {
            streamer->handleInterruptionChangeToState(interruptionState);
        });
        return;
    }
    // Streamers go on the main thread only, so this one stays for the call.
    l.unlock();
    // The mutex is put down first because startInternal() takes it while holding lock_, and this
    // call takes lock_: holding both in the opposite order could deadlock.
    streamer->handleInterruptionChangeToState(interruptionState);
}

AudioStreamer::AudioStreamer(QObject* parent) : QObject(parent) {}

AudioStreamer::AudioStreamer(const QString& host, int port, QObject* parent) : AudioStreamer(parent)
{
    host_ = host;
    port_ = port;
}

AudioStreamer::~AudioStreamer()
{
    stop();
    // stop() can return before its own join when the queue reports an error, so the thread is
    // joined again here. The background task is ended after that, because handleQueueEvents() may
    // still begin a new one on the receiving thread.
    joinThread();
    killTask();
    std::lock_guard l(interruptibleMutex);
    if (interruptible == this)
        interruptible = nullptr;
}

// --- Configuration ------------------------------------------------------------------------------

void AudioStreamer::setHost(const QString& host)
{
    std::lock_guard l(lock_);
    host_ = host;
}

void AudioStreamer::setPort(int port)
{
    std::lock_guard l(lock_);
    port_ = port;
}

void AudioStreamer::setRequest(const QString& request)
{
    std::lock_guard l(lock_);
    request_ = request;
}

void AudioStreamer::setReader(std::unique_ptr<StreamReader> reader)
{
    // A reader is never replaced under a running stream.
    if (!isIdle()) {
        Log::line(QStringLiteral("A new stream's reader while one runs: stopping it first"));
        // Called without lock_, which the receiving thread needs for its clean-up. It also has to
        // come before the new reader is stored, since cleanUp() drops whatever reader_ holds.
        stop();
    }
    std::lock_guard l(lock_);
    reader_ = std::move(reader);
}

// Puts the reader in place whatever the state and stops nothing; a holder of readerShare() keeps
// the old one alive.
void AudioStreamer::setReaderUnchecked(std::unique_ptr<StreamReader> reader)
{
    std::lock_guard l(lock_);
    reader_ = std::move(reader);
}

std::shared_ptr<StreamReader> AudioStreamer::readerShare() const
{
    std::lock_guard l(lock_);
    return reader_;
}

void AudioStreamer::setFileTypeHint(uint32_t hint)
{
    std::lock_guard l(lock_);
    fileTypeHint_ = hint;
}

uint32_t AudioStreamer::fileTypeHint() const
{
    std::lock_guard l(lock_);
    return fileTypeHint_;
}

Dict AudioStreamer::serverHeaders() const
{
    std::lock_guard l(lock_);
    return serverHeaders_;
}

void AudioStreamer::setServerHeaders(const Dict& headers)
{
    std::lock_guard l(lock_);
    serverHeaders_ = headers;
}

Dict AudioStreamer::httpHeaders() const
{
    std::lock_guard l(lock_);
    return httpHeaders_;
}

void AudioStreamer::setHttpHeaders(const Dict& headers)
{
    std::lock_guard l(lock_);
    httpHeaders_ = headers;
}

// --- States -----------------------------------------------------------------------------------------

int AudioStreamer::state() const
{
    // The lock matters although the value is atomic: a caller waits for an operation in progress
    // and does not see the states it passes through, such as Stopping on the way to Stopped in
    // stop().
    std::lock_guard l(lock_);
    return state_.load();
}

int AudioStreamer::stopReason() const
{
    std::lock_guard l(lock_);
    return stopReason_;
}

int AudioStreamer::errorCode() const
{
    std::lock_guard l(lock_);
    return errorCode_;
}

int AudioStreamer::lastFailure() const
{
    std::lock_guard l(lock_);
    return lastFailure_;
}

void AudioStreamer::setState(int s)
{
    std::lock_guard l(lock_);
    // Setting the same state again posts nothing. Callers often hold lock_ already, so it has to
    // be a lock that one thread can take twice.
    if (state_.load() == s)
        return;
    state_ = s;
    // Always by the next pass of the main loop, so no observer runs inside an operation of
    // this streamer. The stop reason travels with it: set a reason before its state.
    postOnMainThread(ASStatusChangedNotification);
}

void AudioStreamer::setStopReason(int reason)
{
    std::lock_guard l(lock_);
    stopReason_ = reason;
}

void AudioStreamer::postOnMainThread(const QString& name)
{
    // The state a change led to travels with its notification: by the time it arrives
    // the stream may have moved on, and each change is reported once.
    const int changedTo = state_.load();
    const int reason = stopReason_;
    // Lets an observer tell a late report of an earlier stream from one of the stream running now;
    // start() raises the number.
    const qint64 stream = streamNumber_.load();
    HandOffQueue::toMainThread(this, [this, name, changedTo, reason, stream] {
        Dict info;
        info.insert(QStringLiteral("state"), changedTo);
        info.insert(QStringLiteral("stopReason"), reason);
        info.insert(QStringLiteral("stream"), stream);
        NotificationCenter::defaultCenter().post(name, this, info);
        if (name == ASStatusChangedNotification)
            Q_EMIT stateChanged(changedTo);
    });
}

bool AudioStreamer::isError() const
{
    std::lock_guard l(lock_);
    const int s = state_.load();
    return (s == Stopping || s == Stopped) && stopReason_ == StoppingError;
}

bool AudioStreamer::isWaiting() const
{
    std::lock_guard l(lock_);
    const int s = state_.load();
    // A stream on its way out counts as waiting too, and so does one that has failed but has not
    // yet been cleaned up.
    return isFinishing() || s == Starting || s == WaitingForData || s == WaitingForQueueToStart || s == Buffering ||
           s == Primed;
}

bool AudioStreamer::isFinishing() const
{
    std::lock_guard l(lock_);
    const int s = state_.load();
    return (errorCode_ != NoError && s != Idle) || ((s == Stopping || s == Stopped) && stopReason_ != StoppingTemporarily);
}

bool AudioStreamer::runLoopShouldExit() const
{
    std::lock_guard l(lock_);
    // Stopping is not enough to leave: the tail may still be playing, and the loop has to stay to
    // turn the queue's last report into Stopped.
    return errorCode_ != NoError || (state_.load() == Stopped && stopReason_ != StoppingTemporarily);
}

// --- Failures -------------------------------------------------------------------------------------

void AudioStreamer::failWithErrorCode(int code)
{
    std::lock_guard l(lock_);
    if (errorCode_ != NoError)
        return;  // the first failure of a stream wins
    errorCode_ = code;
    lastFailure_ = code;
    if (err_ != 0) {
        // Reads the error number as four characters, highest byte first: 1954115647 is 0x7479703F
        // and is logged as typ? followed by the number.
        const char c[5] = {char(err_ >> 24), char(err_ >> 16), char(err_ >> 8), char(err_), 0};
        Log::line(QStringLiteral("%1 err: %2 %3").arg(stringForErrorCode(code), QString::fromLatin1(c)).arg(err_));
    } else {
        Log::line(stringForErrorCode(code));
    }
    // Set before wakeWaiters(), which cancels the open or opening stream only when it finds this
    // flag.
    cancelled_ = true;
    wakeWaiters();
    const int s = state_.load();
    // In other states, such as Starting, only the error is recorded here; the receiving thread
    // sees it and goes on to cleanUp().
    if (s == WaitingForData || s == Playing || s == Buffering || s == Paused || s == Primed) {
        stopReason_ = StoppingError;
        setState(Stopping);
        if (audioQueue_)
            audioQueue_->stop(true);
        retireQueue();
    }
}

// Ends the current pass of the run loop early without cancelling the stream: cancelled_ stays as
// it is, and startInternal() clears the flag after the pass.
void AudioStreamer::interruptPass()
{
    passInterrupted_ = true;
    wakeWaiters();
}

void AudioStreamer::notifyBufferWaiters()
{
    { std::lock_guard b(queueBuffersMutex_); }
    // Taking and releasing the mutex first closes a gap: a waiter that has just tested its
    // condition but is not yet asleep still holds it, so the notification cannot fall between the
    // two.
    queueBufferReadyCondition_.notify_all();
}

void AudioStreamer::wakeWaiters()
{
    std::lock_guard l(lock_);
    if (stream_ && cancelled_)
        stream_->cancel();
    if (opening_ && cancelled_)
        opening_->cancel();
    if (runLoop_)
        runLoop_->wake();
    notifyBufferWaiters();
}

// --- Control ----------------------------------------------------------------------------------------

void AudioStreamer::joinThread()
{
    // A thread cannot join itself, so a call that comes from the receiving thread passes through.
    if (internalThread_.joinable() && internalThread_.get_id() != std::this_thread::get_id())
        internalThread_.join();
}

void AudioStreamer::start()
{
    // A stream that failed is given a moment to clean up, so that this start finds it idle.
    // It clears the failure as it does; a failure recorded while no stream ran stays, and the
    // whole moment passes.
    uint64_t seen;
    {
        std::lock_guard w(cleanUpMutex_);
        // Read before the error is. cleanUp() clears the error first and counts afterwards, so an
        // error seen after this reading means that its clean-up still has to raise the count, and
        // the wait cannot miss it.
        seen = cleanUps_;
    }
    if (errorCode() != NoError) {
        std::unique_lock w(cleanUpMutex_);
        cleanedUp_.wait_for(w, std::chrono::milliseconds(100), [&] { return cleanUps_ != seen; });
    }
    {
        std::lock_guard l(lock_);
        if (state_.load() == Paused) {
            pause();  // no effect in this state
            return;
        }
        if (state_.load() != Idle)
            return;
    }
    // An idle streamer's thread, if any, is past its clean-up.
    joinThread();
    // Not held during the join, because the thread's last steps take lock_ themselves. The state
    // is tested again since another start() may have got in meanwhile.
    std::lock_guard l(lock_);
    if (state_.load() != Idle)
        return;
    cancelled_ = false;
    queueEventPending_ = false;
    passInterrupted_ = false;
    pendingFailure_ = 0;
    endOfStream_ = false;
    pausedInTail_ = false;
    // Unlike errorCode_, which cleanUp() clears, this lasts until the next start, so the cause can
    // still be read after the stream is Idle.
    lastFailure_ = NoError;
    ++streamNumber_;
    // Kept after a stream's end, so the reports that follow it still tell what it brought.
    bytesReceived_ = 0;
    // Set before the thread exists: startInternal() gives up unless it finds Starting.
    setState(Starting);
    Log::line(QStringLiteral("Starting internal thread... : %1").arg(state_.load()));
    internalThread_ = std::thread([this] { startInternal(); });
}

void AudioStreamer::stop()
{
    {
        std::lock_guard l(lock_);
        const int s = state_.load();
        AudioQueue* queue = audioQueue_.get();
        if (s != Idle) {
            cancelled_ = true;
            wakeWaiters();
        }
        if (queue && (s == WaitingForQueueToStart || s == Playing || s == Buffering || s == Paused || s == Primed)) {
            // A running queue reports when it has stopped, and handleQueueEvents() then moves
            // Stopping to Stopped. A queue that is not running would send no such report, so
            // Stopped is set here.
            const bool running = queue->isRunning();
            Log::line(QStringLiteral("In the stop method- setting state to stopping - have queue"));
            stopReason_ = StoppingUserAction;
            setState(Stopping);
            if (running) {
                err_ = queue->stop(true);
                if (err_) {
                    failWithErrorCode(AudioQueueStopFailed);
                    return;
                }
            } else {
                setState(Stopped);
            }
        } else if (s != Idle) {
            Log::line(QStringLiteral("In the stop method- setting state to stopping - do not have queue"));
            stopReason_ = StoppingUserAction;
            // Also the way for a tail still playing out in Stopping: Stopped makes
            // runLoopShouldExit() true, and cleanUp() disposes of the queue.
            setState(Stopped);
        }
        seekWasRequested_ = false;
    }
    // Until the receiving thread has cleaned up.
    joinThread();
}

void AudioStreamer::pause()
{
    std::lock_guard l(lock_);
    const int s = state_.load();
    // Buffering resumes by itself once refilled, and the tail plays on: both are held as well.
    const bool tail = s == Stopping && stopReason_ == StoppingEOF;
    if ((s != Playing && s != Buffering && !tail) || !audioQueue_)
        return;
    if (tail && !audioQueue_->isRunning())
        return;  // played out already: the queue's report ends the stream
    err_ = audioQueue_->pause();
    if (err_) {
        failWithErrorCode(AudioQueuePauseFailed);
        return;
    }
    // Remembered because Paused hides it: unpause() has to go back to Stopping, not to Playing,
    // and handleQueueEvents() has to accept the queue's end while paused.
    pausedInTail_ = tail;
    setState(Paused);
    notifyBufferWaiters();  // what has played is refilled now
}

void AudioStreamer::unpause()
{
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return;
    const int s = state_.load();
    if (s == Primed) {
        // Output starts; the queue's running report makes it playing.
        err_ = audioQueue_->start();
        if (err_)
            failWithErrorCode(AudioQueuePauseFailed);
        return;
    }
    if (s != Paused)
        return;
    if (pausedInTail_ && !audioQueue_->isRunning()) {
        // The tail ended just as it was paused: nothing is left to play.
        pausedInTail_ = false;
        setState(Stopped);
        return;
    }
    err_ = audioQueue_->start();
    if (err_) {
        failWithErrorCode(AudioQueuePauseFailed);
        return;
    }
    if (pausedInTail_) {
        // The stop after play-out that the queue holds goes on.
        pausedInTail_ = false;
        stopReason_ = StoppingEOF;
        setState(Stopping);
        return;
    }
    setState(Playing);
    // Still set when the data ended before finishAtEnd() could run, as it can for a stream held in
    // Paused.
    if (endOfStream_)
        finishAtEnd();
}

void AudioStreamer::handleInterruptionChangeToState(uint32_t interruptionState)
{
    if (interruptionState == kBeginInterruption) {
        pause();
    } else if (interruptionState == kEndInterruption) {
        AudioSession::shared().setActive(true);
        // Only a paused stream resumes: a primed one still waits for its start.
        std::lock_guard l(lock_);
        // lock_ is kept from the test to the resume, so no other call can change the state in
        // between.
        if (state_.load() == Paused)
            unpause();
    }
}

void AudioStreamer::presentAlertWithTitle(const QString& title, const QString& message)
{
    const auto show = [this, title, message] { Alerts::shared().show(title, message, tr("OK"), this); };
    if (onMainThread())
        show();
    else
        HandOffQueue::toMainThread(this, show);
}

void AudioStreamer::killTask()
{
    Log::line(QStringLiteral("Releasing and killing bg task"));
    std::lock_guard l(lock_);
    if (multitaskingInd_)
        endBackgroundTask();
}

void AudioStreamer::endBackgroundTask()
{
    // The exchange lets one caller take the id: an expiry and an ordinary end may both come, and
    // the task is still ended once.
    const int held = bgTaskId_.exchange(BackgroundTasks::kInvalid);
    if (held != BackgroundTasks::kInvalid)
        BackgroundTasks::shared().end(held);
}

void AudioStreamer::beginBackgroundTask()
{
    // Only the task held can expire: the one before it was ended first. The destructor ends it too.
    bgTaskId_ = BackgroundTasks::shared().begin([this] { endBackgroundTask(); });
}

void AudioStreamer::resetBuffer()
{
    std::lock_guard l(lock_);
    // Only a playing stream goes back to waiting for data; in other states the filling counters
    // and buffers are cleared and the state stays.
    if (state_.load() == Playing && audioQueue_) {
        err_ = audioQueue_->reset();
        if (err_)
            failWithErrorCode(AudioQueueStopFailed);
        else
            setState(WaitingForData);
    }
    fillBufferIndex_ = 0;
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    ++fillGeneration_;
    releaseAllBuffers();
}

// --- The receiving thread ------------------------------------------------------------------------

void AudioStreamer::startInternal()
{
    {
        std::lock_guard l(lock_);
        bufferSize_.fill(0);
        lastProgress_ = 0;
        // A stop() that came before this thread took lock_ has already left Stopped. Nothing is
        // open yet, so the state just returns to Idle.
        if (state_.load() != Starting) {
            const int s = state_.load();
            if (s != Stopping && s != Stopped)
                Log::line(QStringLiteral("### Not starting audio thread. State code is: %1").arg(s));
            setState(Idle);
            return;
        }
        runLoop_ = std::make_unique<StreamRunLoop>();
        {
            std::lock_guard i(interruptibleMutex);
            interruptible = this;
        }
        // The shell set the session up at launch with its own interruption listener, which stays.
        AudioSession::shared().setCategoryPlayback();
        AudioSession::shared().setActive(true);
    }
    // Runs without lock_, so that stop() can take it and cancel an opening that hangs.
    const bool opened = openReadStream();
    // A cancelled opening is no failure of its own: stop() or an earlier error caused it.
    if (!opened && !cancelled_)
        failWithErrorCode(NetworkConnectionFailed);
    if (opened) {
        const auto handler = [this](ReadStream& s, ReadStream::Event e) {
            handleReadFromStream(s, int(e));
            wakeQueue();
        };
        // Given to the run loop so that a pass can end before its slice is over when the queue has
        // a report, the stream is cancelled or interruptPass() was called.
        const auto returnNow = [this] { return queueEventPending_.load() || cancelled_.load() || passInterrupted_.load(); };
        for (;;) {
            runLoop_->runFor(kRunLoopSlice, stream_.get(), handler, returnNow);
            handleQueueEvents();
            // Cleared before checkSeek(), so a request that arrives during it keeps the flag and
            // ends the next pass early.
            passInterrupted_ = false;
            checkSeek();
            {
                std::lock_guard l(lock_);
                if (audioQueue_ && state_.load() == Playing) {
                    bool dry;
                    {
                        std::lock_guard b(queueBuffersMutex_);
                        // No buffer in use while Playing means the output has run dry. Pausing it
                        // holds the sound until the buffers are refilled, and isWaiting() counts
                        // Buffering as waiting. The two locks are taken in this order, lock_
                        // first, as in wakeWaiters().
                        dry = buffersUsed_ == 0;
                    }
                    if (dry) {
                        err_ = audioQueue_->pause();
                        if (err_) {
                            failWithErrorCode(AudioQueuePauseFailed);
                            break;
                        }
                        setState(Buffering);
                    }
                }
            }
            if (runLoopShouldExit())
                break;
        }
    }
    cleanUp();
}

void AudioStreamer::cleanUp()
{
    std::lock_guard l(lock_);
    closeStream();
    audioFileStream_.reset();
    disposeQueue();
    AudioSession::shared().setActive(false);
    runLoop_.reset();
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    fillBufferIndex_ = 0;
    seekByteOffset_ = 0;
    packetBufferSize_ = 0;
    lastProgress_ = 0;
    endOfStream_ = false;
    pausedInTail_ = false;
    headersParsed_ = false;
    httpHeaders_ = Dict::null();
    // Set while stopReason_ still holds its value, because setState() copies the reason into the
    // notification: were it reset first, the report of Idle would carry NoStop.
    setState(Idle);
    errorCode_ = NoError;
    stopReason_ = NoStop;
    reader_.reset();
    {
        std::lock_guard w(cleanUpMutex_);
        // Counted after the error is cleared, as start() relies on. This mutex is separate from
        // lock_, so start() can wait without keeping lock_ from the clean-up.
        ++cleanUps_;
    }
    cleanedUp_.notify_all();
}

void AudioStreamer::queueRunningChanged()
{
    // Raises the flag before waking the loop, so the woken pass finds it. The work itself is left
    // to handleQueueEvents() on the receiving thread.
    queueEventPending_ = true;
    if (runLoop_)
        runLoop_->wake();
    notifyBufferWaiters();
}

void AudioStreamer::handleQueueEvents()
{
    if (const int failure = pendingFailure_.exchange(0))
        failWithErrorCode(failure);
    // Cleared before isRunning() is read: a change that comes after the reading raises the flag
    // again and is handled in the next pass.
    if (!queueEventPending_.exchange(false))
        return;
    std::lock_guard l(lock_);
    if (!audioQueue_)
        return;
    const int s = state_.load();
    const bool running = audioQueue_->isRunning();
    if ((s == WaitingForQueueToStart || s == Primed) && running) {
        if (multitaskingInd_) {
            Log::line(QStringLiteral("Ending bg task - playing"));
            endBackgroundTask();
            if (DeviceInfo::multitaskingSupported())
                RemoteControl::shared().beginReceivingRemoteControlEvents();
        }
        setState(Playing);
        // A short file can end before the queue starts, so its end is handled only now.
        if (endOfStream_)
            finishAtEnd();
    } else if ((s == Stopping || (s == Paused && pausedInTail_)) && !running) {
        // A tail paused just as it played out ends as well.
        pausedInTail_ = false;
        if (multitaskingInd_) {
            // Kept alive between the end of this stream and the start of the next one.
            Log::line(QStringLiteral("Stopping - About to stop existing background task"));
            endBackgroundTask();
            Log::line(QStringLiteral("And then start another one"));
            beginBackgroundTask();
        }
        setState(Stopped);
    } else if ((s == Playing && running) || (s == Idle)) {
        // Already where the report would take it.
    } else {
        Log::line(QStringLiteral("AudioQueue changed state in unexpected way."));
    }
}

void AudioStreamer::finishAtEnd()
{
    std::lock_guard l(lock_);
    endOfStream_ = false;
    if (!audioQueue_)
        return;
    const bool running = audioQueue_->isRunning();
    err_ = audioQueue_->flush();
    if (err_) {
        failWithErrorCode(AudioQueueFlushFailed);
        return;
    }
    Log::line(QStringLiteral("Think I have queue, stopping /EOF"));
    Log::line(QStringLiteral("my state is %1").arg(state_.load()));
    Log::line(QStringLiteral("Running state is : %1").arg(running ? 1 : 0));
    stopReason_ = StoppingEOF;
    // Set before the queue is asked to stop, because handleQueueEvents() takes a queue's end only
    // in Stopping or in a paused tail. The stop is not immediate: buffers already queued play out
    // first, and until then the stream stays in Stopping with StoppingEOF, the tail that pause()
    // recognises.
    setState(running ? Stopping : Stopped);
    err_ = audioQueue_->stop(false);
    if (err_)
        failWithErrorCode(AudioQueueFlushFailed);
}
