// What a server status does with the players it lists: connected entries are
// handed to the player model, the players gone from the list leave it (the
// handheld's own player after a grace period), and a server that holds the
// player the user had last takes over as current server.
#include "StreamTestSupport.h"

#include "AppDelegate.h"
#include "ServerStatusData.h"
#include "ZVPlayer.h"

namespace {

const QString kOwnMAC = "02:00:00:00:00:99";

Dict listing(std::initializer_list<Dict> players)
{
    List loop;
    for (const Dict& p : players)
        loop.append(p);
    return ServerStatusData::withPlayers(loop);
}

QStringList ids(const QList<ZVPlayer*>& players)
{
    QStringList out;
    for (const ZVPlayer* p : players)
        out.append(p->playerID());
    return out;
}

}  // namespace

class ServerPlayersTest : public StatusLoopbackTest {
protected:
    // The current server, its stream subscribed. A stream that connects
    // reports the machine's own address: the tests' own one is set after it.
    ZVServer* openCurrent()
    {
        open();
        if (!reach(ZVNotificationStream::Subscribed))
            return nullptr;
        app_.setMAC(kOwnMAC);
        return server_;
    }
    // A second server on a double of its own, its stream subscribed; not current.
    ZVServer* openOther()
    {
        if (!other_.start())
            return nullptr;
        ZVServer* s = ZVServer::initWithURLString(other_.address());
        if (!QTest::qWaitFor([&] { return s->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 5000))
            return nullptr;
        app_.setMAC(kOwnMAC);
        return s;
    }
    int statusRequests(const ZVServer* server) const
    {
        int n = 0;
        for (const auto& c : requests_.comet) {
            if (c.server == server && c.call.kind == CometCall::Request &&
                c.call.fragment == Value(List{"serverstatus", 0, 255}))
                ++n;
        }
        return n;
    }

    ServerDouble other_;
};

TEST_F(ServerPlayersTest, ConnectedEntriesBecomeThePlayersOfTheServer)
{
    open();
    deliver(server_, listing({ServerStatusData::player("00:04:20:00:00:01", "Kitchen"),
                              ServerStatusData::player("00:04:20:00:00:02", "Den"),
                              ServerStatusData::player("00:04:20:00:00:03", "Attic", false)}));
    EXPECT_EQ(ids(ZVPlayer::playersForServer(server_)), (QStringList{"00:04:20:00:00:01", "00:04:20:00:00:02"}));
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:01")->name(), "Kitchen");
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:03"), nullptr);
    EXPECT_EQ(server_->numplayers(), 3);

    // Gone from the list: gone from the model.
    deliver(server_, listing({ServerStatusData::player("00:04:20:00:00:02", "Den")}));
    EXPECT_EQ(ids(ZVPlayer::playersForServer(server_)), QStringList{"00:04:20:00:00:02"});
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:01"), nullptr);

    // A status without a player list leaves none.
    Dict none = ServerStatusData::captured();
    none.remove("players_loop");
    deliver(server_, none);
    EXPECT_TRUE(ZVPlayer::playersForServer(server_).isEmpty());
}

TEST_F(ServerPlayersTest, CurrentServerGivesItsOwnPlayerThirtySecondsToComeBack)
{
    ASSERT_NE(openCurrent(), nullptr);
    const Dict kitchen = ServerStatusData::player("00:04:20:00:00:01", "Kitchen");
    deliver(server_, listing({kitchen, ServerStatusData::player(kOwnMAC, "SqueezePlay")}));
    ZVPlayer* own = ZVPlayer::findPlayer(kOwnMAC);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isMyself());

    deliver(server_, listing({kitchen}));  // first missed now
    clock_->advance(29.0);
    deliver(server_, listing({kitchen}));
    EXPECT_NE(ZVPlayer::findPlayer(kOwnMAC), nullptr);
    clock_->advance(1.0);
    deliver(server_, listing({kitchen}));
    EXPECT_EQ(ZVPlayer::findPlayer(kOwnMAC), nullptr);
}

TEST_F(ServerPlayersTest, OwnPlayerListedAgainStartsTheGraceAnew)
{
    ASSERT_NE(openCurrent(), nullptr);
    const Dict kitchen = ServerStatusData::player("00:04:20:00:00:01", "Kitchen");
    const Dict own = ServerStatusData::player(kOwnMAC, "SqueezePlay");
    deliver(server_, listing({kitchen, own}));
    deliver(server_, listing({kitchen}));
    clock_->advance(20.0);
    deliver(server_, listing({kitchen, own}));
    clock_->advance(5.0);
    deliver(server_, listing({kitchen}));  // missed again: 0 s
    clock_->advance(25.0);
    deliver(server_, listing({kitchen}));
    EXPECT_NE(ZVPlayer::findPlayer(kOwnMAC), nullptr);
    clock_->advance(5.0);
    deliver(server_, listing({kitchen}));
    EXPECT_EQ(ZVPlayer::findPlayer(kOwnMAC), nullptr);
}

