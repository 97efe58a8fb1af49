// HandOffQueue: functions handed from any thread to the thread this object
// lives on, run there one per pass of its event loop, in the order they came.
// They pass under a lock of our own and the wake-up is a queued call by name
// that carries nothing of ours, so all a sender did before handing a function
// over happens before it runs, as ThreadSanitizer sees too (Qt's own locks
// and queued functors are invisible to it).
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class HandOffQueue final : public QObject {
    Q_OBJECT
public:
    explicit HandOffQueue(QObject* parent = nullptr) : QObject(parent) {}

    // From any thread; what the function captures should be its own copies.
    void post(std::function<void()> fn);

    // From any thread: runs the function on the application object's thread
    // at a later pass, unless the context is gone by then.
    static void toMainThread(QObject* context, std::function<void()> fn);

private:
    Q_INVOKABLE void runNext();

    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
};
