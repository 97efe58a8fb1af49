// The application as it runs: the delegate with its window, the real Now
// Playing screen and the real sleep-state machine, against two servers on
// the double: texts the server sends later reach the players page, and only
// a window out of sight lets the servers go.
#include "Animation.h"
#include "AppSleepMachine.h"
#include "LifeCycle.h"
#include "Log.h"
#include "NPUIMultiPlayer.h"
#include "NavigationController.h"
#include "NowPlayingScreens.h"
#include "NowPlayingViewController.h"
#include "Paths.h"
#include "PropertyList.h"
#include "RemoteControl.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerDouble.h"
#include "BVTableView.h"
#include "TableViewCell.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSleepStateMachine.h"
#include "ZVSyncedPlaylist.h"
#include "ZorvoAppAppDelegate.h"

#include "../nowplaying/PlayersPageRows.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// gtest finds PrintTo by argument-dependent lookup, which for QString means the global namespace.
// Inside the anonymous namespace below it would not be found, and failed comparisons would fall
// back on gtest's generic printing.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }
const QString kKitchen = QStringLiteral("00:04:20:00:00:01");

class ApplicationTest : public ::testing::Test {
protected:
    // Every ASSERT here returns from SetUp early. gtest then skips the test body but still runs
    // TearDown, which must therefore cope with a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // The root moves to the temporary directory before any document path is asked for, so the
        // state file written below lands there.
        Paths::setRoot(home_.path());
        clock_ = &Scheduler::useManualClock();
        Animation::setInstant(true);
        Log::setSink([this](const QString& line) { logs_ << line; });
        LifeCycle::shared().reset();
        ASSERT_TRUE(current_.start());
        ASSERT_TRUE(other_.start());
        current_.players().addPlayer(kKitchen, S("Kitchen")).mode = S("play");
        NowPlayingScreens::registerAll();
        machine_ = std::make_unique<ZVSleepStateMachine>(ZVSleepStateMachine::Hooks{});
        AppSleepMachine::install(machine_.get());

        // The player used last time: the application makes its server current.
        QDir().mkpath(Paths::documents());
        // The file has to be in place before the delegate launches, since the wait at the end
        // expects the Kitchen player and its server to be current without any test choosing them.
        ASSERT_TRUE(Paths::writeFileAtomically(Paths::documentPath(S("ZVCacheApp")),
                                               PropertyList::writeBinary(Dict{{"currentPlayer", kKitchen}})));

        delegate_ = std::make_unique<ZorvoAppAppDelegate>(QStringList{current_.address(), other_.address()});
        ASSERT_TRUE(delegate_->didFinishLaunching());
        delegate_->waitForStartupThreads();
        clock_->runPending();
        LifeCycle::shared().watchWindow(delegate_->window()->windowHandle());
        currentServer_ = ZVServer::findServer(current_.address());
        otherServer_ = ZVServer::findServer(other_.address());
        ASSERT_TRUE(currentServer_ && otherServer_);
        // Launching only starts the connections. The tests begin once both streams are subscribed
        // and the current player has a track and a synced playlist, so later waits measure changes
        // and not the rest of the startup.
        ASSERT_TRUE(waitFor([&] {
            const ZVPlayer* kitchen = ZVPlayer::currentPlayer();
            return subscribed(currentServer_) && subscribed(otherServer_) && ZVServer::currentServer() == currentServer_ && kitchen &&
                   kitchen->playerID() == kKitchen && !kitchen->currentTrack().isNull() && kitchen->syncedPlaylist();
        }));
    }
    // The order matters: screens and delegate go while the sleep machine is still installed, the
    // machine is uninstalled before it is destroyed, and the process-wide switches are put back
    // last for the next test.
    void TearDown() override
    {
        LifeCycle::shared().watchWindow(nullptr);
        // The delegate is null if SetUp stopped early. The window must let go of the navigation
        // controller before nav_ destroys it.
        if (delegate_ && delegate_->window())
            delegate_->window()->setRootViewController(nullptr);
        nav_.reset();
        delegate_.reset();
        AppSleepMachine::install(nullptr);
        machine_.reset();
        ScreenClasses::unregisterScreen(S("NowPlayingViewController"));
        ZVServer::resetForTests();
        // The event type has to be named: a plain sendPostedEvents() at this loop level leaves
        // objects handed to deleteLater() alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NowPlayingViewController::resetClassStateForTests();
        RemoteControl::shared().resetForTests();
        LifeCycle::shared().reset();
        // The sink captured this fixture, so it must be gone before the fixture is.
        Log::setSink({});
        Animation::setInstant(false);
        Scheduler::useSystemClock();
    }

    static bool subscribed(const ZVServer* server) { return server->notificationStream()->sState() == ZVNotificationStream::Subscribed; }
    // Not the opposite of subscribed(): a stream may be in neither state, so a test for a released
    // server asks for Closed itself.
    static bool closed(const ZVServer* server) { return server->notificationStream()->sState() == ZVNotificationStream::Closed; }
    // Real traffic and the run loop, with the clock's due calls, until the condition holds.
    bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        // The limit is in real milliseconds, while advance(0) leaves the manual time where it is.
        // A call scheduled even slightly ahead does not come due here; the test has to advance the
        // clock itself.
        return QTest::qWaitFor([&] {
            clock_->advance(0);
            QCoreApplication::sendPostedEvents();
            return condition();
        }, ms);
    }
    // What the next pass of the run loop does, then layout.
    void settle()
    {
        // Layout comes last so that it takes in whatever the clock's calls and the events have
        // changed.
        clock_->advance(0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        window()->layoutIfNeeded();
    }
    Window* window() const { return delegate_->window(); }
    // The Now Playing screen, turned to its players page.
    NowPlayingViewController* showPlayersPage()
    {
        auto* screen = qobject_cast<NowPlayingViewController*>(delegate_->getNowPlaying());
        if (!screen)
            return nullptr;
        // The fixture owns the controller and the window only shows it, which is why TearDown
        // detaches it first.
        nav_ = std::make_unique<NavigationController>(screen);
        window()->setRootViewController(nav_.get());
        settle();
        screen->goToPage(S("Multi Player"));
        // The second pass picks up work that the first one queued.
        for (int pass = 0; pass < 2; ++pass)
            settle();
        return screen;
    }

    // Members are destroyed in reverse order, so the directory and the doubles, declared early,
    // outlive the machine, the delegate and the controller that use them.
    QTemporaryDir home_;
    ManualClock* clock_ = nullptr;
    QStringList logs_;
    ServerDouble current_;
    ServerDouble other_;
    std::unique_ptr<ZVSleepStateMachine> machine_;
    std::unique_ptr<ZorvoAppAppDelegate> delegate_;
    std::unique_ptr<NavigationController> nav_;
    ZVServer* currentServer_ = nullptr;
    ZVServer* otherServer_ = nullptr;
};

}  // namespace

