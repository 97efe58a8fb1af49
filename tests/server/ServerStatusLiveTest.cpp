// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): its status reaches the server object through the real request
// road, with its version and library figures, and "getstring" answers.
#include "AppDelegate.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(LiveStatus, ServerStatusGivesVersionFiguresAndStrings)
{
    const QString address = qEnvironmentVariable("KALVEX_LIVE_SERVER");
    if (address.isEmpty())
        GTEST_SKIP() << "KALVEX_LIVE_SERVER=host:port names no server";
    Scheduler::useSystemClock();
    AppDelegate app;
    AppDelegate::install(&app);

    ZVServer* server = ZVServer::initWithURLString(address);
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
