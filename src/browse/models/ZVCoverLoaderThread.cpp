#include "ZVCoverLoaderThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>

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
    QMutex mutex;
    QPointer<CoverThread> thread;
    QPointer<QObject> worker;  // lives on the thread: queued calls to it run there
};

Slot& slot()
{
    static Slot s;
    return s;
}

QObject* worker()
{
    Slot& s = slot();
    QMutexLocker lock(&s.mutex);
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
    auto* w = new QObject();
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
    if (QObject* w = worker())
        QMetaObject::invokeMethod(w, std::move(job), Qt::QueuedConnection);
}

void ZVCoverLoaderThread::toMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

QThread* ZVCoverLoaderThread::thread()
{
    worker();
    QMutexLocker lock(&slot().mutex);
    return slot().thread.data();
}

bool ZVCoverLoaderThread::isCurrent() { return QThread::currentThread() == thread(); }
