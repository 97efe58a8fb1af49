// BackgroundTasks: work that asks to keep the process running after it went
// to the background. Nothing suspends a desktop process, so a task runs
// until it is ended; its expiry handler runs only when a test expires it.
// Tasks may begin and end on any thread (the player's threads hold them too).
#pragma once

#include <QHash>

#include <functional>
#include <mutex>

class BackgroundTasks {
public:
    static constexpr int kInvalid = 0;

    static BackgroundTasks& shared();

    // A new task id (never kInvalid).
    int begin(std::function<void()> expiryHandler);
    void end(int id);
    bool isRunning(int id) const;
    int count() const;
    // Seconds left before the tasks expire: no limit here.
    double backgroundTimeRemaining() const;

    // Tests: the platform's time is up for every task (its handler runs on the calling thread).
    void expireAll();
    void resetForTests();

private:
    BackgroundTasks() = default;
    mutable std::mutex mutex_;
    QHash<int, std::function<void()>> tasks_;
    int next_ = 0;
};
