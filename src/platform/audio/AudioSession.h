// AudioSession: the process's place among the machine's sounds: its
// category, whether it is active, whether other audio plays, and the
// interruptions (a call) with the should-resume flag at their end. The
// built-in player installs a real one; until then the stand-in does nothing.
#pragma once

#include <QString>

class AudioSession {
public:
    // What the session tells its listener (the application delegate).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void audioInterruptionBegan() {}
        virtual void audioInterruptionEnded(bool /*shouldResume*/) {}
        // The other-audio-playing property changed (only while a listener for it is registered).
        virtual void otherAudioPlayingChanged(bool /*playing*/) {}
    };

    static AudioSession& shared();
    // Not owned; nullptr restores the stand-in.
    static void install(AudioSession* session);

    virtual ~AudioSession() = default;

    // The interruption listener; not owned.
    virtual void initialize(Listener* listener);
    // Media playback: sound goes on with the screen locked and mixes with nothing.
    virtual void setCategoryPlayback() {}
    virtual void setActive(bool /*active*/) {}
    virtual bool isActive() const { return false; }
    virtual bool isOtherAudioPlaying() const { return false; }
    // Until removed, changes of the other-audio-playing property reach the listener.
    virtual void addOtherAudioPlayingListener() {}
    virtual void removeOtherAudioPlayingListener() {}

protected:
    Listener* listener() const { return listener_; }

private:
    Listener* listener_ = nullptr;
};
