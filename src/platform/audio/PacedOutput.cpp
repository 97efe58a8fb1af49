/*
 * Imitates a sound card with arithmetic: write() adds each block's duration to writtenSince_, and
 * the time passed since since_ counts as played. A writer more than kHeadroom ahead sleeps on
 * wake_ until time passes or another call changes the state. After interrupt(), writes fail until
 * open() or discard() clears the flag.
 */
#include "PacedOutput.h"

#include "Log.h"

#include <QMutex>
#include <QSet>

#include <algorithm>

bool PacedOutput::open(const PcmFormat& format, QString* error)
{
    if (!format.isValid()) {
        if (error)
            *error = QStringLiteral("unplayable format %1").arg(format.text());
        return false;
    }
    drain();
    if (!prepare(format, error))
        return false;
    std::lock_guard lock(mutex_);
    format_ = format;
    interrupted_ = false;
    restartClockLocked();
    return true;
}

void PacedOutput::restartClockLocked()
{
    since_ = Clock::now();
    writtenSince_ = 0;
}

// 0.5 s written and 0.3 s elapsed leave 0.2 s ahead. It stops at zero, as an output that ran dry
// owes nothing.
double PacedOutput::aheadLocked(Clock::time_point now) const
{
    if (pace_ == Pace::AsFed)
        return 0;
    const double elapsed = paused_ ? 0 : std::chrono::duration<double>(now - since_).count();
    return std::max(0.0, writtenSince_ - elapsed);
}

bool PacedOutput::write(const char* data, size_t size)
{
    const int frameBytes = format_.bytesPerFrame();
    if (size == 0)
        return true;
    if (frameBytes <= 0)
        return false;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (interrupted_)
                return false;
            const double ahead = aheadLocked(Clock::now());
            if (!paused_ && ahead <= kHeadroom)
                break;
            // While paused the lead does not shrink, so only a notification can end the wait.
            // Otherwise a lead of 0.5 s sleeps 0.3 s, and the state is then checked afresh.
            if (paused_)
                wake_.wait(lock);
            else
                wake_.wait_for(lock, std::chrono::duration<double>(ahead - kHeadroom));
        }
        // The clock restarts when writing resumes after the output ran dry.
        if (aheadLocked(Clock::now()) <= 0)
            restartClockLocked();
        // 17,640 bytes at 4 bytes a frame are 4,410 frames, or 0.1 s at 44,100 Hz.
        writtenSince_ += double(size / size_t(frameBytes)) / format_.sampleRate;
    }
    // Outside the lock, so a slow sink does not hold up interrupt() or setPaused().
    return consume(data, size);
}

void PacedOutput::setPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    if (paused == paused_)
        return;
    // This must run before paused_ is set, since aheadLocked() ignores elapsed time once paused.
    if (paused) {
        // Keep what is still ahead; the clock stands while paused.
        writtenSince_ = aheadLocked(Clock::now());
    }
    paused_ = paused;
    // Restarting here keeps the pause out of the elapsed time: 0.15 s ahead at the pause is still
    // 0.15 s ahead on resuming.
    since_ = Clock::now();
    wake_.notify_all();
}

void PacedOutput::discard()
{
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    restartClockLocked();
    wake_.notify_all();
}

void PacedOutput::drain()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A paused clock would never catch up, so draining gives up instead of waiting.
        if (interrupted_ || paused_)
            return;
        const double ahead = aheadLocked(Clock::now());
        if (ahead <= 0)
            return;
        wake_.wait_for(lock, std::chrono::duration<double>(ahead));
    }
}

double PacedOutput::latency() const
{
    std::lock_guard lock(mutex_);
    return aheadLocked(Clock::now());
}

// The volume is only remembered: consume() gets the samples unscaled.
void PacedOutput::setVolume(float volume)
{
    std::lock_guard lock(mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

float PacedOutput::volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

void PacedOutput::interrupt()
{
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    wake_.notify_all();
}

void PacedOutput::close() { interrupt(); }

// --- Capture ---------------------------------------------------------------------------------

namespace {
// Paths this process has started afresh.
bool firstUseOf(const QString& path)
{
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    if (seen.contains(path))
        return false;
    seen.insert(path);
    return true;
}
}

CaptureOutput::CaptureOutput(const QString& path, Pace pace) : PacedOutput(pace), path_(path) {}

bool CaptureOutput::prepare(const PcmFormat& format, QString* error)
{
    // On a change of format the file is still open, and the new bytes follow the old ones with no
    // mark between them.
    if (!file_.isOpen()) {
        file_.setFileName(path_);
        // A second output on the same path appends, so it does not wipe what the first one
        // captured.
        const QIODevice::OpenMode mode = firstUseOf(path_) ? QIODevice::WriteOnly | QIODevice::Truncate
                                                           : QIODevice::WriteOnly | QIODevice::Append;
        if (!file_.open(mode)) {
            if (error)
                *error = QStringLiteral("cannot write %1: %2").arg(path_, file_.errorString());
            return false;
        }
    }
    Log::line(QStringLiteral("Capturing %1 to %2").arg(format.text(), path_));
    return true;
}

bool CaptureOutput::consume(const char* data, size_t size)
{
    if (!file_.isOpen())
        return false;
    if (file_.write(data, qint64(size)) != qint64(size))
        return false;
    return file_.flush();
}

void CaptureOutput::close()
{
    PacedOutput::close();
    file_.close();
}
