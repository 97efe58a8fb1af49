// The process-wide values of the Now Playing screen: the tutorial check, the
// system-volume calibration and skip count, the stream-reconnect and
// volume-send times, and the artwork retry counter.
#pragma once

#include <optional>

struct NowPlayingClassState {
    bool tutorialConsidered = false;
    float lastSystemVolume = -1.0f;
    int volumeSkipCount = 0;
    std::optional<double> reconnectTime;
    std::optional<double> lastVolumeSend;
    int artworkRetries = 0;

    static NowPlayingClassState& get()
    {
        static NowPlayingClassState state;
        return state;
    }
};
