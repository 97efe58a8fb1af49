// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): a stream reopened again and again, as the heartbeat reopens a
// silent one, comes back subscribed each time with just the notifiers one
// fresh connection has, the players' included.
#include "LiveServerTest.h"

#include "AppDelegate.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVRequestHeap.h"
#include "ZVServer.h"

#include <QTest>

namespace {

using ReconnectLive = LiveServerTest;

constexpr int kReopenings = 3;
constexpr int kWaitMs = 30000;

// Subscribed, no reply awaited and no request pending.
bool quiet(ZVServer* server)
{
    const ZVNotificationStream* stream = server->notificationStream();
    return stream->sState() == ZVNotificationStream::Subscribed && stream->awaitedReplies() == 0 && ZVRequestHeap::size() == 0;
}

}  // namespace

TEST_F(ReconnectLive, ReopenedStreamKeepsTheNotifiersOfOneConnection)
{
    AppDelegate app;
    AppDelegate::install(&app);

    ZVServer* server = ZVServer::initWithURLString(address_);
    ASSERT_EQ(ZVServer::currentServer(), server);
    ZVNotificationStream* stream = server->notificationStream();
    // The server's status has come, so its players are known and subscribed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(server) && !server->version().isEmpty(); }, kWaitMs))
        << "stream state " << stream->sState();
    const int fresh = stream->notifierCount();
    const qsizetype players = ZVPlayer::playersForServer(server).size();

    for (int i = 0; i < kReopenings; ++i) {
        stream->createStream(false);
        ASSERT_NE(stream->sState(), ZVNotificationStream::Subscribed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quiet(server) && stream->notifierCount() == fresh; }, kWaitMs))
            << "reopening " << i << ": state " << stream->sState() << ", " << stream->notifierCount() << " notifiers, "
            << fresh << " after the first connection";
        EXPECT_EQ(ZVPlayer::playersForServer(server).size(), players);
    }

    ZVPlayer::resetForTests();
    ZVServer::resetForTests();
    AppDelegate::install(nullptr);
}
