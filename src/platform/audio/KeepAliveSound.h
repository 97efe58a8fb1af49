// KeepAliveSound: the silent sound ("silence", an mp3 among the resources)
// played in a loop at volume 0 so the process keeps running in the
// background. The built-in player gives it a backend; until then it never
// starts, and says so once.
#pragma once

class KeepAliveSound {
public:
    // What the sound tells its delegate.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void keepAliveDidFinishPlaying() {}
        virtual void keepAliveEndInterruption() {}
    };

    static KeepAliveSound& shared();
    // Not owned; nullptr restores the stand-in.
    static void install(KeepAliveSound* sound);

    virtual ~KeepAliveSound() = default;

    // Loops without end at volume 0; false when it cannot play.
    virtual bool play();
    virtual void stop() {}
    virtual bool isPlaying() const { return false; }
    // Back to the beginning (after it finished).
    virtual void rewind() {}

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    Delegate* delegate() const { return delegate_; }

private:
    Delegate* delegate_ = nullptr;
};
