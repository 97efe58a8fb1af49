// Live: the per-server settings screen starts a rescan (new and changed
// music) on the server named by KALVEX_LIVE_SERVER and follows its
// progress, polled as the screen polls it, to its end. Written for any
// server and library.
#include "../server/LiveServerTest.h"
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "ProgressView.h"
#include "SegmentedControl.h"
#include "Window.h"
#include "ZVServer.h"
#include "ZVServerConfig.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
class ServerConfigLiveTest : public LiveServerTest {
protected:
    void TearDown() override
    {
        window_.reset();
        ZVServer::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Scrolls the screen's content to the view, then taps it.
    void tap(ZVServerConfig* screen, View* v, const Point& at)
    {
        screen->scrollView()->scrollRectToVisible(v->convertRectToView(v->bounds(), screen->scrollView()), false);
        QTest::qWait(20);
        ui_test::Finger(window_.get()).tap(v, at);
    }
    std::unique_ptr<Window> window_;
};
}

TEST_F(ServerConfigLiveTest, ARescanIsFollowedToItsEnd)
{
    window_ = std::make_unique<Window>();
    window_->makeKeyAndVisible();
    ZVServer* server = ZVServer::initWithURLString(address_);
    ASSERT_NE(server, nullptr);
    ZVServer::setCurrentServer(server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->streamIsSubscribed(); }, 30000)) << "the server's stream never subscribed";
    ZVServerConfig::install();
    auto* screen = qobject_cast<ZVServerConfig*>(server->activeConfigMenu());
    ASSERT_NE(screen, nullptr);
    auto* nav = new NavigationController(screen);  // the window's
    screen->setParent(nav);
    window_->setRootViewController(nav);
    QTest::qWait(50);
    // Wait for the first poll: a scan already running elsewhere is not started again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->requestID() > 0; }, 5000));
    QTest::qWait(2000);
    if (screen->scanRunning())
        GTEST_SKIP() << "the server is scanning already";

    const auto& o = screen->outlets();
    tap(screen, o.scannerMode, o.scannerMode->rectForSegmentAtIndex(0).center());
    ASSERT_EQ(o.scannerMode->selectedSegmentIndex(), 0);
    const int pollBefore = screen->requestID();
    tap(screen, o.scannerButton, o.scannerButton->bounds().center());
    // The scan went out, and polling started again with it.
    ASSERT_NE(screen->requestID(), pollBefore);

    QElapsedTimer clock;
    clock.start();
    bool seenRunning = false;
    // A large library's scan still ends within twenty minutes.
    while (clock.elapsed() < 1'200'000) {
        QTest::qWait(200);
        if (screen->scanRunning()) {
            seenRunning = true;
            EXPECT_FALSE(o.scannerProgress->isHidden());
            EXPECT_GE(o.scannerProgress->progress(), 0.f);
            EXPECT_LE(o.scannerProgress->progress(), 1.f);
            EXPECT_EQ(o.scannerButton->currentTitle(), QStringLiteral("Abort scan"));
            continue;
        }
        // Over once it was seen running, or when three polls found none (it was quicker than a poll).
        if (seenRunning || clock.elapsed() > 3 * ZVServerConfig::kPollInterval * 1000 + 2000)
            break;
    }
    EXPECT_FALSE(screen->scanRunning()) << "the scan did not end within twenty minutes";
    EXPECT_TRUE(o.scannerProgress->isHidden());
    EXPECT_EQ(o.scannerButton->currentTitle(), QStringLiteral("Rescan"));
    RecordProperty("seenRunning", seenRunning ? 1 : 0);
}
