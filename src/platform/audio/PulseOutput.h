// PulseOutput: playback through the PulseAudio server (PipeWire desktops
// serve it too), on a threaded main loop of its own. A cork request from
// the server (a call, another application taking over) is reported as an
// interruption of the audio session.
#pragma once

#include "AudioOutput.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class PulseOutput final : public AudioOutput {
public:
    PulseOutput();
    ~PulseOutput() override;

    // Whether a server answers at all (a short connection attempt).
    static bool serverAnswers();

    QString name() const override { return QStringLiteral("pulse"); }
    bool open(const PcmFormat& format, QString* error) override;
    bool write(const char* data, size_t size) override;
    void setPaused(bool paused) override;
    void discard() override;
    void drain() override;
    double latency() const override;
    void setVolume(float volume) override;
    void interrupt() override;
    void close() override;

private:
    bool connectContext(QString* error);
    void closeStream();
    void applyVolumeLocked();
    // Waits for an operation while the loop is locked; false when interrupted.
    bool waitForOperation(struct pa_operation* op);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    PcmFormat format_;
    bool interrupted_ = false;
    float volume_ = 1.0f;
};
