// Scheduler: every delayed call, retry and repeating timer of the system,
// keyed by owner and name, on a clock that tests can drive by hand.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Time source: monotonic seconds for delays, wall time for timestamps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;          // monotonic seconds
    virtual QDateTime wallTime() const = 0;  // local date and time
    double secondsSince1970() const { return double(wallTime().toMSecsSinceEpoch()) / 1000.0; }
};

class SystemClock final : public Clock {
public:
    SystemClock();
    double now() const override;
    QDateTime wallTime() const override;

private:
    qint64 startNs_;
};

class Scheduler;

// A clock that moves only when told to; advance() runs what falls due, in order.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Scheduler& scheduler);
    double now() const override { return now_; }
    QDateTime wallTime() const override;

    void advance(double seconds);
    void runPending() { advance(0); }  // what is due now, including next-pass calls
    void setWallTime(const QDateTime& t);

private:
    friend class Scheduler;
    Scheduler& scheduler_;
    double now_ = 1000.0;
    QDateTime wallBase_;
    double wallBaseAt_ = 1000.0;
};

class Scheduler final : public QObject {
    Q_OBJECT
public:
    using Fn = std::function<void()>;

    static Scheduler& instance();
    // Tests: switch the shared scheduler to a manual clock (dropping pending calls).
    static ManualClock& useManualClock();
    static void useSystemClock();

    const Clock& clock() const { return *clock_; }
    double now() const { return clock_->now(); }
    QDateTime wallTime() const { return clock_->wallTime(); }

    // One-shot call after the delay. Does not replace a pending call of the
    // same name: cancel first where only one may be pending.
    void after(QObject* owner, const QString& name, double seconds, Fn fn);
    // The next pass of the run loop.
    void nextPass(QObject* owner, Fn fn);
    // Repeats every interval until cancelled by name or the owner goes away.
    void every(QObject* owner, const QString& name, double seconds, Fn fn);

    void cancel(QObject* owner, const QString& name);
    void cancelAll(QObject* owner);
    bool isPending(QObject* owner, const QString& name) const;
    // Any call of the owner's, whatever its name.
    bool hasPending(QObject* owner) const;
    int pendingCount() const;
    // "owner class: name" of every pending call, for diagnostics.
    QStringList pendingNames() const;

Q_SIGNALS:
    // The clock is being switched (tests only) and its pending calls are about to be dropped
    // with it: what waits for a call of its own (to free itself, say) must not wait any more.
    void aboutToDropPending();

private:
    struct Entry {
        double due;
        quint64 seq;
        QPointer<QObject> owner;
        bool hadOwner;
        QString name;
        double interval;  // 0: one-shot
        std::shared_ptr<Fn> fn;
    };

    explicit Scheduler(QObject* parent = nullptr);
    void add(QObject* owner, const QString& name, double seconds, double interval, Fn fn);
    void arm();
    void runDue(double until);
    bool popDue(double until, Entry& out);
    void timerEvent(QTimerEvent* e) override;

    friend class ManualClock;
    std::unique_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    std::vector<Entry> entries_;
    quint64 seq_ = 0;
    int timerId_ = 0;
    double armedFor_ = -1;
};
