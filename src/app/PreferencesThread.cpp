/*
 * Tries server addresses on worker threads and passes the follow-up steps to the thread of the
 * context object. start() launches run(), which works through the remembered and the given
 * addresses in turn, then launches one thread per Wake-on-LAN address without waiting for them.
 * launch() enters each thread in threads_ under the mutex, and waitForAll() watches that list
 * until no thread is left running.
 */
#include "PreferencesThread.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "OnlineServiceAccess.h"
#include "ZVServer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace {
constexpr int kWakeOnLan = 256;
}

PreferencesThread::PreferencesThread(QObject* mainThreadContext) : context_(mainThreadContext) {}

PreferencesThread::~PreferencesThread() { waitForAll(); }

QString PreferencesThread::configurationAddress(const QString& url)
{
    QString address = url;
    if (address.size() >= 2 && address.endsWith(u'/'))
        address.chop(1);
    if (address.size() >= 6 && address.endsWith(QStringLiteral(":9000")))
        address.chop(5);
    if (address.startsWith(QStringLiteral("http://")))
        address.remove(0, 7);
    return address.toLower();
}

QStringList PreferencesThread::wakeOnLanAddresses(const Value& serverconfigs)
{
    QStringList addresses;
    for (const Value& entry : serverconfigs.toList()) {
        const Dict config = entry.toDict();
        // Only the one bit counts: 257 passes, 255 does not.
        if (config.isNull() || (intForKey(config, QStringLiteral("useWOL")) & kWakeOnLan) == 0)
            continue;
        const Value url = config.value(QStringLiteral("URL"));
        if (url.isString())
            addresses.append(configurationAddress(*url.stringPtr()));
    }
    return addresses;
}

void PreferencesThread::start(const Inputs& inputs, MainThreadSteps steps)
{
    launch([this, inputs, steps] { run(inputs, steps); });
}

void PreferencesThread::run(const Inputs& inputs, const MainThreadSteps& steps)
{
    const QString remembered = inputs.serverURL;
    if (!remembered.isEmpty()) {
        OnlineServiceAccess& service = OnlineServiceAccess::shared();
        if (service.isSqueezeNetwork(remembered)) {
            if (ZVServer* online = service.reachableSqueezeNetwork()) {
                // The step is queued, so the server may be deleted before it runs; the guarded
                // pointer is then null and the current server stays as it is.
                QPointer<ZVServer> guarded(online);
                onMainThread([guarded] {
                    if (guarded)
                        ZVServer::setCurrentServer(guarded);
                }, false);
            }
        } else if (!ZVServer::reachableServer(remembered, QString(), true)) {
            Log::line(fillTemplate(QStringLiteral("Server not reachable: %@"), {remembered}));
        }
    }
    // Queued even when no server was remembered or it could not be reached.
    onMainThread(steps.removeServerURL, false);

    for (const QString& address : inputs.addresses) {
        if (address == remembered)
            continue;
        if (!ZVServer::reachableServer(address, QString(), true))
            Log::line(fillTemplate(QStringLiteral("Server not reachable: %@"), {address}));
    }

    // These threads are listed before this one ends, so waitForAll() cannot find the list finished
    // while more are still to come.
    for (const QString& address : wakeOnLanAddresses(inputs.serverconfigs))
        launch([this, address] { reachConfiguredServer(address); });

    onMainThread(steps.addDiscovery, true);
}

void PreferencesThread::reachConfiguredServer(const QString& address)
{
    OnlineServiceAccess& service = OnlineServiceAccess::shared();
    if (service.isTestSN(address)) {
        service.reachableTestSqueezeNetwork();
        return;
    }
    ZVServer::reachableServer(address, QString(), false);
}

void PreferencesThread::launch(std::function<void()> work)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    QThread* raw = thread.get();
    {
        // The thread is listed before it starts. It already counts as running then, because
        // isFinished() is false until its work has ended.
        QMutexLocker lock(&threadsMutex_);
        threads_.push_back(std::move(thread));
    }
    raw->start();
}

void PreferencesThread::onMainThread(const std::function<void()>& step, bool wait) const
{
    if (!step || !context_)
        return;
    // A blocking queued call to the own thread would wait for itself forever, so the step is
    // called directly here.
    if (QThread::currentThread() == context_->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(context_, step, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

int PreferencesThread::runningThreads() const
{
    QMutexLocker lock(&threadsMutex_);
    int running = 0;
    for (const auto& thread : threads_)
        running += thread->isFinished() ? 0 : 1;
    return running;
}

void PreferencesThread::waitForAll()
{
    // A thread may be handing a server to the main thread and waiting for it.
    for (;;) {
        // The raw pointer stays valid after the lock is released, since entries are never removed
        // and growing the vector moves only the unique_ptrs. Holding the lock while events run
        // would block launch().
        QThread* running = nullptr;
        {
            QMutexLocker lock(&threadsMutex_);
            for (const auto& thread : threads_) {
                if (!thread->isFinished()) {
                    running = thread.get();
                    break;
                }
            }
        }
        if (!running)
            return;
        // Events must be processed here, or a thread blocked in addDiscovery would never end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        running->wait(QDeadlineTimer(10));
    }
}
