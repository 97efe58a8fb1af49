#include "AudioSession.h"

#include "KeepAliveSound.h"
#include "Log.h"

namespace {
AudioSession* installedSession = nullptr;
KeepAliveSound* installedSound = nullptr;
}

AudioSession& AudioSession::shared()
{
    static AudioSession standIn;
    return installedSession ? *installedSession : standIn;
}

void AudioSession::install(AudioSession* session) { installedSession = session; }

void AudioSession::initialize(Listener* listener) { listener_ = listener; }

KeepAliveSound& KeepAliveSound::shared()
{
    static KeepAliveSound standIn;
    return installedSound ? *installedSound : standIn;
}

void KeepAliveSound::install(KeepAliveSound* sound) { installedSound = sound; }

bool KeepAliveSound::play()
{
    // Callers may try again and again; one message per process is enough.
    static bool said = false;
    if (!said) {
        said = true;
        Log::line(QStringLiteral("No keep-alive sound here: the background task alone keeps the process running"));
    }
    return false;
}
