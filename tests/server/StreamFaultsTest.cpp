// The stream under faults, against the double: a server that stops and comes
// back (refused connects back off), one that accepts and closes at once, one
// that goes silent after the connect header or once subscribed (the heartbeat
// reopens it), one that answers the handshake slowly; and many reconnects
// leave behind no more than one fresh connection has.
#include "StreamTestSupport.h"

#include "ReconnectBackoff.h"
#include "ReconnectSoak.h"



// --- The waits themselves ----------------------------------------------------------------

TEST(ReconnectBackoff, AdviceFirstThenDoublingWithJitterUpToTheCeiling)
{
    struct Case {
        double advised;
        double random;
        QList<double> waits;  // after 0, 1, 2, ... failures in a row
    };
    const Case cases[] = {
        {0.001, 0.0, {0.001, 0.001, 1, 2, 4, 8, 16, 30, 30, 30}},
        {0.001, 0.999999, {0.001, 0.001, 0.75, 1.5, 3, 6, 12, 22.5, 22.5}},
        {5.0, 0.0, {5, 5, 5, 10, 20, 30, 30}},
        {60.0, 0.5, {60, 60, 60, 60}},  // never sooner than the server asks
    };
    for (const Case& c : cases) {
        ReconnectBackoff::setRandomSource([&] { return c.random; });
        ReconnectBackoff backoff;
        for (int failures = 0; failures < c.waits.size(); ++failures) {
            EXPECT_NEAR(backoff.delay(c.advised), c.waits[failures], 1e-4)
                << "advised " << c.advised << ", random " << c.random << ", failures " << failures;
            backoff.attemptFailed();
        }
        backoff.reset();
        EXPECT_EQ(backoff.delay(c.advised), c.advised);
    }
    // A very long outage stays at the ceiling.
    ReconnectBackoff::setRandomSource([] { return 0.0; });
    ReconnectBackoff backoff;
    for (int i = 0; i < 5000; ++i)
        backoff.attemptFailed();
    EXPECT_EQ(backoff.delay(0.001), ReconnectBackoff::kCeiling);
    ReconnectBackoff::setRandomSource({});
}

// --- Over the wire -------------------------------------------------------------------------

class StreamFaultsTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        ReconnectBackoff::setRandomSource([] { return 0.0; });
    }
    void TearDown() override
    {
        ReconnectBackoff::setRandomSource({});
        LoopbackTest::TearDown();
    }
    void connectAndSubscribe()
    {
        open();
        ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
        QObject::connect(stream(), &ZVNotificationStream::stateChanged, &watching_, [this](int s) {
            if (s == ZVNotificationStream::Opened)
                ++openings_;
        });
    }
    // Runs the manual clock in small steps; every opening it makes is let
    // fail or succeed on the socket before the clock moves on.
    void runFor(double seconds, double step = 0.25)
    {
        const auto settled = [&] {
            const int s = stream()->sState();
            return s == ZVNotificationStream::WaitingToReconnect || s == ZVNotificationStream::Subscribed ||
                   s == ZVNotificationStream::Closed;
        };
        for (double t = 0; t < seconds; t += step) {
            clock_->advance(step);
            ASSERT_TRUE(waitFor(settled));
        }
    }
    int refusedLines() const { return int(logs_.filter("refused", Qt::CaseInsensitive).size()); }

    QObject watching_;
    int openings_ = 0;
};

TEST_F(StreamFaultsTest, StoppedServerIsTriedOncePerBackOffStepAndReachedWithinOneStepWhenBack)
{
    connectAndSubscribe();
    double_.http().refuseConnections();
    double_.http().dropConnections();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    const int refusedBefore = refusedLines();

    // The advice (1 ms) twice, then 1, 2, 4, 8, 16 and 30 s.
    runFor(60);
    EXPECT_EQ(openings_, 7);
    EXPECT_EQ(refusedLines() - refusedBefore, openings_);
    EXPECT_EQ(stream()->backoff().failures(), 7);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::WaitingToReconnect);

    // Back: the next step reaches it, and the back-off starts over.
    ASSERT_TRUE(double_.http().acceptConnections());
    const int before = openings_;
    runFor(ReconnectBackoff::kCeiling);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(openings_, before + 1);
    EXPECT_EQ(stream()->backoff().failures(), 0);
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamFaultsTest, ServerThatClosesEveryConnectionAtOnceIsBackedOffToo)
{
    connectAndSubscribe();
    double_.http().setCloseOnAccept(true);
    double_.http().dropConnections();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    runFor(60);
    EXPECT_EQ(double_.http().closedOnAccept(), 7);
    EXPECT_EQ(double_.cometd().handshakes(), 1);

    double_.http().setCloseOnAccept(false);
    runFor(ReconnectBackoff::kCeiling);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamFaultsTest, ServerDownWhileRefusingForAWhileIsReachedOnceItListensAgain)
{
    connectAndSubscribe();
    double_.http().refuseConnectionsFor(10);
    double_.http().dropConnections();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    runFor(20);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_FALSE(double_.http().isRefusing());
    // 1 ms, 1 ms, 1 s, 2 s, 4 s refused; 8 s later (t = 15) it is there.
    EXPECT_EQ(openings_, 6);
}

