// The Now Playing screen against the double: what it shows of the current
// player, the circular pager, the elapsed-time tick and the landscape look.
#include "NowPlayingTestSupport.h"

#include "Application.h"
#include "ArtworkDouble.h"
#include "Label.h"
#include "NavigationBar.h"
#include "NPUIArtworkView.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPager.h"
#include "NPUISliders.h"
#include "NowPlayingScreens.h"
#include "NowPlayingSeams.h"
#include "ScreenClasses.h"
#include "ZVImageControl.h"

namespace {

// Adds a real cover to the shared fixture and short ways to read the pager. The base SetUp calls
// configure before it makes the double the current server, so the cover can be served before the
// screen first asks for it.
class NowPlayingScreen : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player& p) override
    {
        // The captured album's cover, as the server would send it.
        double_.artwork().addImage(QStringLiteral("8"), ArtworkDouble::png(QSize(400, 300), QColor(200, 80, 40)));
        Dict first = p.playlist.at(0).toDict();
        first.insert(QStringLiteral("coverart"), "1");
        first.remove(QStringLiteral("artwork_track_id"));
    }
    // The pager's horizontal offset tells which slot is in view: slot s begins at (s + 1) page
    // widths, so pages 0, 1 and 2 have their homes at w, 2w and 3w. Offsets 0 and 4w are the extra
    // slots -1 and 3, used for wrapping.
    qreal offset() const { return o().scrollView->contentOffset().x(); }
    // Takes the page's index, not its slot. The same view is moved when its page is shown in
    // another slot.
    View* pageView(int i) const { return screen_->pageViewControllers().at(i)->view(); }
};

}

TEST_F(NowPlayingScreen, TheFrontPageShowsWhatThePlayerPlaysWithItsCover)
{
    EXPECT_EQ(o().lTrack->text(), QStringLiteral("I. Allegro"));
    EXPECT_EQ(o().lArtist->text(), player_->currentTrack().value("artist").toString());
    // The playlist index counts from 0 and the counter from 1, so the first of four entries reads
    // "1 of 4".
    EXPECT_EQ(o().lNumTracks->text(), QStringLiteral("1 of 4"));
    EXPECT_EQ(o().playerName->text(), QStringLiteral("Kitchen"));
    // The button shows what a press would do, not the present state: a playing player gives
    // "pause".
    EXPECT_EQ(o().modeButton->mode(), Value("pause"));
    EXPECT_EQ(player_->artwork(), QStringLiteral("/music/8/cover_960x960_F_000000"));
    // The cover is fetched over HTTP after the status has come in, so the labels can be right
    // while the image is still null.
    ASSERT_TRUE(waitFor([&] { return !screen_->currentImage().isNull(); }));
    EXPECT_EQ(screen_->currentImage().size(), Size(400, 300));
    // 400x300 fitted into 320x320 is scaled by 0.8 to 320x240, and the 80 points left over put it
    // 40 from the top.
    EXPECT_EQ(screen_->mirrorImage()->drawnRect(), Rect(0, 40, 320, 240));
    ui_test::savePng(window_.get(), QStringLiteral("nowplaying-front"));
}

TEST_F(NowPlayingScreen, WithoutAPlayerItSaysSoAndControlsNothing)
{
    // The screen is already up with a player, so this checks that the old player's texts and
    // controls are cleared, not just how an empty screen starts.
    ZVPlayer::setCurrentPlayer(nullptr);
    settle();
    EXPECT_EQ(o().playerName->text(), QStringLiteral("no player connected"));
    EXPECT_EQ(o().lNumTracks->text(), QStringLiteral("0 of 0"));
    EXPECT_FALSE(o().volumeControl->isEnabled());
    EXPECT_EQ(o().powerButton->mode(), Value("off"));
    // The count is compared with its value before the tap, so pauses recorded earlier would not
    // matter.
    const int before = int(commands("pause").size());
    finger_->tap(o().modeButton);
    EXPECT_EQ(commands("pause").size(), before);
}

