// StreamRunLoop: a worker thread's run loop over one ReadStream: runs for a
// slice of time, delivering the stream's events, and returns early when
// woken from another thread.
#pragma once

#include "ReadStream.h"

#include <functional>

class StreamRunLoop {
public:
    using Handler = std::function<void(ReadStream& stream, ReadStream::Event event)>;

    StreamRunLoop();
    ~StreamRunLoop();
    StreamRunLoop(const StreamRunLoop&) = delete;
    StreamRunLoop& operator=(const StreamRunLoop&) = delete;

    // Any thread: the current (or next) slice returns at once.
    void wake();
    // Until the seconds have passed, woken, or returnNow answers true after an event.
    // A stream may be none: the slice then only waits.
    void runFor(double seconds, ReadStream* stream, const Handler& handler, const std::function<bool()>& returnNow);

private:
    int wakeFd_ = -1;
};
