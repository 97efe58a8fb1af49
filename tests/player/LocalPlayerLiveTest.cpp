// The application's own player against a real server named by
// KALVEX_LIVE_SERVER=host:port (skipped otherwise; KALVEX_LIVE_SLIMPROTO
// names a SlimProto port other than 3483): it registers and is listed with
// its MAC, a track the server plays reaches the output, "pause" holds it
// and "stop" ends it. Written for any library: the track is the first the
// server lists.
#include "../server/LiveServerTest.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "AudioOutput.h"
#include "AudioStreamer.h"
#include "LocalPlayerSetup.h"
#include "PacedOutput.h"
#include "SqueezeController.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

class LocalPlayerLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped())
            return;
        capture_ = dir_.filePath(QStringLiteral("live.pcm"));
        const QString path = capture_;
        // At the pace of a sound card, so that pausing shows.
        AudioOutputs::setFactory([path] { return std::make_unique<CaptureOutput>(path, PacedOutput::Pace::RealTime); });
        const QString slimproto = qEnvironmentVariable("KALVEX_LIVE_SLIMPROTO");
        if (!slimproto.isEmpty())
            SqueezeController::sharedSqueezeController().setServerPort(quint16(slimproto.section(u':', -1).toUInt()));
        AppDelegate::shared().addAppState(QStringLiteral("1"), AppStateKey::enablePlayback);
        setup_ = std::make_unique<LocalPlayerSetup>();
        server_ = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000));
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        ZVServer::resetForTests();
        setup_.reset();
        SqueezeController::sharedSqueezeController().setServerPort(SqueezeController::kSlimProtoPort);
        AudioOutputs::setFactory({});
    }
    qint64 captured() const { return QFileInfo(capture_).size(); }
    // The own player as the server lists it.
    ZVPlayer* own() const { return ZVPlayer::findPlayer(AppDelegate::shared().MAC()); }
    // The id of the first track the server lists.
    QString firstTrack()
    {
        QString id;
        bool answered = false;
        QObject context;
        server_->requestCMD(List{QStringLiteral("titles"), 0, 1}, nullptr, &context,
                            [&](const Value& result, ZVPlayer*) {
                                const List loop = result.toDict().value(QStringLiteral("titles_loop")).toList();
                                if (!loop.isEmpty())
                                    id = loop.at(0).toDict().value(QStringLiteral("id")).toString();
                                answered = true;
                            },
                            [&](const QString&, QObject*) { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 30000));
        return id;
    }
    SqueezeController& client() const { return SqueezeController::sharedSqueezeController(); }

    QTemporaryDir dir_;
    QString capture_;
    std::unique_ptr<LocalPlayerSetup> setup_;
    ZVServer* server_ = nullptr;
};

}  // namespace

TEST_F(LocalPlayerLive, RegistersPlaysPausesAndStops)
{
    // Registered: the server lists this machine's player under its MAC.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client().connected() && own(); }, 30000)) << "not listed by the server";
    EXPECT_EQ(own()->playerID(), AppDelegate::shared().MAC());

    const QString track = firstTrack();
    ASSERT_FALSE(track.isEmpty()) << "the server lists no track";
    own()->requestCMD(List{QStringLiteral("playlistcontrol"), QStringLiteral("cmd:load"), QStringLiteral("track_id:") + track});
    // Playing: the streamer reports it (the server hears STMs) and the output grows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client().isPlaying(); }, 30000)) << "the track did not start";
    const qint64 first = captured();
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured() > first; }, 10000)) << "no audio reached the output";

    own()->requestCMD(List{QStringLiteral("pause"), 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client().streamer() && client().streamer()->isPaused(); }, 10000));
    QTest::qWait(300);  // what the output held before the pause
    const qint64 paused = captured();
    QTest::qWait(1000);
    EXPECT_EQ(captured(), paused) << "the output grew while paused";

    own()->requestCMD(List{QStringLiteral("stop")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client().streamer() && client().streamer()->isIdle(); }, 10000));
    const qint64 stopped = captured();
    QTest::qWait(500);
    EXPECT_EQ(captured(), stopped);
}