TEST_F(ServerPlayersTest, AnotherServerListingTheOwnPlayerIsAskedAgainAtMostOnceASecond)
{
    ASSERT_NE(openCurrent(), nullptr);
    ZVServer* other = openOther();
    ASSERT_NE(other, nullptr);
    const Dict status = listing({ServerStatusData::player(kOwnMAC, "SqueezePlay")});
    const int before = statusRequests(other);

    deliver(other, status);
    EXPECT_EQ(ZVPlayer::findPlayer(kOwnMAC), nullptr);  // only the current server makes it
    EXPECT_EQ(statusRequests(other), before + 1);
    // Its answer lists the player again, and again: one request a second, not one per answer.
    deliver(other, status);
    deliver(other, status);
    EXPECT_EQ(statusRequests(other), before + 1);
    clock_->advance(0.9);
    EXPECT_EQ(statusRequests(other), before + 1);
    clock_->advance(0.1);
    EXPECT_EQ(statusRequests(other), before + 2);
    // The current server listing it never asks.
    deliver(server_, status);
    EXPECT_EQ(statusRequests(server_), 0);
}

TEST_F(ServerPlayersTest, ServerHoldingTheRememberedPlayerTakesOverInItsFirstTwoMinutes)
{
    app_.addAppState(QStringLiteral("00:04:20:00:00:07"), "currentPlayer");
    ZVServer* first = open();
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9401");
    ASSERT_EQ(ZVServer::currentServer(), first);
    deliver(other, listing({ServerStatusData::player("00:04:20:00:00:07", "Study")}));
    EXPECT_EQ(ZVServer::currentServer(), other);
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:07")->server(), other);
}

TEST_F(ServerPlayersTest, WithConnectLastServerOnANewServerNeverTakesOver)
{
    app_.addAppState(QStringLiteral("00:04:20:00:00:07"), "currentPlayer");
    app_.addAppState(QStringLiteral("1"), "connectLastServer");
    ZVServer* first = open();
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9402");
    deliver(other, listing({ServerStatusData::player("00:04:20:00:00:07", "Study")}));
    EXPECT_EQ(ZVServer::currentServer(), first);
}

TEST_F(ServerPlayersTest, AfterTwoMinutesAServerNoLongerTakesOver)
{
    app_.addAppState(QStringLiteral("00:04:20:00:00:07"), "currentPlayer");
    ZVServer* first = open();
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9403");
    clock_->advance(120.0);
    EXPECT_TRUE(other->seenBefore());
    deliver(other, listing({ServerStatusData::player("00:04:20:00:00:07", "Study")}));
    EXPECT_EQ(ZVServer::currentServer(), first);
}

TEST_F(ServerPlayersTest, RememberedOwnPlayerIsNotPickedAtTheFirstLook)
{
    app_.addAppState(kOwnMAC, "currentPlayer");
    ASSERT_NE(openCurrent(), nullptr);
    const Dict status = listing({ServerStatusData::player(kOwnMAC, "SqueezePlay"), ServerStatusData::player("00:04:20:00:00:08", "Hall")});
    deliver(server_, status);
    EXPECT_EQ(ZVPlayer::currentPlayer(), nullptr);
    clock_->advance(ZVServer::kSwitchRecheck);
    EXPECT_EQ(ZVPlayer::currentPlayer(), nullptr);
    // Afterwards the current server picks the remembered player it lists.
    deliver(server_, status);
    ASSERT_NE(ZVPlayer::currentPlayer(), nullptr);
    EXPECT_EQ(ZVPlayer::currentPlayer()->playerID(), kOwnMAC);
}

TEST_F(ServerPlayersTest, WithoutARememberedPlayerAServerWithPlayersTakesOverWhenNoneIsCurrent)
{
    ZVServer* first = open();
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9405");
    EXPECT_EQ(ZVServer::currentServer(), first);
    deliver(other, listing({ServerStatusData::player("00:04:20:00:00:09", "Garden")}));
    EXPECT_EQ(ZVServer::currentServer(), other);
}

TEST_F(ServerPlayersTest, CurrentServerPicksTheRememberedPlayerAndChecksAgainLater)
{
    app_.addAppState(QStringLiteral("00:04:20:00:00:02"), "currentPlayer");
    open();
    const Dict status = listing({ServerStatusData::player("00:04:20:00:00:01", "Kitchen"),
                                 ServerStatusData::player("00:04:20:00:00:02", "Den")});
    deliver(server_, status);
    ASSERT_NE(ZVPlayer::currentPlayer(), nullptr);
    EXPECT_EQ(ZVPlayer::currentPlayer()->playerID(), "00:04:20:00:00:02");

    // Later, with the current player on no server of ours, the first one listed is taken.
    ZVPlayer::setCurrentPlayer(nullptr);
    app_.addAppState(QStringLiteral("00:04:20:00:00:77"), "currentPlayer");
    deliver(server_, status);
    EXPECT_EQ(ZVPlayer::currentPlayer()->playerID(), "00:04:20:00:00:01");
    clock_->advance(ZVServer::kSwitchRecheck);  // the re-check finds it in place
    EXPECT_EQ(ZVPlayer::currentPlayer()->playerID(), "00:04:20:00:00:01");
}

TEST_F(ServerPlayersTest, CurrentServerWithoutPlayersLeavesTheCurrentPlayer)
{
    open();
    const Dict status = listing({ServerStatusData::player("00:04:20:00:00:01", "Kitchen")});
    deliver(server_, status);
    deliver(server_, status);
    ZVPlayer* kitchen = ZVPlayer::findPlayer("00:04:20:00:00:01");
    ASSERT_NE(kitchen, nullptr);
    ASSERT_EQ(ZVPlayer::currentPlayer(), kitchen);
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9406");
    ZVServer::setCurrentServer(other);
    clock_->advance(120.0);
    deliver(other, listing({}));  // "player count" 0
    EXPECT_EQ(ZVPlayer::currentPlayer(), kitchen);
}