TEST_F(NowPlayingScreen, ThePagerWrapsBothWaysWithoutAVisibleJump)
{
    // Everything below is in page widths, so the expectations hold for whatever width the screen
    // has.
    const qreal w = screen_->pageWidth();
    EXPECT_EQ(offset(), 2 * w);  // the front page first
    // Left from page 0: slot -1 shows page 2, and resting there jumps to page 2's home.
    o().scrollView->setContentOffset(Point(w, 0));
    EXPECT_EQ(o().pageControl->currentPage(), 0);
    o().scrollView->setContentOffset(Point(0, 0));
    EXPECT_EQ(o().pageControl->currentPage(), 2);
    // Page 2's view has been moved from its home at 3w to slot -1 at offset 0, so the swipe to the
    // left finds it there.
    EXPECT_EQ(pageView(2)->frame().x(), 0);
    // Setting the offset only scrolls. The jump home belongs to the end of the deceleration, which
    // the test reports itself.
    screen_->scrollViewDidEndDecelerating(o().scrollView);
    EXPECT_EQ(offset(), 3 * w);
    EXPECT_EQ(pageView(2)->frame().x(), 3 * w);
    // The neighbour must be in place as well, or the next swipe from page 2 would uncover an empty
    // slot.
    EXPECT_EQ(pageView(1)->frame().x(), 2 * w);
    // Right from page 2: slot 3 is page 0, which jumps to its home.
    o().scrollView->setContentOffset(Point(4 * w, 0));
    EXPECT_EQ(o().pageControl->currentPage(), 0);
    screen_->scrollViewDidEndDecelerating(o().scrollView);
    // Page 0 was shown at 4w as slot 3, and its home is slot 0 at one page width.
    EXPECT_EQ(offset(), w);
}

TEST_F(NowPlayingScreen, SlotsWrapOnAnyPageCountAndFollowThePagersWidth)
{
    // Slots beyond one page on either side still name a page.
    screen_->loadScrollViewWithPage(-2);
    // Slot -2 wraps to page 1, since -2 + 3 = 1, and its place is (-2 + 1) widths. A plain
    // remainder in C++ would give -2, which is no index.
    EXPECT_EQ(pageView(1)->frame().x(), -screen_->pageWidth());
    screen_->loadScrollViewWithPage(4);
    // Slot 4 is page 1 again, as 4 - 3 = 1, placed at (4 + 1) widths.
    EXPECT_EQ(pageView(1)->frame().x(), 5 * screen_->pageWidth());
    // A narrower pager lays its pages out on its own width.
    o().scrollView->setFrame(Rect(0, 0, 300, 416));
    screen_->loadScrollViewWithPage(1);
    // Slot 1 on a 300 wide pager starts at (1 + 1) * 300 = 600. The height is taken from the view
    // itself, so only position and width are checked.
    EXPECT_EQ(pageView(1)->frame(), Rect(600, 0, 300, pageView(1)->frame().height()));
}

TEST_F(NowPlayingScreen, GoToPageAnimatesThereAndTheIndicatorSpeaksThePage)
{
    screen_->goToPage(QStringLiteral("Playlist"));
    EXPECT_EQ(o().pageControl->currentPage(), 2);
    EXPECT_EQ(offset(), 3 * screen_->pageWidth());
    // A title that no page has leaves the pager where it was.
    screen_->goToPage(QStringLiteral("Nowhere"));
    EXPECT_EQ(o().pageControl->currentPage(), 2);
    screen_->goToPage(QStringLiteral("Now Playing"));
    // The spoken number counts from 1, so page index 1 is read as "Page 2 of 3".
    EXPECT_EQ(o().pageControl->accessibilityLabel(), QStringLiteral("Page 2 of 3, Now Playing"));
    // A tap on the indicator, then a swipe: the indicator follows the swipe again.
    o().pageControl->setCurrentPage(0);
    // Setting the indicator's page does not scroll by itself. The handler is called as a tap would
    // call it, and it moves the pager to page 0's home at one width.
    screen_->changePage(o().pageControl);
    EXPECT_EQ(offset(), screen_->pageWidth());
    o().scrollView->setContentOffset(Point(3 * screen_->pageWidth(), 0));
    EXPECT_EQ(o().pageControl->currentPage(), 2);
}

TEST_F(NowPlayingScreen, TheTickCountsOnWhilePlayingAndStopsWhenSuspended)
{
    // The fixture starts the player at 30 seconds, so the elapsed text stays in the form 0:31,
    // with two digits after the colon.
    const int t = player_->time();
    advance(1.0);
    EXPECT_EQ(player_->time(), t + 1);
    EXPECT_EQ(o().elapsed->text(), QStringLiteral("0:%1").arg(t + 1));
    screen_->suspend();
    advance(3.0);
    EXPECT_EQ(player_->time(), t + 1);
    screen_->wakeup();
    advance(1.0);
    // The three seconds spent suspended are not made up on waking: the count goes on from t + 1 to
    // t + 2.
    EXPECT_EQ(player_->time(), t + 2);
}