TEST_F(ApplicationTest, TextsTheServerSendsLaterReachThePlayersPage)
{
    NowPlayingViewController* screen = showPlayersPage();
    ASSERT_NE(screen, nullptr);
    TableView* table = screen->playersPage()->tableView();
    const auto spoken = [&] {
        // The row is looked up afresh on each call because the table may change between polls. A
        // missing row or cell gives an empty string, so the wait goes on instead of dereferencing
        // null.
        const int row = playersPageRowOf(table, ZVPlayer::findPlayer(kKitchen));
        TableViewCell* cell = row < 0 ? nullptr : table->cellForRowAtIndexPath(IndexPath(0, row));
        return cell ? cell->accessibilityLabel() : QString();
    };
    ASSERT_TRUE(waitFor([&] {
        settle();
        return spoken() == S("Kitchen. Current player:");
    })) << spoken().toStdString();

    // The server speaks German now; its texts come with the next connection.
    current_.cometd().setReply(S("getstring"), Dict{{"CURRENT_PLAYER", "Aktueller Spieler:"}});
    // The German reply is set first, so the new handshake already finds it. The advice tells the
    // client to shake hands again without delay.
    ASSERT_TRUE(current_.cometd().forceReconnect(Dict{{"reconnect", "handshake"}, {"interval", 0}}));
    ASSERT_TRUE(waitFor([&] { return !subscribed(currentServer_); }));
    // waitFor() never moves the manual time, so this small step lets a reconnect scheduled just
    // ahead come due.
    clock_->advance(0.01);
    EXPECT_TRUE(waitFor([&] {
        settle();
        return spoken() == S("Kitchen. Aktueller Spieler:");
    })) << spoken().toStdString();
    // One handshake from the launch and one after the forced reconnect; a third would mean the
    // client had connected more often than told.
    EXPECT_EQ(current_.cometd().handshakes(), 2);
}

TEST_F(ApplicationTest, OnlyAWindowOutOfSightLetsTheServersGo)
{
    QWidget elsewhere;  // another window, as of another program
    QWindow* handle = window()->windowHandle();
    // The launch has already made handshakes, so the steps count from this figure.
    const int handshakes = current_.cometd().handshakes() + other_.cometd().handshakes();
    // The steps build on each other: each starts from the state the previous one left, and
    // restoring makes sense only after minimising.
    const struct {
        const char* what;
        std::function<void()> step;
        std::function<bool()> done;
        int sleepState;
        bool connected;
        int newHandshakes;  // since the start: the connections opened again
    } steps[] = {
        {"focus lost while on the screen",
         [&] {
             // Both windows belong to this process, so activating the other one does not make the
             // application inactive for Qt; that change is reported by hand.
             elsewhere.show();
             elsewhere.activateWindow();
             LifeCycle::shared().applicationStateChanged(Qt::ApplicationInactive);
         },
         [&] { return !handle->isActive(); }, ZVSleepStateMachine::Awake, true, 0},
        {"minimised", [&] { window()->showMinimized(); }, [&] { return handle->visibility() == QWindow::Minimized; },
         ZVSleepStateMachine::Asleep, false, 0},
        {"restored", [&] { window()->showNormal(); }, [&] { return handle->visibility() == QWindow::Windowed; },
         ZVSleepStateMachine::Awake, true, 2},
    };
    for (const auto& s : steps) {
        s.step();
        // A fatal check, since the next step would otherwise start from the wrong window state.
        ASSERT_TRUE(waitFor(s.done)) << s.what;
        EXPECT_EQ(machine_->sleepState(), s.sleepState) << s.what;
        for (const ZVServer* server : {currentServer_, otherServer_}) {
            EXPECT_TRUE(waitFor([&] { return s.connected ? subscribed(server) : closed(server); }))
                << s.what << ": " << server->urlIdentity().toStdString();
        }
        // The count runs on across the steps: 0 after losing focus, 0 while minimised, then 2
        // after restoring, one for each server.
        EXPECT_EQ(current_.cometd().handshakes() + other_.cometd().handshakes() - handshakes, s.newHandshakes) << s.what;
    }
}
