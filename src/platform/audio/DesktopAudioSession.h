// DesktopAudioSession: the audio session on a desktop. There is no category
// to set and nothing to activate with the sound server; what matters is the
// interruption: the sound server asking this application's sound to fall
// silent (a call, another application taking over) and letting it sound
// again, which reaches the listener on the main thread as an interruption
// that may resume.
#pragma once

#include "AudioSession.h"

#include <QObject>

#include <atomic>

class DesktopAudioSession final : public AudioSession {
public:
    DesktopAudioSession();
    ~DesktopAudioSession() override;

    // Any thread: the player's streams set it too.
    void setActive(bool active) override { active_ = active; }
    bool isActive() const override { return active_.load(); }

private:
    QObject context_;  // the main-thread side of reports from the outputs' threads
    std::atomic<bool> active_{false};
};