TEST_F(NowPlayingScreen, BadStatusesLeaveTheScreenConsistent)
{
    const struct {
        const char* name;
        Dict status;
        QString counter;
    } cases[] = {
        {"textual fields", Dict{{"playlist_tracks", "4"}, {"playlist_cur_index", "2"}, {"time", "12"}, {"duration", "x"}}, "3 of 4"},
        {"an index past the end", Dict{{"playlist_tracks", 3}, {"playlist_cur_index", 9}}, "3 of 3"},
        {"a negative time and no duration", Dict{{"time", -40}, {"duration", 0}}, "3 of 3"},
        {"a huge time", Dict{{"time", 99999999}, {"duration", 10}}, "3 of 3"},
        {"an empty playlist", Dict{{"playlist_tracks", 0}}, "0 of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is handed to the model directly, so values the double would not send can be
        // tried.
        player_->playerUpdate(c.status);
        settle();
        EXPECT_EQ(o().lNumTracks->text(), c.counter);
        EXPECT_FALSE(o().elapsed->text().startsWith(u'-'));
        // A time of 99999999 against a duration of 10 must not stretch the bar beyond 480.
        EXPECT_LE(o().landscapeBar->frame().width(), 480);
    }
    EXPECT_EQ(o().lTrack->text(), QString());  // the empty playlist has no current track
}

TEST_F(NowPlayingScreen, ACoverThatFailsIsAskedForAgainAtMostFiveTimes)
{
    // The request for these bytes is answered, but they cannot be decoded, so the failure lies in
    // the image and not in the connection.
    double_.artwork().addImage(QStringLiteral("broken"), "these bytes are no image");
    player_->setArtwork(QStringLiteral("/music/broken/cover"));
    auto asked = [&] { return int(double_.http().requests("/music/broken/cover").size()); };
    // Each failure is followed by a new request 2 s later, five times; then no more.
    for (int i = 1; i <= 6; ++i) {
        // The clock moves only while the expected request is still to come, in steps of 0.25 s. It
        // therefore stops soon after request i and cannot run on into the next retry, which would
        // make the count skip i.
        ASSERT_TRUE(waitFor([&] {
            if (asked() < i)
                advance(0.25);
            return asked() == i;
        })) << i << " asked " << asked();
    }
    // Sixteen more seconds on the clock, with a round trip after each step so that a further
    // request would have reached the double before the count is read.
    for (int k = 0; k < 8; ++k) {
        advance(2.0);
        roundTrip();
    }
    // One first request and five repeats.
    EXPECT_EQ(asked(), 6);
}

TEST_F(NowPlayingScreen, LandscapeShowsTheCoverAndItsOverlay)
{
    ASSERT_TRUE(waitFor([&] { return !screen_->currentImage().isNull(); }));
    // The style belongs to the whole application. Starting from Default shows that the rotation is
    // what changes it.
    Application::setStatusBarStyle(Application::StatusBarStyle::Default);
    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeRight));
    settle();
    EXPECT_EQ(Application::statusBarStyle(), Application::StatusBarStyle::BlackTranslucent);
    EXPECT_TRUE(o().scrollView->isHidden());
    EXPECT_TRUE(o().volumeView->isHidden());
    EXPECT_FALSE(o().landscapeOverlay->isHidden());
    // The cover keeps its 320 square and is centred on (240, 140): 80 + 160 across and -20 + 160
    // down, so its top 20 points lie above the view's edge.
    EXPECT_EQ(screen_->artwork()->frame(), Rect(80, -20, 320, 320));
    EXPECT_EQ(o().landscapeTitle->text(), QStringLiteral("I. Allegro"));
    ui_test::savePng(window_.get(), QStringLiteral("nowplaying-landscape"));
    finger_->tap(screen_->artwork(), Point(160, 200));
    EXPECT_TRUE(o().landscapeOverlay->isHidden());
    ASSERT_TRUE(window_->rotate(Window::Orientation::Portrait));
    settle();
    EXPECT_FALSE(o().scrollView->isHidden());
    // Rotating back must undo both the hiding of the pager and the cover's shifted frame.
    EXPECT_EQ(screen_->artwork()->frame(), Rect(0, 0, 320, 320));
}

