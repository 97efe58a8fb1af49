// StreamerLock: the streamer's recursive lock, which a thread that must
// wait (for a free buffer) can put down entirely and take up again, so that
// nobody else is ever blocked by a waiting thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class StreamerLock {
public:
    void lock();
    void unlock();
    bool heldByThisThread() const;
    // Releases every level this thread holds; answers how many, for reacquire().
    int releaseAll();
    void reacquire(int depth);

private:
    mutable std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    int depth_ = 0;
};

// The lock put down for a scope (a wait, a blocking read), taken up again after.
class StreamerUnlocked {
public:
    explicit StreamerUnlocked(StreamerLock& lock) : lock_(lock), depth_(lock.releaseAll()) {}
    ~StreamerUnlocked() { lock_.reacquire(depth_); }
    StreamerUnlocked(const StreamerUnlocked&) = delete;
    StreamerUnlocked& operator=(const StreamerUnlocked&) = delete;

private:
    StreamerLock& lock_;
    const int depth_;
};
