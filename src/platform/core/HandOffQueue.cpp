/*
 * Pairs each stored function with one queued runNext() call, so the deque and the event loop stay
 * in step. toMainThread() builds on this with one shared queue, which is deleted under the same
 * lock that guards its use.
 */
#include "HandOffQueue.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace {
// The queue to the application object's thread, made on first use and gone with the application object.
struct MainQueue {
    std::mutex mutex;
    HandOffQueue* queue = nullptr;
};

MainQueue& mainQueue()
{
    static MainQueue m;
    return m;
}
}

void HandOffQueue::post(std::function<void()> fn)
{
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back(std::move(fn));
    }
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void HandOffQueue::runNext()
{
    std::function<void()> fn;
    {
        const std::lock_guard lock(mutex_);
        if (pending_.empty())
            return;
        fn = std::move(pending_.front());
        pending_.pop_front();
    }
    // Runs outside the lock, so the function may itself call post() without deadlocking.
    fn();
}

void HandOffQueue::toMainThread(QObject* context, std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!context || !app)
        return;
    MainQueue& m = mainQueue();
    // Held until post() returns, so the post routine cannot delete the queue in between.
    const std::lock_guard lock(m.mutex);
    if (!m.queue) {
        m.queue = new HandOffQueue();
        m.queue->moveToThread(app->thread());
        qAddPostRoutine([] {
            MainQueue& gone = mainQueue();
            const std::lock_guard lockGone(gone.mutex);
            // Leaves null behind, so a later application object gets a fresh queue.
            delete std::exchange(gone.queue, nullptr);
        });
    }
    m.queue->post([context = QPointer<QObject>(context), fn = std::move(fn)] {
        if (context)
            fn();
    });
}
