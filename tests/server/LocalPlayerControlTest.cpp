// The current server's control of the local player: when it starts the
// client (at most once a second), with which quality, when it stops it,
// and the player model's access point to the client.
#include "PlayerTestSupport.h"

#include "HostLookup.h"
#include "NotificationRecorder.h"

namespace {

class FakeClient final : public LocalPlayerAccess {
public:
    bool playing = false;
    bool isConnected = false;
    int disconnects = 0;
    QList<QPair<QString, bool>> starts;
    bool isPlaying() const override { return playing; }
    void disconnect() override
    {
        ++disconnects;
        isConnected = false;
    }
    bool connected() const override { return isConnected; }
    void start(const QString& address, bool lossless) override { starts.append({address, lossless}); }
};

// The model's own answers, with the subnet as the test says.
class SubnetHooks final : public ZVPlayerHooks {
public:
    bool onSubnet = true;
    bool isOnSubnet(const ZVServer&) override { return onSubnet; }
};

class LocalPlayerControlTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ZVPlayer::setHooks(&subnet_);
        ZVPlayer::setLocalAudioProvider([this] { return &client_; });
    }
    void TearDown() override
    {
        ZVPlayer::setLocalAudioProvider({});
        Reachability::overrideNetworkStatus(std::nullopt);
        AppDelegate::shared().removeAppStateForKey(AppStateKey::enablePlayback);
        PlayerTest::TearDown();
    }
    void setting(const char* value)
    {
        AppDelegate::shared().addAppState(QString::fromLatin1(value), AppStateKey::enablePlayback);
        Dict info{{"ZorvoSettingName", QString(AppStateKey::enablePlayback)}, {"ZorvoSettingValue", QString::fromLatin1(value).toInt()}};
        NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoBoolSettingChanged"), nullptr, info);
    }

    // The current server once its first status has come, and what that status scheduled.
    ZVServer* currentWithStatus()
    {
        ZVServer* s = openCurrent();
        s->updateServerCallback(Dict{{"player count", 0}});
        clock_->runPending();
        return s;
    }

    // The times, from now, at which the server status is asked for while the clock runs on in quarter seconds.
    QList<double> statusRequestTimes(double seconds)
    {
        const auto asked = [this] {
            return std::count_if(requests_.comet.begin(), requests_.comet.end(), [](const RecordingRequests::Comet& c) {
                return c.call.fragment.toList().at(0) == Value("serverstatus");
            });
        };
        QList<double> times;
        auto before = asked();
        for (double t = 0.25; t <= seconds; t += 0.25) {
            clock_->advance(0.25);
            for (auto n = asked(); before < n; ++before)
                times << t;
        }
        return times;
    }

    SubnetHooks subnet_;
    FakeClient client_;
};

}  // namespace

TEST_F(LocalPlayerControlTest, TheCurrentServerStartsTheClientOnceASecondAtMost)
{
    ZVServer* s = currentWithStatus();
    ASSERT_EQ(client_.starts.size(), 1);
    EXPECT_EQ(client_.starts[0].first, s->IP());
    EXPECT_TRUE(client_.starts[0].second);
    EXPECT_EQ(ZVPlayer::localAudioController(), &client_);
    EXPECT_EQ(client_.disconnects, 1);  // taken over clean on first use

    // A second status within the second: the check runs again a second later.
    s->_checkAudioStream();
    clock_->runPending();
    EXPECT_EQ(client_.starts.size(), 1);
    client_.isConnected = true;
    clock_->advance(1.0);
    EXPECT_EQ(client_.starts.size(), 1);

    // The client lost its connection while wanted: started again.
    client_.isConnected = false;
    clock_->advance(1.0);
    NotificationCenter::defaultCenter().post(QStringLiteral("PLAYERDISCONNECTED"));
    clock_->runPending();
    EXPECT_EQ(client_.starts.size(), 2);
    // And the server is asked for its status after 1, 3, 5 and 10 s.
    const qsizetype asked = requests_.comet.size() + requests_.jsonrpc.size();
    clock_->advance(10.0);
    EXPECT_GE(requests_.comet.size() + requests_.jsonrpc.size() - asked, 4);
}

TEST_F(LocalPlayerControlTest, AStartAsksForTheServerStatusOneThreeFiveAndTenSecondsLater)
{
    currentWithStatus();
    ASSERT_EQ(client_.starts.size(), 1);
    client_.isConnected = true;  // it registered
    EXPECT_EQ(statusRequestTimes(15.0), (QList<double>{1.0, 3.0, 5.0, 10.0}));
    EXPECT_EQ(client_.starts.size(), 1);
}

TEST_F(LocalPlayerControlTest, TurningPlaybackOffStopsEvenAPlayingClient)
{
    currentWithStatus();
    ASSERT_EQ(client_.starts.size(), 1);
    client_.playing = true;
    const int before = client_.disconnects;
    setting("0");
    EXPECT_EQ(client_.disconnects, before + 1);
    EXPECT_FALSE(ZVServer::wantsLocalPlayer());
    setting("1");
    client_.playing = false;
    clock_->advance(2.0);
    EXPECT_TRUE(ZVServer::wantsLocalPlayer());
    EXPECT_EQ(client_.starts.size(), 2);
}

TEST_F(LocalPlayerControlTest, AServerReachedOnlyOverACellularLinkGetsLossyStreams)
{
    subnet_.onSubnet = false;
    Reachability::overrideNetworkStatus(Reachability::NetworkStatus{true, false});
    ZVServer* s = currentWithStatus();
    ASSERT_EQ(client_.starts.size(), 1);
    EXPECT_FALSE(client_.starts[0].second);
    EXPECT_FALSE(s->useLossless());
}

TEST_F(LocalPlayerControlTest, AClientThatPlaysIsNotRestarted)
{
    ZVServer* s = currentWithStatus();
    client_.playing = true;
    clock_->advance(2.0);
    s->initAudioStream();
    EXPECT_EQ(client_.starts.size(), 1);
}

TEST(LocalPlayerAccessPoint, WithoutABuiltInPlayerNothingStarts)
{
    QStringList logs;
    Log::setSink([&logs](const QString& l) { logs << l; });
    ZVPlayer::setLocalAudioProvider({});
    EXPECT_EQ(ZVPlayer::initLocalAudioWithIPString(QStringLiteral("127.0.0.1"), true), nullptr);
    EXPECT_EQ(ZVPlayer::initLocalAudioWithIPString(QStringLiteral("127.0.0.1"), true), nullptr);
    EXPECT_EQ(ZVPlayer::localAudioController(), nullptr);
    EXPECT_LE(logs.filter(QStringLiteral("No built-in player")).size(), 1);
    Log::setSink({});
}
