// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): its status reaches the server object through the real request
// road, with its version and library figures, and "getstring" answers.
#include "LiveServerTest.h"

#include "AppDelegate.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <QTest>

namespace {
using LiveStatus = LiveServerTest;
}

TEST_F(LiveStatus, ServerStatusGivesVersionFiguresAndStrings)
{
    AppDelegate app;
    AppDelegate::install(&app);

    ZVServer* server = ZVServer::initWithURLString(address_);
    ASSERT_EQ(ZVServer::currentServer(), server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->hasSubscription(); }, 30000))
        << "stream state " << server->notificationStream()->sState();
    EXPECT_FALSE(server->version().isEmpty());
    EXPECT_NE(server->capabilities().canContextMenu, 1);
    const Dict figures = server->serverinfo();
    EXPECT_TRUE(figures.value("info total songs").isNumber());
    EXPECT_TRUE(figures.value("lastscan").isNumber());
    EXPECT_EQ(ZVPlayer::playersForServer(server).size() <= qsizetype(server->numplayers()), true);

    // The server's own text for a token every server knows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.globalDictString("PLAYLIST_INFO", QString()).isEmpty(); }, 30000));

    ZVPlayer::resetForTests();
    ZVServer::resetForTests();
    AppDelegate::install(nullptr);
}
