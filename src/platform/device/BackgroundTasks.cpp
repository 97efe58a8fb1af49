#include "BackgroundTasks.h"

#include <limits>

BackgroundTasks& BackgroundTasks::shared()
{
    static BackgroundTasks tasks;
    return tasks;
}

int BackgroundTasks::begin(std::function<void()> expiryHandler)
{
    const int id = ++next_;
    tasks_.insert(id, std::move(expiryHandler));
    return id;
}

void BackgroundTasks::end(int id) { tasks_.remove(id); }

double BackgroundTasks::backgroundTimeRemaining() const { return std::numeric_limits<double>::max(); }

void BackgroundTasks::expireAll()
{
    const auto handlers = tasks_;
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (tasks_.contains(it.key()) && it.value())
            it.value()();
    }
}

void BackgroundTasks::resetForTests() { tasks_.clear(); }
