/*
 * Resolves host names to addresses and judges from that, and from the platform's network state,
 * whether a host can be reached. Address texts are answered at once; other names go through one
 * process-wide cache that runs each background lookup on its own thread. The worker hands its
 * answer through HandOffQueue to finished(), which stores it, joins the thread and tells the
 * waiters. One mutex guards the cache's answers, waiters, threads and resolver. The reachability
 * half builds on resolve(), so on the main thread it may have no answer yet.
 */
#include "HostLookup.h"

#include "HandOffQueue.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace HostLookup {
namespace {

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::optional<Answer> literal(const QString& host)
{
    QHostAddress address;
    if (!address.setAddress(host))
        return std::nullopt;
    Answer a;
    a.resolved = !address.isNull();
    a.loopback = address.isLoopback();
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        a.ipv4 = address.toIPv4Address();
    return a;
}

// QHostInfo::fromName blocks the calling thread until the system answers. A failed lookup gives an
// Answer with resolved false, not none.
Answer systemResolve(const QString& host)
{
    const QHostInfo info = QHostInfo::fromName(host);
    Answer a;
    if (info.error() != QHostInfo::NoError)
        return a;
    for (const QHostAddress& address : info.addresses()) {
        a.resolved = true;
        a.loopback = a.loopback || address.isLoopback();
        if (!a.ipv4 && address.protocol() == QAbstractSocket::IPv4Protocol)
            a.ipv4 = address.toIPv4Address();
    }
    return a;
}

// The answers of this run, and the lookups on their way: each on a thread of
// its own, its answer handed back on the thread of the application object.
// The application object waits for the lookups still running when it goes.
class LookupCache final : public QObject {
public:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const Answer&)> done;
    };

    static LookupCache& shared()
    {
        static LookupCache* cache = [] {
            auto* c = new LookupCache();  // lives for the process
            if (QCoreApplication* app = QCoreApplication::instance()) {
                // The first caller may be on another thread, so the object is moved to the
                // application's thread, where answers are handed back.
                c->moveToThread(app->thread());
                qAddPostRoutine([] { shared().joinAll(); });
            }
            return c;
        }();
        return *cache;
    }

    std::optional<Answer> cached(const QString& key) const
    {
        const std::lock_guard lock(mutex_);
        const auto it = answers_.constFind(key);
        return it == answers_.constEnd() ? std::nullopt : std::optional<Answer>(*it);
    }

    // Starts a lookup unless one for the name is on its way; the waiter (if
    // any) hears its answer.
    void start(const QString& key, std::optional<Waiter> waiter = std::nullopt)
    {
        const std::lock_guard lock(mutex_);
        // Read before waiting_[key] below creates the entry. The entry itself, even with no waiter
        // in it, marks the lookup as running.
        const bool running = waiting_.contains(key);
        QList<Waiter>& list = waiting_[key];
        if (waiter)
            list.append(std::move(*waiter));
        if (running)
            return;
        const auto resolver = resolverLocked();
        // Started under the lock, so finished() cannot look for the thread before it is stored
        // here. The resolver is a copy, so setResolver() does not touch a lookup under way.
        threads_[key] = std::thread([this, key, resolver] {
            const Answer a = resolver(key);
            HandOffQueue::toMainThread(this, [this, key, a] { finished(key, a); });
        });
    }

    // Runs the resolver on the calling thread, without the lock while it works, and does not wait
    // for a lookup of the same name already under way.
    Answer resolveHere(const QString& key)
    {
        const Answer a = currentResolver()(key);
        const std::lock_guard lock(mutex_);
        answers_.insert(key, a);
        return a;
    }

    void setResolver(std::function<Answer(const QString&)> r)
    {
        const std::lock_guard lock(mutex_);
        resolver_ = std::move(r);
    }
    // Lookups still running are not stopped; their answers are stored when they finish.
    void forget()
    {
        const std::lock_guard lock(mutex_);
        answers_.clear();
    }
    int inFlight() const
    {
        const std::lock_guard lock(mutex_);
        return int(waiting_.size());
    }

private:
    // The caller holds mutex_, which is not recursive, so this must not lock it again.
    std::function<Answer(const QString&)> resolverLocked() const { return resolver_ ? resolver_ : systemResolve; }
    std::function<Answer(const QString&)> currentResolver() const
    {
        const std::lock_guard lock(mutex_);
        return resolverLocked();
    }

    void joinAll()
    {
        // Swapped out first, so the joins happen without the lock and a later finished() finds no
        // thread to join a second time.
        std::map<QString, std::thread> running;
        {
            const std::lock_guard lock(mutex_);
            running.swap(threads_);
        }
        for (auto& [key, thread] : running)
            thread.join();
    }

    void finished(const QString& key, const Answer& a)
    {
        QList<Waiter> waiters;
        std::thread done;
        {
            // Answer, waiters and thread change in one locked step. A start() for the same name
            // then sees either the running lookup or none, and cannot assign over a thread that is
            // still joinable, which would end the process.
            const std::lock_guard lock(mutex_);
            answers_.insert(key, a);
            waiters = waiting_.take(key);
            if (const auto it = threads_.find(key); it != threads_.end()) {
                done = std::move(it->second);
                threads_.erase(it);
            }
        }
        if (done.joinable())
            done.join();  // it ends right after handing the answer over
        // Done without the lock, since a callback whose context lives on this thread runs at once
        // and may ask the cache again. One queued to another thread is dropped if its context goes
        // first.
        for (const Waiter& w : waiters) {
            if (!w.context)
                continue;
            const auto done = w.done;
            QMetaObject::invokeMethod(w.context.data(), [done, a] { done(a); }, Qt::AutoConnection);
        }
    }

    mutable std::mutex mutex_;
    QHash<QString, Answer> answers_;
    QHash<QString, QList<Waiter>> waiting_;
    std::map<QString, std::thread> threads_;
    std::function<Answer(const QString&)> resolver_;
};

