#include "ZVCoverLoaderThread.h"

#include "HandOffQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <mutex>

namespace {
// Ends its event loop and waits for it when the application object lets it go.
class CoverThread final : public QThread {
public:
    explicit CoverThread(QObject* parent) : QThread(parent) { setObjectName(QStringLiteral("cover-loader")); }
    ~CoverThread() override
    {
        quit();
        wait();
    }
};

struct Slot {
    std::mutex mutex;
    QPointer<CoverThread> thread;
    QPointer<HandOffQueue> worker;  // lives on the thread: what is posted to it runs there
};

Slot& slot()
{
    static Slot s;
    return s;
}

HandOffQueue* worker()
{
    Slot& s = slot();
    const std::lock_guard lock(s.mutex);
    if (s.worker)
        return s.worker.data();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* thread = new CoverThread(app);
    // Stopped while the application object still stands: as its child alone it would stop only
    // afterwards, with jobs still running against a half torn down application.
    if (!s.thread)
        qAddPostRoutine([] { delete slot().thread.data(); });
    auto* w = new HandOffQueue();
    w->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, w, &QObject::deleteLater, Qt::DirectConnection);
    thread->start();
    s.thread = thread;
    s.worker = w;
    return w;
}
}

void ZVCoverLoaderThread::run(std::function<void()> job)
{
    if (HandOffQueue* w = worker())
        w->post(std::move(job));
}

void ZVCoverLoaderThread::toMain(std::function<void()> fn)
{
    HandOffQueue::toMainThread(QCoreApplication::instance(), std::move(fn));
}

QThread* ZVCoverLoaderThread::thread()
{
    worker();
    const std::lock_guard lock(slot().mutex);
    return slot().thread.data();
}

bool ZVCoverLoaderThread::isCurrent() { return QThread::currentThread() == thread(); }
