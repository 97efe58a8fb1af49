// SilentKeepAlive: the keep-alive sound: silence, looped at volume 0, into
// the null output at the pace of a sound card, on a thread of its own. It
// never finishes by itself.
#pragma once

#include "KeepAliveSound.h"

#include <atomic>
#include <memory>
#include <thread>

class PacedOutput;

class SilentKeepAlive final : public KeepAliveSound {
public:
    SilentKeepAlive();
    ~SilentKeepAlive() override;

    bool play() override;
    void stop() override;
    bool isPlaying() const override { return playing_.load(); }
    void rewind() override {}  // silence has no place to go back to

private:
    std::unique_ptr<PacedOutput> output_;
    std::thread thread_;
    std::atomic<bool> playing_{false};
};