// One key per name whatever its case: " Example.COM " and "example.com" share an answer.
QString keyOf(const QString& host) { return host.trimmed().toLower(); }

// The answer that needs no lookup: none for an empty name, an address text's own.
std::optional<Answer> withoutLookup(const QString& key)
{
    return key.isEmpty() ? Answer() : literal(key);
}

}  // namespace

std::optional<Answer> known(const QString& host)
{
    const QString key = keyOf(host);
    if (const auto a = withoutLookup(key))
        return a;
    LookupCache& cache = LookupCache::shared();
    const std::optional<Answer> a = cache.cached(key);
    // A failed name still returns its old answer here; the new one is seen by a later call.
    // Without an application there is no thread to hand the result to.
    if (a && !a->resolved && QCoreApplication::instance())
        cache.start(key);  // asked again in the background
    return a;
}

void lookup(const QString& host, QObject* context, std::function<void(const Answer&)> done)
{
    if (!context || !done)
        return;
    const QString key = keyOf(host);
    if (const auto a = withoutLookup(key)) {
        done(*a);
        return;
    }
    LookupCache& cache = LookupCache::shared();
    // A stored failure does not count as an answer here, so the name is looked up again.
    if (const auto a = cache.cached(key); a && a->resolved) {
        done(*a);
        return;
    }
    if (!QCoreApplication::instance()) {  // no run loop to hand an answer back on
        done(cache.resolveHere(key));
        return;
    }
    cache.start(key, LookupCache::Waiter{context, std::move(done)});
}

std::optional<Answer> resolve(const QString& host)
{
    const QString key = keyOf(host);
    if (const auto a = withoutLookup(key))
        return a;
    LookupCache& cache = LookupCache::shared();
    if (onMainThread()) {
        // known() already restarts a name that failed, so the start below is for a name with no
        // answer at all.
        const std::optional<Answer> a = known(key);
        if (!a)
            cache.start(key);
        return a;
    }
    const std::optional<Answer> a = cache.cached(key);
    if (a && a->resolved)
        return a;
    return cache.resolveHere(key);
}

quint32 ipv4(const QString& host)
{
    const std::optional<Answer> a = resolve(host);
    return a ? a->ipv4 : 0;
}

QString ipv4Text(quint32 address) { return address ? QHostAddress(address).toString() : QString(); }

quint32 parseIPv4(const QString& text)
{
    QHostAddress a;
    if (!a.setAddress(text.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    return a.toIPv4Address();
}

void setResolver(std::function<Answer(const QString& host)> resolver) { LookupCache::shared().setResolver(std::move(resolver)); }
void forgetAll() { LookupCache::shared().forget(); }
int lookupsInFlight() { return LookupCache::shared().inFlight(); }

}

namespace Reachability {
namespace {
// The platform's network information, loaded once on the main thread where a
// backend exists; none otherwise.
QNetworkInformation* networkInformation()
{
    static std::atomic<bool> loaded{false};
    // Until the main thread has come through here once, other threads get null, which the callers
    // treat as no report from the platform.
    if (!loaded && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        loaded = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return loaded ? QNetworkInformation::instance() : nullptr;
}

std::optional<NetworkStatus>& overridden()
{
    static std::optional<NetworkStatus> status;
    return status;
}

bool linkWithIPv4Up()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return true;
        }
    }
    return false;
}

// Only a reported Disconnected counts as down; a missing backend or an unknown state does not.
bool networkDown()
{
    QNetworkInformation* info = networkInformation();
    return info && info->supports(QNetworkInformation::Feature::Reachability) &&
           info->reachability() == QNetworkInformation::Reachability::Disconnected;
}
}

bool isHostReachable(const QString& host)
{
    const QString h = host.trimmed();
    if (h.isEmpty())
        return false;
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<HostLookup::Answer> answer = HostLookup::resolve(h);
    if (!answer)
        return !networkDown();  // not answered yet (main thread)
    if (!answer->resolved)
        return false;
    return answer->loopback || !networkDown();
}

NetworkStatus networkStatus()
{
    if (overridden())
        return *overridden();
    const bool link = linkWithIPv4Up();
    QNetworkInformation* info = networkInformation();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return NetworkStatus{link, link};
    using R = QNetworkInformation::Reachability;
    const R r = info->reachability();
    if (r == R::Unknown)
        return NetworkStatus{link, link};
    const bool cellular = info->supports(QNetworkInformation::Feature::TransportMedium) &&
                          info->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
    // Local and Site give a local network without internet, so Site yields {false, true}, while
    // Online over a cellular link yields {true, false}. A medium the platform cannot tell counts
    // as not cellular.
    const bool local = r == R::Local || r == R::Site || r == R::Online;
    return NetworkStatus{r == R::Online, local && !cellular};
}

void overrideNetworkStatus(std::optional<NetworkStatus> status) { overridden() = status; }

}