TEST_F(NowPlayingScreen, AHoldOnTheFrontPageOpensTheTracksContextMenuAndATapTogglesTheOverlays)
{
    QStringList made;
    // Stands in for the real menu: it writes down the title, the command and the track's title,
    // and returns a plain controller whose title can be recognised on the stack.
    NowPlayingSeams::setContextMenuFactory([&](const QString& title, const Dict& command, const Dict&, const Dict& item) -> ViewController* {
        made << title + " " + Value(command).debugText() + " " + item.value("title").toString();
        auto* menu = new ViewController();
        menu->setTitle(title);
        return menu;
    });
    finger_->tap(o().frontpageToggle);
    EXPECT_FALSE(o().progressOverlay->isHidden());
    finger_->tap(o().frontpageToggle);
    EXPECT_TRUE(o().progressOverlay->isHidden());

    finger_->press(o().frontpageToggle, Point(100, 100));
    // Runs the clock past the hold time while the finger is still down; the release then has to be
    // ignored as a tap.
    advance(0.75);
    finger_->release(o().frontpageToggle, Point(100, 100));
    settle();
    EXPECT_TRUE(o().progressOverlay->isHidden());  // the hold was no tap
    ASSERT_EQ(made.size(), 1);
    // Only the start of the command is compared, as further keys may follow "cmd".
    EXPECT_TRUE(made.first().startsWith(QStringLiteral("Song Info {\"cmd\":[\"contextmenu\"]"))) << made.first().toStdString();
    EXPECT_TRUE(made.first().endsWith(QStringLiteral("I. Allegro")));
    EXPECT_EQ(nav_->topViewController()->title(), QStringLiteral("Song Info"));
    // The factory refers to the local list above, so it has to go before that list does.
    NowPlayingSeams::setContextMenuFactory(nullptr);
}

TEST_F(NowPlayingScreen, AShortTapOnTheMainMenuButtonLeavesAndAHoldOnTheFrontPageActsAsATap)
{
    auto* root = new ViewController(nav_.get());
    root->setTitle(QStringLiteral("Albums"));
    // The fixture's stack holds the screen alone. With a controller beneath it there is somewhere
    // to go back to when the screen leaves.
    nav_->setViewControllers({root, screen_.data()});
    settle();
    finger_->press(o().mainMenuButton, Point(10, 10));
    advance(0.8);  // the front page has no home action: the hold is a tap
    finger_->release(o().mainMenuButton, Point(10, 10));
    settle();
    EXPECT_EQ(nav_->topViewController(), root);
}

TEST_F(NowPlayingScreen, LeavingTheScreenShowsAnOpaqueBarAndRegistersTheDelegateForServerChanges)
{
    ScreenDelegateRecorder& delegate = screenDelegate_;
    AppScreenDelegate::install(&delegate);
    // The bar is made translucent and hidden first, the opposite of what leaving must produce, so
    // both checks below need a real change.
    nav_->navigationBar()->setTranslucent(true);
    nav_->setNavigationBarHidden(true, false);
    auto* next = new ViewController(nav_.get());
    nav_->pushViewController(next, false);
    settle();
    // The whole list is compared: one registration, and no wake or sleep call beside it.
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("server change")});
    EXPECT_FALSE(nav_->isNavigationBarHidden());
    EXPECT_FALSE(nav_->navigationBar()->isTranslucent());
    // Coming back makes it opaque too.
    nav_->navigationBar()->setTranslucent(true);
    nav_->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(nav_->navigationBar()->isTranslucent());
}

TEST_F(NowPlayingScreen, ObservationsAreOnePerKeyAndEndWithTheObservedPlayer)
{
    // Showing the screen has already registered its observers, so two more calls must leave the
    // count as it is. A doubled observation would handle each change twice.
    const int observed = player_->observationCount();
    screen_->registerObservers();
    screen_->registerObservers();
    EXPECT_EQ(player_->observationCount(), observed);
    // The shown player goes away; the screen lets go of it and goes on with the next.
    player_->removeFromPlayers();
    // Carries out pending deleteLater calls now rather than when an event loop gets to them. From
    // here on the test no longer touches player_.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(screen_->visiblePlayer(), nullptr);
    advance(1.0);  // the tick finds no player
    EXPECT_EQ(o().playerName->text(), QStringLiteral("no player connected"));
}

TEST_F(NowPlayingScreen, TheScreenIsMadeByItsClassNameForEveryNowPlayingButton)
{
    NowPlayingScreens::registerAll();
    // The maker returns a bare pointer that the test owns. The cast below gives null for an object
    // of another class.
    std::unique_ptr<ViewController> made(ScreenClasses::make(QStringLiteral("NowPlayingViewController"), ScreenClasses::kPlainInit));
    EXPECT_NE(qobject_cast<NowPlayingViewController*>(made.get()), nullptr);
    EXPECT_TRUE(made->hidesBottomBarWhenPushed());
    // The registry is shared by the whole process, so the entry is taken out again for the tests
    // that follow.
    ScreenClasses::unregisterScreen(QStringLiteral("NowPlayingViewController"));
}
