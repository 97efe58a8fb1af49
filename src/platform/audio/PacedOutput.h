// PacedOutput: an output without a sound card: it takes PCM at real-time
// pace (or as fast as it is fed) and hands it to a sink; the null output
// drops it, the capture output writes it to a file byte for byte.
#pragma once

#include "AudioOutput.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>

class PacedOutput : public AudioOutput {
public:
    enum class Pace { RealTime, AsFed };
    explicit PacedOutput(Pace pace) : pace_(pace) {}

    bool open(const PcmFormat& format, QString* error) override;
    bool write(const char* data, size_t size) override;
    void setPaused(bool paused) override;
    void discard() override;
    void drain() override;
    double latency() const override;
    void setVolume(float volume) override;
    void interrupt() override;
    void close() override;

    float volume() const;

protected:
    // The bytes taken, in the order taken; false: the output failed.
    virtual bool consume(const char* data, size_t size) = 0;
    virtual bool prepare(const PcmFormat& /*format*/, QString* /*error*/) { return true; }

private:
    using Clock = std::chrono::steady_clock;
    // Seconds written ahead of what has played; the caller holds the lock.
    double aheadLocked(Clock::time_point now) const;
    void restartClockLocked();

    // How far writing may run ahead of playing, like a sound card's buffer.
    static constexpr double kHeadroom = 0.2;

    const Pace pace_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    PcmFormat format_;
    bool paused_ = false;
    bool interrupted_ = false;
    float volume_ = 1.0f;
    Clock::time_point since_{};
    double writtenSince_ = 0;  // seconds written since since_
};

class NullOutput final : public PacedOutput {
public:
    explicit NullOutput(Pace pace = Pace::RealTime) : PacedOutput(pace) {}
    QString name() const override { return QStringLiteral("null"); }

protected:
    bool consume(const char*, size_t) override { return true; }
};

// Appends to the file: the first output of the process truncates it.
class CaptureOutput final : public PacedOutput {
public:
    CaptureOutput(const QString& path, Pace pace = Pace::RealTime);
    QString name() const override { return QStringLiteral("capture:") + path_; }
    void close() override;

protected:
    bool prepare(const PcmFormat& format, QString* error) override;
    bool consume(const char* data, size_t size) override;

private:
    QString path_;
    QFile file_;
};
