/*
 * Checks delayed, repeating and next-pass calls by moving a manual clock forward, so that hours of
 * scheduler time cost no waiting. The fixture puts the shared scheduler on that clock before each
 * test and back on the system clock after it. One last test runs outside the fixture and lets the
 * real event loop fire a call.
 */
#include "Scheduler.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &Scheduler::useManualClock(); }
    void TearDown() override { Scheduler::useSystemClock(); }
    ManualClock* clock = nullptr;
    Scheduler& s = Scheduler::instance();
};

TEST_F(SchedulerTest, RunsDueCallsInOrderOnAdvance)
{
    QObject owner;
    QStringList order;
    // Armed out of order on purpose: the calls must run by due time, not by the order they were
    // made in.
    s.after(&owner, QStringLiteral("b"), 2.0, [&] { order << QStringLiteral("b"); });
    s.after(&owner, QStringLiteral("a"), 1.0, [&] { order << QStringLiteral("a"); });
    s.after(&owner, QStringLiteral("c"), 530.0, [&] { order << QStringLiteral("c"); });
    clock->advance(1.5);
    EXPECT_EQ(order, QStringList{QStringLiteral("a")});
    // The clock now stands at 601.5, past both 2.0 and 530.0, so one advance has to run several
    // due calls.
    clock->advance(600);
    EXPECT_EQ(order, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(SchedulerTest, CancelByNameAndOwnerGoneSkipsCall)
{
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    QObject other;
    s.after(owner.get(), QStringLiteral("x"), 1, [&] { ++calls; });
    // Adds 10 instead of 1, so a wrong total tells which of the two calls ran. Both share the name
    // "x", and cancelling must go by owner and name together.
    s.after(&other, QStringLiteral("x"), 1, [&] { calls += 10; });
    s.cancel(&other, QStringLiteral("x"));
    EXPECT_TRUE(s.isPending(owner.get(), QStringLiteral("x")));
    owner.reset();
    clock->advance(2);
    EXPECT_EQ(calls, 0);
}

TEST_F(SchedulerTest, RepeatingTimerAndCallsArmedDuringAdvance)
{
    QObject owner;
    int ticks = 0;
    double firedAt = -1;
    // The second tick, at 2.0, arms a call 0.5 later. It is due at 2.5, inside the same advance,
    // and must see that time as now, not the 5.0 the clock is heading for.
    s.every(&owner, QStringLiteral("tick"), 1.0, [&] {
        if (++ticks == 2)
            s.after(&owner, QStringLiteral("later"), 0.5, [&] { firedAt = s.now(); });
    });
    const double start = s.now();
    clock->advance(5.0);
    EXPECT_EQ(ticks, 5);
    EXPECT_DOUBLE_EQ(firedAt - start, 2.5);
    s.cancel(&owner, QStringLiteral("tick"));
    clock->advance(5.0);
    EXPECT_EQ(ticks, 5);
}

TEST_F(SchedulerTest, NextPassRunsOnRunPendingAndWallTimeMoves)
{
    QObject owner;
    bool ran = false;
    s.nextPass(&owner, [&] { ran = true; });
    EXPECT_FALSE(ran);
    const QDateTime before = s.wallTime();
    // Runs the waiting call without moving the time, so the wall time taken before it still serves
    // as the start of the 60 seconds.
    clock->runPending();
    EXPECT_TRUE(ran);
    clock->advance(60);
    EXPECT_EQ(before.secsTo(s.wallTime()), 60);
}

TEST(SchedulerReal, FiresOnTheRunLoop)
{
    Scheduler::useSystemClock();
    QObject owner;
    bool fired = false;
    Scheduler::instance().after(&owner, QStringLiteral("r"), 0.01, [&] { fired = true; });
    // Each round sleeps at least 1 ms, so 200 rounds leave far more than the 10 ms the call needs,
    // while a call that never fires ends the loop and fails the test.
    for (int i = 0; i < 200 && !fired; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    EXPECT_TRUE(fired);
}
