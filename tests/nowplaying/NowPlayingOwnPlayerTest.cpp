// The handheld's own player as the application runs it: the built-in
// SlimProto client registers with the double (which streams it a tone),
// and the Now Playing screen takes the volume keys for it while it plays.
// Its volume, set by the server, becomes the application's volume, and the
// system-volume change that follows is not sent back.
#include "NowPlayingTestSupport.h"

#include "ApplicationVolume.h"
#include "AudioOutput.h"
#include "LocalPlayerSetup.h"
#include "NetworkUtilities.h"
#include "PacedOutput.h"
#include "SlimProtoDouble.h"
#include "SlimProtoPlayerLink.h"
#include "SqueezeController.h"

namespace {

class OwnPlayer : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player&) override
    {
        ownID_ = NetworkUtilities::getMacAddressAsStringForAdaptor();
        app_.setMAC(ownID_);
        AudioOutputs::setFactory([] { return std::make_unique<NullOutput>(PacedOutput::Pace::RealTime); });
        SqueezeController::sharedSqueezeController().setServerPort(double_.slimproto().port());
        link_.setToneTrack(120);
        setup_ = std::make_unique<LocalPlayerSetup>([] { NowPlayingViewController::beginBlockVolumeUpdates(); });
    }
    void SetUp() override
    {
        NowPlayingTest::SetUp();
        if (HasFatalFailure())
            return;
        // The own player starts once the screen is there, as when the user turns playback on.
        app_.addAppState(QStringLiteral("1"), AppStateKey::enablePlayback);
        NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoBoolSettingChanged"), nullptr,
                                                 Dict{{"ZorvoSettingName", QString(AppStateKey::enablePlayback)}, {"ZorvoSettingValue", 1}});
        ASSERT_TRUE(running([&] { return own() && own()->isMyself() && client().connected(); })) << "the own player registers";
    }
    void TearDown() override
    {
        setup_.reset();
        NowPlayingTest::TearDown();
        SqueezeController::sharedSqueezeController().setServerPort(SqueezeController::kSlimProtoPort);
        AudioOutputs::setFactory({});
        ApplicationVolume::set(1.0f);
    }
    ZVPlayer* own() const { return ZVPlayer::findPlayer(ownID_); }
    // Waits while the client's delayed calls run as they fall due.
    bool running(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            advance(0.05);
            return condition();
        }, 15000);
    }
    SqueezeController& client() const { return SqueezeController::sharedSqueezeController(); }
    void play()
    {
        own()->requestCMD(List{QStringLiteral("play")});
        ASSERT_TRUE(running([&] { return client().isPlaying(); })) << "the tone plays";
    }
    // The volumes sent for the own player, in order.
    QList<int> sentVolumes()
    {
        QList<int> out;
        for (const List& w : double_.players().commands(ownID_, "mixer"))
            out << w.at(2).toInt();
        return out;
    }

    QString ownID_;
    SlimProtoPlayerLink link_{double_};
    std::unique_ptr<LocalPlayerSetup> setup_;
};

}

TEST_F(OwnPlayer, WhileItPlaysEveryVolumeKeySetsItToTheSystemVolumeTimesAHundred)
{
    play();
    // The server's statuses after each command are held back: a late one would set the level it reports.
    double_.players().setPushAfterCommands(false);
    SystemVolume& system = SystemVolume::shared();
    system.setLevel(0.3f);
    ASSERT_TRUE(waitFor([&] { return sentVolumes().size() == 1; }));
    EXPECT_EQ(sentVolumes(), QList<int>{30});
    EXPECT_FLOAT_EQ(own()->volume(), 30);
    // The next key is the user's too: none is swallowed.
    system.stepUp();
    ASSERT_TRUE(waitFor([&] { return sentVolumes().size() == 2; }));
    system.stepDown();
    system.stepDown();
    ASSERT_TRUE(waitFor([&] { return sentVolumes().size() == 4; }));
    EXPECT_EQ(sentVolumes(), (QList<int>{30, 36, 30, 24}));
    EXPECT_FLOAT_EQ(ApplicationVolume::get(), 0.2375f);
}

TEST_F(OwnPlayer, AServerVolumeBecomesTheApplicationVolumeAndIsNotSentBack)
{
    play();
    double_.players().player(ownID_)->volume = 35;
    double_.players().pushStatus(ownID_);
    ASSERT_TRUE(waitFor([&] { return own()->volume() == 35; }));
    EXPECT_FLOAT_EQ(ApplicationVolume::get(), 0.35f);
    EXPECT_FLOAT_EQ(SystemVolume::shared().level(), 0.35f) << "the own player's volume is the system volume";
    roundTrip();
    EXPECT_TRUE(sentVolumes().isEmpty());
    // A key then steps from there.
    SystemVolume::shared().stepUp();
    ASSERT_TRUE(waitFor([&] { return !sentVolumes().isEmpty(); }));
    EXPECT_EQ(sentVolumes(), QList<int>{41});
}
