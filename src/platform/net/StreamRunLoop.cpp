/*
 * Waits on a wake descriptor and at most one stream until a deadline, and passes what happened to
 * the handler on the calling thread. wake() writes to the descriptor; runFor() reads it empty and
 * returns, so a wake between slices ends the next one.
 */
#include "StreamRunLoop.h"

#include <chrono>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

StreamRunLoop::StreamRunLoop() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StreamRunLoop::~StreamRunLoop()
{
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void StreamRunLoop::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void StreamRunLoop::runFor(double seconds, ReadStream* stream, const Handler& handler, const std::function<bool()>& returnNow)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            return;
        const bool watching = stream && !stream->isDone();
        const int fd = watching ? stream->eventDescriptor() : -1;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        // A stream with no descriptor to offer, such as one with read-ahead bytes left, is polled
        // with timeout 0: wakeFd_ is still checked, but nothing waits.
        const bool alwaysReady = watching && fd < 0;
        const int n = ::poll(fds, fd >= 0 ? 2 : 1, alwaysReady ? 0 : int(left));
        if (n < 0)
            continue;  // a signal: try again
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
            return;
        }
        if (!alwaysReady && !(fd >= 0 && fds[1].revents))
            continue;
        const ReadStream::Event event = stream->pendingEvent();
        // Marked done before the handler runs, so an end or error is delivered once; later passes
        // only wait for the deadline or a wake.
        if (event != ReadStream::Event::HasBytesAvailable)
            stream->setDone();
        handler(*stream, event);
        if (returnNow && returnNow())
            return;
    }
}
