/*
 * Keeps a mutex-guarded table from task id to expiry handler: begin() adds an entry, end() removes
 * it, and expireAll() calls the handlers without removing entries itself.
 */
#include "BackgroundTasks.h"

#include <limits>

BackgroundTasks& BackgroundTasks::shared()
{
    static BackgroundTasks tasks;
    return tasks;
}

int BackgroundTasks::begin(std::function<void()> expiryHandler)
{
    std::lock_guard l(mutex_);
    // Counting starts from 0, so the first id is 1 and kInvalid is not handed out.
    const int id = ++next_;
    tasks_.insert(id, std::move(expiryHandler));
    return id;
}

void BackgroundTasks::end(int id)
{
    std::lock_guard l(mutex_);
    tasks_.remove(id);
}

bool BackgroundTasks::isRunning(int id) const
{
    std::lock_guard l(mutex_);
    return tasks_.contains(id);
}

int BackgroundTasks::count() const
{
    std::lock_guard l(mutex_);
    return int(tasks_.size());
}

double BackgroundTasks::backgroundTimeRemaining() const { return std::numeric_limits<double>::max(); }

void BackgroundTasks::expireAll()
{
    decltype(tasks_) handlers;
    {
        std::lock_guard l(mutex_);
        handlers = tasks_;
    }
    // Outside the lock: a handler ends its own task.
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        // Asks the live table again, because an earlier handler may have ended this task; empty
        // handlers are skipped.
        if (isRunning(it.key()) && it.value())
            it.value()();
    }
}

void BackgroundTasks::resetForTests()
{
    std::lock_guard l(mutex_);
    tasks_.clear();
}
