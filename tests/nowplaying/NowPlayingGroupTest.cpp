// Now Playing following a sync group of three (Kitchen the master, Living
// Room and Bedroom) with Living Room current: the group's name, volume on
// the group and the position on the master; the "noSyncControl" switch
// that moves both to the player; and a new master taking over the position.
#include "NowPlayingTestSupport.h"

#include "Label.h"
#include "NPUISlider.h"

namespace {

inline const QString kLivingID = QStringLiteral("00:04:20:00:00:02");
inline const QString kBedroomID = QStringLiteral("00:04:20:00:00:03");

class NowPlayingGroup : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player&) override
    {
        double_.players().addPlayer(kLivingID, QStringLiteral("Living Room")).mode = QStringLiteral("play");
        double_.players().addPlayer(kBedroomID, QStringLiteral("Bedroom")).mode = QStringLiteral("play");
        double_.players().sync(kPlayerID, {kLivingID, kBedroomID});
    }
    void SetUp() override
    {
        NowPlayingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return living() && group() && group()->playerCount() == 3 && group()->master() == player_; }));
        const auto subscribed = double_.players().commands(kLivingID, QStringLiteral("status")).size();
        ZVPlayer::setCurrentPlayer(living());
        // The new current player's status subscription, and its answer, are through before a test
        // moves the group: an answer still on its way would regroup the players as they were.
        ASSERT_TRUE(waitFor([&] { return double_.players().commands(kLivingID, QStringLiteral("status")).size() > subscribed; }));
        time(kLivingID, 1);
    }
    ZVPlayer* living() const { return ZVPlayer::findPlayer(kLivingID); }
    ZVPlayer* bedroom() const { return ZVPlayer::findPlayer(kBedroomID); }
    ZVSyncedPlaylist* group() const { return living() ? living()->syncedPlaylist() : nullptr; }
    void noSyncControl(int on)
    {
        NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoBoolSettingChanged"), nullptr,
                                                 Dict{{"ZorvoSettingName", QString(AppStateKey::noSyncControl)}, {"ZorvoSettingValue", on}});
        settle();
    }
    // The server's volume or position of a player, pushed in its status and awaited in the model.
    void volume(const QString& id, int v)
    {
        double_.players().player(id)->volume = v;
        double_.players().pushStatus(id);
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(id)->volume() == float(v); }));
    }
    void time(const QString& id, int t)
    {
        double_.players().player(id)->time = t;
        double_.players().pushStatus(id);
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(id)->time() == t; }));
    }
    QString elapsed() const { return o().elapsed->text(); }
    float slider() const { return o().volumeControl->value(); }
};

}

TEST_F(NowPlayingGroup, SwitchingNoSyncControlMovesVolumeAndPositionFromTheGroupAndItsMasterToThePlayer)
{
    volume(kLivingID, 20);
    volume(kBedroomID, 80);
    // Synced controls: the group's name, the group's volume, the master's position.
    EXPECT_EQ(o().playerName->text(), QStringLiteral("Group (Kitchen, Living Room, Bedroom)"));
    EXPECT_FLOAT_EQ(slider(), group()->volume());
    ASSERT_NE(group()->volume(), living()->volume());
    time(kPlayerID, 100);
    time(kLivingID, 7);
    EXPECT_EQ(elapsed(), QStringLiteral("1:40"));

    noSyncControl(1);
    EXPECT_FALSE(screen_->useSyncedControls());
    EXPECT_EQ(o().playerName->text(), QStringLiteral("Living Room"));
    EXPECT_FLOAT_EQ(slider(), 20);
    EXPECT_EQ(elapsed(), QStringLiteral("0:07"));
    // The group and the master no longer move them; the player does.
    volume(kBedroomID, 10);
    time(kPlayerID, 200);
    EXPECT_FLOAT_EQ(slider(), 20);
    EXPECT_EQ(elapsed(), QStringLiteral("0:07"));
    volume(kLivingID, 30);
    time(kLivingID, 9);
    EXPECT_FLOAT_EQ(slider(), 30);
    EXPECT_EQ(elapsed(), QStringLiteral("0:09"));

    // The same value again changes nothing, not even by a refresh.
    o().playerName->setText(QStringLiteral("as it was"));
    noSyncControl(1);
    EXPECT_EQ(o().playerName->text(), QStringLiteral("as it was"));

    noSyncControl(0);
    EXPECT_EQ(o().playerName->text(), QStringLiteral("Group (Kitchen, Living Room, Bedroom)"));
    EXPECT_EQ(elapsed(), QStringLiteral("3:20"));
    EXPECT_FLOAT_EQ(slider(), group()->volume());
}

TEST_F(NowPlayingGroup, WhenTheGroupsMasterChangesThePositionFollowsTheNewMaster)
{
    const QPointer<ZVSyncedPlaylist> g = group();
    time(kPlayerID, 100);
    ASSERT_EQ(elapsed(), QStringLiteral("1:40"));
    // The master leaves; the others stay together under the next.
    g->unSyncPlayer(player_);
    ASSERT_TRUE(waitFor([&] { return double_.players().player(kPlayerID)->master.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return g && g->master() && g->master() != player_ && g->playerCount() == 2; }));
    ASSERT_EQ(group(), g.data()) << "the same group, with another master";
    ZVPlayer* master = g->master();
    EXPECT_EQ(screen_->mainPlayer(), master);
    time(master->playerID(), 300);
    EXPECT_EQ(elapsed(), QStringLiteral("5:00"));
    time(kPlayerID, 110);
    EXPECT_EQ(elapsed(), QStringLiteral("5:00")) << "the old master no longer moves it";
    // The tick counts on the new master.
    advance(1.0);
    EXPECT_EQ(elapsed(), QStringLiteral("5:01"));
}
