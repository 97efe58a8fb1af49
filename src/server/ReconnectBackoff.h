// ReconnectBackoff: how long a stream waits before its next connection
// attempt while attempts keep failing. The server's advice holds for the
// first retry; from the second failure in a row the wait doubles, with
// jitter, up to a ceiling. A stream that gets subscribed starts over.
#pragma once

#include <functional>

class ReconnectBackoff {
public:
    static constexpr double kFloor = 1.0;     // the first backed-off wait, at least
    static constexpr double kCeiling = 30.0;  // no wait is longer
    static constexpr double kJitter = 0.25;   // a wait is cut by up to this share

    // Uniform in [0, 1); tests install a fixed one.
    using RandomSource = std::function<double()>;
    static void setRandomSource(RandomSource source);  // none: the system's generator

    // An attempt ended before the stream was subscribed.
    void attemptFailed() { ++failures_; }
    // The stream got subscribed.
    void reset() { failures_ = 0; }
    int failures() const { return failures_; }
    // 0 while the advice holds, then 1, 2, ... for each doubling.
    int step() const { return failures_ <= 1 ? 0 : failures_ - 1; }

    // The wait in seconds before the next attempt, given the server's advised wait.
    double delay(double advised) const;

private:
    int failures_ = 0;
};
