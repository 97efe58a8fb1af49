/*
 * Holds delayed and repeating calls in one unsorted list and runs them by due time, ties in the
 * order they were queued. With the system clock, arm() keeps a single Qt timer set for the
 * earliest entry, and its event runs whatever is due. With a manual clock no timer exists, and
 * advance() drives the same runDue(). After the list changes, arm() has to be called, or the timer
 * would still aim at the old earliest entry.
 */
#include "Scheduler.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

SystemClock::SystemClock() : startNs_(monotonicNs()) {}

double SystemClock::now() const { return double(monotonicNs() - startNs_) / 1e9; }

QDateTime SystemClock::wallTime() const { return QDateTime::currentDateTime(); }

ManualClock::ManualClock(Scheduler& scheduler)
    : scheduler_(scheduler), wallBase_(QDateTime(QDate(2026, 1, 5), QTime(12, 0)))
{
}

QDateTime ManualClock::wallTime() const
{
    // The base is the wall time at wallBaseAt_: with that at 1000 and the clock at 1002.5, the
    // result is the base plus 2500 ms.
    return wallBase_.addMSecs(qint64(std::llround((now_ - wallBaseAt_) * 1000.0)));
}

void ManualClock::setWallTime(const QDateTime& t)
{
    wallBase_ = t;
    wallBaseAt_ = now_;
}

void ManualClock::advance(double seconds)
{
    const double target = now_ + std::max(0.0, seconds);
    scheduler_.runDue(target);
    // runDue() moves the clock to each entry's due time before its call, so callbacks see the
    // moment they were due and not the target. The maximum afterwards keeps a callback that
    // advanced further from being turned back.
    now_ = std::max(now_, target);
}

Scheduler& Scheduler::instance()
{
    static Scheduler* shared = new Scheduler();  // lives for the process
    return *shared;
}

ManualClock& Scheduler::useManualClock()
{
    Scheduler& s = instance();
    // Sent before the list is cleared, while receivers can still see their pending calls.
    Q_EMIT s.aboutToDropPending();
    s.entries_.clear();
    auto clock = std::make_unique<ManualClock>(s);
    // A plain pointer to the clock that clock_ owns; both change together, and the returned
    // reference lasts until the next switch.
    s.manual_ = clock.get();
    s.clock_ = std::move(clock);
    s.arm();
    return *s.manual_;
}

void Scheduler::useSystemClock()
{
    Scheduler& s = instance();
    Q_EMIT s.aboutToDropPending();
    s.entries_.clear();
    s.manual_ = nullptr;
    s.clock_ = std::make_unique<SystemClock>();
    s.arm();
}

Scheduler::Scheduler(QObject* parent) : QObject(parent), clock_(std::make_unique<SystemClock>()) {}

void Scheduler::add(QObject* owner, const QString& name, double seconds, double interval, Fn fn)
{
    if (!fn)
        return;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // hadOwner tells a call made without an owner, which may always run, from one whose owner has
    // died; the QPointer is null in both cases.
    Entry e{now() + seconds, ++seq_, owner, owner != nullptr, name, interval, std::make_shared<Fn>(std::move(fn))};
    entries_.push_back(std::move(e));
    arm();
}

void Scheduler::after(QObject* owner, const QString& name, double seconds, Fn fn)
{
    add(owner, name, seconds, 0, std::move(fn));
}

void Scheduler::nextPass(QObject* owner, Fn fn) { add(owner, QString(), 0, 0, std::move(fn)); }

void Scheduler::every(QObject* owner, const QString& name, double seconds, Fn fn)
{
    // An interval of 0 would mark the entry as one-shot, so a repeat time of 0 becomes one
    // millisecond. The first call still comes after the given time.
    add(owner, name, seconds, std::max(seconds, 0.001), std::move(fn));
}

void Scheduler::cancel(QObject* owner, const QString& name)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.hadOwner == (owner != nullptr) && e.name == name; });
    arm();
}

void Scheduler::cancelAll(QObject* owner)
{
    if (!owner)
        return;
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
    arm();
}

bool Scheduler::isPending(QObject* owner, const QString& name) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.owner == owner && (!e.hadOwner || e.owner) && e.name == name;
    });
}

bool Scheduler::hasPending(QObject* owner) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.owner == owner && (!e.hadOwner || e.owner); });
}

int Scheduler::pendingCount() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.hadOwner || e.owner; }));
}

QStringList Scheduler::pendingNames() const
{
    QStringList out;
    for (const Entry& e : entries_) {
        if (e.hadOwner && !e.owner)
            continue;
        const QString owner = e.owner ? QString::fromLatin1(e.owner->metaObject()->className()) : QStringLiteral("-");
        out.append(QStringLiteral("%1: %2").arg(owner, e.name.isEmpty() ? QStringLiteral("(next pass)") : e.name));
    }
    return out;
}

bool Scheduler::popDue(double until, Entry& out)
{
    // Drop calls whose owner is gone; they are never run.
    std::erase_if(entries_, [](const Entry& e) { return e.hadOwner && !e.owner; });
    auto it = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    if (it == entries_.end() || it->due > until)
        return false;
    out = *it;
    if (it->interval > 0) {
        // Counted from the due time and not from now, so repeats do not drift. After a delay the
        // missed ones are caught up: due at 5 with interval 1 and until 8, it runs for 5, 6, 7 and
        // 8.
        it->due += it->interval;
        // A fresh number puts the repeat behind other entries due at the same time.
        it->seq = ++seq_;
    } else {
        entries_.erase(it);
    }
    return true;
}

void Scheduler::runDue(double until)
{
    Entry e;
    // The next entry is looked up anew on each pass because a call may add or cancel entries. On a
    // manual clock, a zero-delay call added by a callback still runs in this loop.
    while (popDue(until, e)) {
        if (manual_)
            manual_->now_ = std::max(manual_->now_, e.due);
        if (e.hadOwner && !e.owner)
            continue;
        const auto fn = e.fn;  // the call may cancel itself
        (*fn)();
    }
    arm();
}

void Scheduler::arm()
{
    if (manual_) {
        if (timerId_) {
            killTimer(timerId_);
            timerId_ = 0;
        }
        return;
    }
    double next = -1;
    for (const auto& e : entries_) {
        if (e.hadOwner && !e.owner)
            continue;
        if (next < 0 || e.due < next)
            next = e.due;
    }
    if (next < 0) {
        if (timerId_) {
            killTimer(timerId_);
            timerId_ = 0;
        }
        armedFor_ = -1;
        return;
    }
    if (timerId_ && armedFor_ == next)
        return;
    if (timerId_)
        killTimer(timerId_);
    // Rounded up so that the timer does not fire before the entry is due: 0.4 ms becomes 1 ms. The
    // upper limit keeps the number within int; a timer cut short by it finds nothing due and is
    // set again.
    const int ms = int(std::clamp(std::ceil((next - now()) * 1000.0), 0.0, 2.0e9));
    timerId_ = startTimer(ms, Qt::PreciseTimer);
    armedFor_ = next;
}

void Scheduler::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != timerId_)
        return;
    // Qt timers repeat, so this one is stopped first. With the id cleared, a callback that adds an
    // entry can arm a new timer.
    killTimer(timerId_);
    timerId_ = 0;
    armedFor_ = -1;
    runDue(now());
}
