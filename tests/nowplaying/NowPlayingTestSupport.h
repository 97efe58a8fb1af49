// Shared set-up of the Now Playing tests: a phone window on the manual
// clock, the server double as the current server with its stream
// subscribed, one playing player made current, and the Now Playing screen
// shown in a navigation stack. Commands go to the wire, so the double
// records them as the server would see them.
#pragma once

#include "UiTestSupport.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "AppStateKeys.h"
#include "Log.h"
#include "NPMainWindow.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "NowPlayingViewController.h"
#include "RemoteControl.h"
#include "ServerDouble.h"
#include "SystemVolume.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

#include <QTest>

inline const QString kPlayerID = QStringLiteral("00:04:20:00:00:01");

inline void PrintTo(const List& l, std::ostream* os) { *os << Value(l).debugText().toStdString(); }

// What the screen asks of the application delegate, written down.
class ScreenDelegateRecorder final : public AppScreenDelegate {
public:
    QStringList calls;
    void rcWakeMe() override { calls << QStringLiteral("wake"); }
    void rcSleepMe() override { calls << QStringLiteral("sleep"); }
    void registerForServerChange() override { calls << QStringLiteral("server change"); }
};

class NowPlayingTest : public ui_test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        Log::setSink([this](const QString& line) { logs_ << line; });
        ZVServer::setRequests(nullptr);
        ASSERT_TRUE(double_.start());
        PlayerDouble::Player& p = double_.players().addPlayer(kPlayerID, QStringLiteral("Kitchen"));
        p.mode = QStringLiteral("play");
        p.time = 30;
        configure(p);
        server_ = ZVServer::initWithURLString(double_.address());
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(waitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(kPlayerID) != nullptr; }));
        player_ = ZVPlayer::findPlayer(kPlayerID);
        ZVPlayer::setCurrentPlayer(player_);
        ASSERT_TRUE(waitFor([&] { return player_->mode() == QLatin1String("play") && !player_->currentTrack().isNull(); }));
        if (showScreen_)
            show();
    }
    void TearDown() override
    {
        nav_.reset();
        delete screen_.data();
        settle();
        ZVServer::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NowPlayingViewController::resetClassStateForTests();
        RemoteControl::shared().resetForTests();
        AppScreenDelegate::install(nullptr);
        SystemVolume::shared().resetForTests();
        Log::setSink({});
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }
    // Before the server lists the player: its playlist and keys.
    virtual void configure(PlayerDouble::Player&) {}

    void show()
    {
        screen_ = NPMainWindow::load();
        nav_ = std::make_unique<NavigationController>(screen_.data());
        window_->setRootViewController(nav_.get());
        settle();
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            settle();
            return condition();
        }, ms);
    }
    // Lets the double's push after a command arrive.
    void roundTrip() { QTest::qWait(60); settle(); }
    // Every status the double pushed so far has reached the model: a marked push goes out after them.
    void pushesIn()
    {
        const int mark = int(doublePlayer().time) + 1000;
        doublePlayer().time = mark;
        double_.players().pushStatus(kPlayerID);
        ASSERT_TRUE(waitFor([&] { return player_->time() == mark; }));
    }
    QList<List> commands(const QString& command) { return double_.players().commands(kPlayerID, command); }
    const NPMainWindowOutlets& o() const { return screen_->outlets(); }
    PlayerDouble::Player& doublePlayer() { return *double_.players().player(kPlayerID); }

    AppDelegate app_;
    ServerDouble double_;
    ZVServer* server_ = nullptr;
    ZVPlayer* player_ = nullptr;
    QPointer<NowPlayingViewController> screen_;
    std::unique_ptr<NavigationController> nav_;
    QStringList logs_;
    bool showScreen_ = true;
    // Installed by the tests that look at what the screen asks of the delegate.
    ScreenDelegateRecorder screenDelegate_;
};