TEST_F(StreamFaultsTest, StreamSilentOnceSubscribedIsReopenedByTheHeartbeat)
{
    connectAndSubscribe();
    ASSERT_TRUE(double_.cometd().stallStream());
    clock_->advance(ZVNotificationStream::kHeartbeatInterval);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
    clock_->advance(ZVNotificationStream::kHeartbeatInterval);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
    EXPECT_TRUE(logged("Stream silent since the last heartbeat, reopening"));
}

TEST_F(StreamFaultsTest, StreamStalledAfterTheConnectHeaderIsReopenedByTheHeartbeat)
{
    double_.cometd().setStallStreams(true);
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::HandshakeAccepted));
    ASSERT_TRUE(waitFor([&] { return double_.cometd().streamsOpened() == 1; }));
    double_.cometd().setStallStreams(false);
    clock_->advance(2 * ZVNotificationStream::kHeartbeatInterval);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamFaultsTest, LiveStreamPushingEveryMinuteIsNeverReopened)
{
    connectAndSubscribe();
    ServerDouble& d = double_;
    for (int minute = 0; minute < 12; ++minute) {
        const quint64 read = stream()->bytesRead();
        ASSERT_TRUE(d.cometd().push("/" + d.cometd().clientId() + "/slim/serverstatus", Dict{{"player count", 0}}));
        ASSERT_TRUE(waitFor([&] { return stream()->bytesRead() > read; }));
        clock_->advance(60);
    }
    EXPECT_EQ(d.cometd().handshakes(), 1);
    EXPECT_EQ(logs_.filter("heartbeat: ").size(), 6);
    EXPECT_TRUE(Scheduler::instance().isPending(stream(), "heartbeat"));
}

TEST_F(StreamFaultsTest, DisconnectStopsTheHeartbeatAndTheBackOff)
{
    connectAndSubscribe();
    EXPECT_TRUE(Scheduler::instance().isPending(stream(), "heartbeat"));
    stream()->disconnect(false);
    EXPECT_FALSE(Scheduler::instance().isPending(stream(), "heartbeat"));
    clock_->advance(10 * ZVNotificationStream::kHeartbeatInterval);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Closed);
    EXPECT_EQ(double_.cometd().handshakes(), 1);
}

TEST_F(StreamFaultsTest, SlowHandshakeIsWaitedForAndNotCutShort)
{
    double_.cometd().setHandshakeDelay(8.0);
    open();
    ASSERT_TRUE(waitFor([&] { return double_.cometd().handshakes() == 1; }));
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::HandshakeWritten);
    clock_->advance(7.9);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::HandshakeWritten);
    clock_->advance(0.2);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 1);
}

// --- Soak: what is left after many reconnects ---------------------------------------------

class ReconnectSoakTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        ZVServer::setRequests(nullptr);  // the real road: notifiers and requests are made for real
    }
};

// Every kind of fault in turn, 25 times each; the notifiers of earlier
// connections, their requests and their timers do not stay behind (the
// benchmark runs 1,000 cycles and reports the memory).
TEST_F(ReconnectSoakTest, CyclesOfEveryFaultLeaveWhatOneFreshConnectionHas)
{
    ReconnectSoak soak(double_, *clock_);
    ASSERT_TRUE(soak.start()) << soak.failure().toStdString();
    const ReconnectSoak::Residue fresh = soak.residue();
    EXPECT_GE(fresh.notifiers, 5);  // serverstatus, and each player's status and volume
    for (int cycle = 0; cycle < 25 * ReconnectSoak::FaultCount; ++cycle) {
        ASSERT_TRUE(soak.runCycle(cycle)) << "cycle " << cycle << ": " << soak.failure().toStdString();
        ASSERT_EQ(soak.residue(), fresh) << "cycle " << cycle << ": " << soak.residue().text().toStdString() << " instead of "
                                         << fresh.text().toStdString();
    }
    EXPECT_GE(double_.cometd().handshakes(), 25 * ReconnectSoak::FaultCount);
}
