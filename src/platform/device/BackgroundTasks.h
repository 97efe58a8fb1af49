// BackgroundTasks: work that asks to keep the process running after it went
// to the background. Nothing suspends a desktop process, so a task runs
// until it is ended; its expiry handler runs only when a test expires it.
#pragma once

#include <QHash>

#include <functional>

class BackgroundTasks {
public:
    static constexpr int kInvalid = 0;

    static BackgroundTasks& shared();

    // A new task id (never kInvalid).
    int begin(std::function<void()> expiryHandler);
    void end(int id);
    bool isRunning(int id) const { return tasks_.contains(id); }
    int count() const { return int(tasks_.size()); }
    // Seconds left before the tasks expire: no limit here.
    double backgroundTimeRemaining() const;

    // Tests: the platform's time is up for every task.
    void expireAll();
    void resetForTests();

private:
    BackgroundTasks() = default;
    QHash<int, std::function<void()>> tasks_;
    int next_ = 0;
};
