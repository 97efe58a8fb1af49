// What the built-in player installs: the model's access point to the client,
// the audio session that hears the desktop's interruptions, the silent
// keep-alive, and everything given back on its way out.
#include "AudioInterruptions.h"
#include "AudioSession.h"
#include "KeepAliveSound.h"
#include "LocalPlayerSetup.h"
#include "SqueezeController.h"
#include "ZVPlayer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {
class Listener final : public AudioSession::Listener {
public:
    QStringList heard;
    void audioInterruptionBegan() override { heard << QStringLiteral("began"); }
    void audioInterruptionEnded(bool shouldResume) override { heard << QStringLiteral("ended %1").arg(shouldResume); }
};
}

TEST(LocalPlayerSetup, InstallsTheClientSessionAndKeepAliveForItsLife)
{
    AudioSession* standInSession = &AudioSession::shared();
    KeepAliveSound* standInSound = &KeepAliveSound::shared();
    {
        LocalPlayerSetup setup;
        LocalPlayerAccess* client = ZVPlayer::initLocalAudioWithIPString(QStringLiteral("127.0.0.1"), true);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(ZVPlayer::localAudioController(), client);
        EXPECT_FALSE(client->isPlaying());
        EXPECT_TRUE(SqueezeController::sharedSqueezeController().isLossless());
        client->disconnect();

        // The desktop asks for silence and gives it back: an interruption that may resume.
        Listener listener;
        AudioSession::shared().initialize(&listener);
        EXPECT_NE(&AudioSession::shared(), standInSession);
        AudioInterruptions::report(AudioInterruptions::Kind::Began);
        AudioInterruptions::report(AudioInterruptions::Kind::Ended);
        EXPECT_TRUE(QTest::qWaitFor([&] { return listener.heard.size() == 2; }, 2000));
        EXPECT_EQ(listener.heard, QStringList({"began", "ended 1"}));
        AudioSession::shared().initialize(nullptr);

        KeepAliveSound& sound = KeepAliveSound::shared();
        EXPECT_NE(&sound, standInSound);
        EXPECT_TRUE(sound.play());
        EXPECT_TRUE(sound.isPlaying());
        sound.stop();
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_TRUE(sound.play());
    }
    EXPECT_EQ(&AudioSession::shared(), standInSession);
    EXPECT_EQ(&KeepAliveSound::shared(), standInSound);
    ZVServer::resetForTests();
}
