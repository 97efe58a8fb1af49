// ReadStream: a readable byte stream for a worker thread (a socket or a
// file) whose reads wait for data and can be cancelled from any thread, and
// whose events a StreamRunLoop delivers: bytes available, error, end.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class ReadStream {
public:
    enum class Event { HasBytesAvailable, ErrorOccurred, EndEncountered };

    virtual ~ReadStream() = default;

    virtual bool open() = 0;
    // Further reads return -1; no further events.
    virtual void close() = 0;
    virtual bool hasBytesAvailable() = 0;
    // Waits for at least one byte; 0 at the end, -1 on an error, once closed or once cancelled.
    virtual int64_t read(char* buffer, int64_t maxBytes) = 0;
    // Any thread: a waiting read (and every later one) returns -1.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    virtual QString errorText() const = 0;

    // For the run loop: the descriptor that turns readable with an event; -1: always ready.
    virtual int eventDescriptor() const = 0;
    // What is the case now that the descriptor is readable (or always, for -1).
    virtual Event pendingEvent() = 0;
    // After an end or an error the run loop stops watching.
    bool isDone() const { return done_; }
    void setDone() { done_ = true; }

    // Runs on the reading thread whenever a read is about to wait for data.
    void setBeforeWaiting(std::function<void()> beforeWaiting) { beforeWaiting_ = std::move(beforeWaiting); }

protected:
    void beforeWaiting()
    {
        if (beforeWaiting_)
            beforeWaiting_();
    }

private:
    bool done_ = false;
    std::function<void()> beforeWaiting_;
};
