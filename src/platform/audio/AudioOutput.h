// AudioOutput: where decoded PCM goes: the sound server, nowhere, or a file.
// The output queue owns one and calls it from its own thread; interrupt()
// and setVolume() may come from any thread.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

struct StreamDescription;

enum class SampleType { S8, U8, S16, S24, S32, F32 };  // S24: three bytes a sample

struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleType type = SampleType::S16;
    bool bigEndian = false;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool isValid() const { return sampleRate > 0 && channels > 0 && channels <= 32; }
    bool operator==(const PcmFormat&) const = default;
    QString text() const;
    // The format of a linear PCM description; invalid when it names none we play.
    static PcmFormat fromDescription(const StreamDescription& d);
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual QString name() const = 0;
    // (Re)opens for this format; what an earlier format left is played first.
    virtual bool open(const PcmFormat& format, QString* error) = 0;
    // Blocks at the output's pace; false when interrupted or failed.
    virtual bool write(const char* data, size_t size) = 0;
    virtual void setPaused(bool paused) = 0;
    // Drops what was written but not yet played, and ends an interruption.
    virtual void discard() = 0;
    // Blocks until what was written has played (or an interruption).
    virtual void drain() = 0;
    // Seconds of what was written that is not yet heard.
    virtual double latency() const = 0;
    // 0.0 to 1.0; a file records the samples unscaled.
    virtual void setVolume(float volume) = 0;
    // A blocked write or drain returns at once, and so does every later one until discard() or open().
    virtual void interrupt() = 0;
    virtual void close() = 0;
};

namespace AudioOutputs {
// By KALVEX_AUDIO_OUTPUT: "pulse", "null" or "capture:PATH"; unset: the sound
// server when one answers, else nowhere (with a logged line).
std::unique_ptr<AudioOutput> create();
// Tests: outputs come from here instead (an empty function restores the choice).
void setFactory(std::function<std::unique_ptr<AudioOutput>()> factory);
}
