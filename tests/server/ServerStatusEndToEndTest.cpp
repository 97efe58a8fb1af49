// The server status over the wire: the loopback double answers the stream's
// status subscription, "getstring" and "can" as the captured server did, and
// pushes changed player lists; the server and the player model follow.
#include "StreamTestSupport.h"

#include "AppDelegate.h"
#include "NotificationRecorder.h"
#include "ServerStatusData.h"
#include "ZVPlayer.h"

namespace {

const QString kProbe = "02:00:00:00:00:01";  // the captured server's player

}  // namespace

class ServerStatusEndToEndTest : public StatusLoopbackTest {
protected:
    void SetUp() override
    {
        StatusLoopbackTest::SetUp();
        ZVServer::setRequests(nullptr);  // the real road to the double
    }
    // Socket events and whatever the system queued for its next pass.
    bool until(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            clock_->runPending();
            return condition();
        }, ms);
    }
    int requestsOf(const QString& command) const
    {
        int n = 0;
        for (const Dict& m : double_.cometd().messages("/slim/request")) {
            const List request = m.value("data").toDict().value("request").toList();
            if (!request.isNull() && request.at(1).toList().at(0).toString() == command)
                ++n;
        }
        return n;
    }
};

TEST_F(ServerStatusEndToEndTest, FirstStatusSetsUpTheServerAndHandsItsPlayerOn)
{
    NotificationRecorder connected("ZorvoServersServerStreamConnected");
    NotificationRecorder invalid("ZorvoServersServerInvalidCache");
    open();
    ASSERT_TRUE(until([&] { return server_->hasSubscription(); }));
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(server_->version(), "8.3.0");
    EXPECT_TRUE(server_->canContextMenu());
    EXPECT_EQ(server_->numplayers(), 1);
    EXPECT_EQ(server_->ignoredarticles().size(), 7);
    EXPECT_EQ(server_->browseagelimit(), 100);

    ZVPlayer* probe = ZVPlayer::findPlayer(kProbe);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->server(), server_);
    EXPECT_EQ(probe->name(), "ProbePlayer");

    // Nothing stored from an earlier run: every cache is to be loaded; the figures are kept for the next one.
    EXPECT_EQ(server_->cacheInfo(), ZVServer::kAllCaches);
    EXPECT_EQ(invalid.count(), 1);
    const Dict stored = app_.getAppStateForKey("serverinfo").toDict();
    EXPECT_EQ(stored.value("lastscan"), Value(1797587124));
    EXPECT_EQ(stored.value("info total songs"), Value(23));
    EXPECT_EQ(stored.value("server_URL").toString(), server_->urlIdentity());

    // The answers of the two fetches come back on the stream.
    ASSERT_TRUE(until([&] { return server_->canGlobalsearch() && app_.globalDict().contains("PLUGIN_PODCAST"); }));
    EXPECT_EQ(app_.globalDictString("PLUGIN_PODCAST", "-"), "Podcasts");
    EXPECT_EQ(app_.globalDictString("PLUGIN_ALBUMREVIEW", "Album Review"), "Album Review");
    EXPECT_EQ(requestsOf("getstring"), 1);
    EXPECT_EQ(requestsOf("can"), 1);
}

TEST_F(ServerStatusEndToEndTest, PushedListsKeepThePlayersCurrent)
{
    NotificationRecorder checked("ZorvoPlayersCheckNumber");
    open();
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer(kProbe) != nullptr && requestsOf("getstring") == 1; }));
    const int before = checked.count();

    // As the captured server pushed it once the player had gone.
    double_.cometd().setReply("serverstatus", ServerStatusData::withPlayers(List{ServerStatusData::player(kProbe, "ProbePlayer", false)}));
    ASSERT_TRUE(double_.cometd().pushSubscription("serverstatus"));
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer(kProbe) == nullptr; }));
    EXPECT_EQ(checked.count(), before + 1);

    double_.cometd().setReply("serverstatus", ServerStatusData::withPlayers(List{ServerStatusData::player(kProbe, "ProbePlayer"),
                                                                                ServerStatusData::player("00:04:20:00:00:05", "Kitchen")}));
    ASSERT_TRUE(double_.cometd().pushSubscription("serverstatus"));
    ASSERT_TRUE(until([&] { return ZVPlayer::playersForServer(server_).size() == 2; }));
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:05")->name(), "Kitchen");
    EXPECT_EQ(server_->numplayers(), 2);
    // Only the first status of a connection fetches: a request sent after
    // these statuses arrives after any fetch they might have sent.
    server_->requestStatusUpdate();
    ASSERT_TRUE(until([&] { return requestsOf("serverstatus") == 1; }));
    EXPECT_EQ(requestsOf("getstring"), 1);
    EXPECT_EQ(requestsOf("can"), 1);
}

TEST_F(ServerStatusEndToEndTest, EveryNewConnectionCountsAsConnectedOnce)
{
    NotificationRecorder connected("ZorvoServersServerStreamConnected");
    open();
    ASSERT_TRUE(until([&] { return server_->hasSubscription(); }));
    ASSERT_TRUE(double_.cometd().pushSubscription("serverstatus"));
    ASSERT_TRUE(until([&] { return requestsOf("can") == 1 && server_->canGlobalsearch(); }));
    EXPECT_EQ(connected.count(), 1);

    stream()->createStream(false);
    ASSERT_TRUE(until([&] { return server_->hasSubscription() && double_.cometd().streamsOpened() == 2; }));
    ASSERT_TRUE(until([&] { return requestsOf("getstring") == 2 && requestsOf("can") == 2; }));
    EXPECT_EQ(connected.count(), 2);
}

TEST_F(ServerStatusEndToEndTest, RefreshAsksForTheStatusAndHandlesTheAnswer)
{
    open();
    ASSERT_TRUE(until([&] { return server_->hasSubscription(); }));
    double_.cometd().setReply("serverstatus", ServerStatusData::withPlayers(List{ServerStatusData::player("00:04:20:00:00:06", "Den")}));
    server_->requestStatusUpdate();
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer("00:04:20:00:00:06") != nullptr; }));
    EXPECT_EQ(requestsOf("serverstatus"), 1);
    EXPECT_EQ(ZVPlayer::findPlayer(kProbe), nullptr);
}

TEST_F(ServerStatusEndToEndTest, ServerPushingTheRememberedPlayerTakesOver)
{
    app_.addAppState(QStringLiteral("00:04:20:00:00:07"), "currentPlayer");
    ServerDouble other;
    ASSERT_TRUE(other.start());
    other.cometd().setReply("serverstatus", ServerStatusData::withPlayers(List{ServerStatusData::player("00:04:20:00:00:07", "Study")}));
    ZVServer* first = open();
    ASSERT_TRUE(until([&] { return first->hasSubscription(); }));
    ZVServer* second = ZVServer::initWithURLString(other.address());
    ASSERT_TRUE(until([&] { return ZVServer::currentServer() == second; }));
    // Its stream reopens as the current server's and goes on with its status.
    ASSERT_TRUE(until([&] { return second->hasSubscription() && other.cometd().streamsOpened() == 2; }));
    ASSERT_TRUE(until([&] { return ZVPlayer::currentPlayer() && ZVPlayer::currentPlayer()->playerID() == "00:04:20:00:00:07"; }));
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:07")->server(), second);
}
