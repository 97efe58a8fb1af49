// Players of a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): they appear with their names, the current player's status
// arrives and is observable, and a volume command comes back in its status.
#include "LiveServerTest.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <QTest>

#include <cmath>

namespace {

class PlayerLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped())
            return;
        server_ = openCurrentServer();
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ZVPlayer::playersForServer(server_).isEmpty(); }, 30000))
            << "the server lists no connected player";
    }
    void TearDown() override { ZVServer::resetForTests(); }

    // The first player of the server, made current, once its status has come.
    ZVPlayer* currentWithStatus()
    {
        ZVPlayer* p = ZVPlayer::playersForServer(server_).first();
        ZVPlayer::setCurrentPlayer(p);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->mode().isEmpty(); }, 30000)) << "no status for " << p->playerID().toStdString();
        return p;
    }

    ZVServer* server_ = nullptr;
};

TEST_F(PlayerLive, ServerPlayersAppearWithTheirNames)
{
    for (const ZVPlayer* p : ZVPlayer::playersForServer(server_)) {
        EXPECT_FALSE(p->playerID().isEmpty());
        EXPECT_FALSE(p->name().isEmpty()) << p->playerID().toStdString();
    }
}

TEST_F(PlayerLive, CurrentPlayerStatusIsObservable)
{
    ZVPlayer* p = currentWithStatus();
    const QStringList modes{"play", "pause", "stop"};
    EXPECT_TRUE(modes.contains(p->mode())) << p->mode().toStdString();
    EXPECT_GE(p->volume(), 0);
    EXPECT_LE(p->volume(), 100);
    EXPECT_FALSE(p->valueForKey("mode").isNull());
    EXPECT_FALSE(p->valueForKey("volume").isNull());
}

TEST_F(PlayerLive, VolumeCommandRoundTrips)
{
    ZVPlayer* p = currentWithStatus();
    if (p->volumeFeatureLevel() != VolumeLevel::Absolute)
        GTEST_SKIP() << "the player takes no absolute volume";
    const float before = p->volume();
    const float target = before >= 50 ? before - 3 : before + 3;
    QObject observer;
    bool announced = false;
    p->addObserver(&observer, "volume", [&](const PropertyChange&) { announced = true; });
    p->doVolume(target);
    EXPECT_TRUE(announced);
    // Another status pushed by the server carries the new volume.
    p->setVolume(-1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::lround(p->volume()) == std::lround(target); }, 30000));
    p->doVolume(before);
}

}  // namespace
