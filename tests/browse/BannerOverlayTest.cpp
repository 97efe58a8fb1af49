// The error banner and the cache-progress overlay on a screen in the window:
// their width by orientation, where they slide to and from, the banner's
// 15 s, the overlay telling its delegate first, and both freeing themselves
// (at once when a test's clock switch drops the calls they wait for).
#include "UiTestSupport.h"

#include "Label.h"
#include "ProgressView.h"
#include "Scheduler.h"
#include "ZVCacheProgress.h"
#include "ZVError.h"
#include "ZVShowBriefly.h"

using namespace ui_test;

namespace {
// Agrees to turn to whichever orientation is asked for, so that the rotations in the width test
// are accepted and their ASSERT_TRUE can hold.
class TurningScreen : public ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
};

// Keeps each overlay that reports its dismissal, and whether that overlay already counted as
// leaving at the time of the call. Together the two show both how often the delegate is told and
// at which point of the dismissal.
class Delegate : public QObject, public ZVCacheProgressDelegate {
public:
    void ZVCacheProgressWillDismiss(ZVCacheProgress* overlay) override
    {
        told.append(overlay);
        leavingWhenTold = overlay->isLeaving();
    }
    QList<ZVCacheProgress*> told;
    // Starts as true so that a later false proves two things: the call came, and it found the
    // overlay not yet leaving.
    bool leavingWhenTold = true;
};
}

class BannerOverlayTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen_ = new TurningScreen();
        window_->setRootViewController(screen_);
        settle();
    }
    View* content() { return screen_->view(); }
    // Advances the clock and lets deferred deletions run.
    void after(double seconds)
    {
        advance(seconds);
        settle();
    }

    // Guarded because one test deletes the screen itself; after that the pointer is null and
    // content() must not be called.
    QPointer<TurningScreen> screen_;
};

TEST_F(BannerOverlayTest, TheBannerSlidesInShowsItsTextAndLeavesAfterFifteenSeconds)
{
    QPointer<ZVError> banner = ZVError::show(QStringLiteral("[CONN] Connect error."), content());
    ASSERT_TRUE(banner);
    View* strip = banner->view();
    EXPECT_EQ(strip->superview(), content());
    EXPECT_EQ(banner->label()->text(), "[CONN] Connect error.");
    // The resting frame is expected without moving the clock, as the entrance finishes at once
    // here. The test that needs a running slide turns that off with Animation::setInstant(false).
    EXPECT_EQ(strip->frame(), Rect(0, 0, 320, ZVError::kHeight));
    savePng(window_.get(), QStringLiteral("error-banner"));

    // Stops a hundredth of a second short, then adds that hundredth, so the moment of leaving is
    // pinned from both sides.
    after(ZVError::kShownFor - 0.01);
    EXPECT_TRUE(banner);
    EXPECT_FALSE(banner->isLeaving());
    after(0.01);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isLeaving());
    // With its top at -10 - kHeight the strip's bottom edge lies at -10, ten points above the
    // content, so nothing of it remains visible.
    EXPECT_EQ(strip->frame().top(), -10 - ZVError::kHeight);
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(banner);
    EXPECT_TRUE(content()->subviews().isEmpty());  // freeing took its view away
}

TEST_F(BannerOverlayTest, WidthFollowsTheOrientationAtEntranceAndAtExit)
{
    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    settle();
    QPointer<ZVError> banner = ZVError::show(QStringLiteral("Landscape"), content());
    EXPECT_EQ(banner->view()->frame().width(), 480);
    // Turning back while the banner is up makes the 480 it came in with out of date; the exit has
    // to end with the portrait width of 320.
    ASSERT_TRUE(window_->rotate(Window::Orientation::Portrait));
    settle();
    banner->dismissMe();
    EXPECT_EQ(banner->view()->frame().width(), 320);
}

TEST_F(BannerOverlayTest, ATapSendsTheBannerAwayEarly)
{
    QPointer<ZVError> banner = ZVError::show(QStringLiteral("Tap me"), content());
    finger_->tap(banner->view());
    // The tap only starts the exit. The object has to live on until kFreeAfter has passed, counted
    // from the tap.
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isLeaving());
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(banner);
    // Nothing is expected afterwards: the step runs the clock past the banner's original deadline,
    // where a call left over for the freed banner would do its harm.
    after(ZVError::kShownFor);  // the timer went with it
}

TEST_F(BannerOverlayTest, ABannerWhoseScreenWentStillLeavesAndFreesItselfOnTime)
{
    QPointer<ZVError> banner = ZVError::show(QStringLiteral("Gone"), content());
    // The window lets go of the screen before it is deleted, so it is never left with a deleted
    // root.
    window_->setRootViewController(nullptr);
    delete screen_.data();
    settle();
    ASSERT_TRUE(banner);
    // One advance spans both waits. The freeing is scheduled only when the banner starts to leave,
    // in the middle of this step, and must still run within it.
    after(ZVError::kShownFor + ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(banner);
}

// Only a test switches clocks. What waits for a call of its own that goes with the old
// clock goes too, rather than stay for good; a shown overlay waits for none and stays.
TEST_F(BannerOverlayTest, AClockSwitchTakesOnlyTheSlideInsWhoseCallsItDrops)
{
    // Five slide-ins in different states follow: a shown banner, a brief message, a leaving
    // banner, a leaving overlay and a shown overlay. The first four are waiting for a call on the
    // old clock.
    QPointer<ZVError> banner = ZVError::show(QStringLiteral("Shown"), content());
    QPointer<ZVShowBriefly> message = ZVShowBriefly::initWithString(QStringLiteral("Brief"));
    content()->addSubview(message->view());
    QPointer<ZVError> leaving = ZVError::show(QStringLiteral("Leaving"), content());
    leaving->dismissMe();
    QPointer<ZVCacheProgress> leavingOverlay = ZVCacheProgress::show(QString(), 64, content());
    leavingOverlay->dismissMe();
    // Set on the last overlay alone, so an empty list after the switch means that this one was not
    // dismissed.
    Delegate delegate;
    QPointer<ZVCacheProgress> overlay = ZVCacheProgress::show(QString(), 64, content());
    overlay->setDelegate(&delegate);

    // The returned clock replaces the one held in clock_, which belongs to the time before the
    // switch.
    clock_ = &Scheduler::useManualClock();
    settle();
    EXPECT_FALSE(banner);
    EXPECT_FALSE(message);
    EXPECT_FALSE(leaving);
    EXPECT_FALSE(leavingOverlay);
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isLeaving());
    EXPECT_TRUE(delegate.told.isEmpty());
    // Five views were added and one is left, so the four that were freed took their views out of
    // the content with them.
    ASSERT_EQ(content()->subviews().size(), 1);
    EXPECT_EQ(content()->subviews().at(0), overlay->view());

    // It leaves as ever, on the new clock.
    overlay->dismissMe();
    EXPECT_EQ(delegate.told, QList<ZVCacheProgress*>{overlay.data()});
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(overlay);
    EXPECT_TRUE(content()->subviews().isEmpty());
}

TEST_F(BannerOverlayTest, TheOverlayShowsTheDefaultTextAndItsProgress)
{
    // The empty string selects the default text, and 64 becomes the top edge of the overlay, as
    // the frame below shows.
    QPointer<ZVCacheProgress> overlay = ZVCacheProgress::show(QString(), 64, content());
    EXPECT_EQ(overlay->label()->text(), "Synchronizing Cache...");
    EXPECT_EQ(overlay->progressValue(), 0.f);
    EXPECT_EQ(overlay->view()->frame(), Rect(0, 64, 320, ZVCacheProgress::kHeight));
    // The flexible width lets the overlay stretch along with the view it lies in.
    EXPECT_TRUE(overlay->view()->autoresizingMask() & View::FlexibleWidth);
    overlay->setProgressValue(0.25f);
    EXPECT_EQ(overlay->progress()->progress(), 0.25f);
    // Values beyond the range are clamped: 7 is stored as 1.
    overlay->setProgressValue(7.f);
    EXPECT_EQ(overlay->progressValue(), 1.f);
    savePng(window_.get(), QStringLiteral("cache-progress"));

    after(3600);  // it never leaves by itself
    EXPECT_TRUE(overlay);
    // No view is given to show it in, yet the overlay is built with its text and must still free
    // itself when dismissed.
    QPointer<ZVCacheProgress> own = ZVCacheProgress::show(QStringLiteral("Own text"), 0, nullptr);
    EXPECT_EQ(own->label()->text(), "Own text");
    // Dismissed, each frees itself.
    overlay->dismissMe();
    own->dismissMe();
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(overlay);
    EXPECT_FALSE(own);
}

TEST_F(BannerOverlayTest, AnOverlayDismissedDuringItsEntranceTellsItsDelegateFirst)
{
    // Has to come before show(), or the entrance would be over at once and the dismissal could not
    // interrupt it.
    Animation::setInstant(false);
    Delegate delegate;
    QPointer<ZVCacheProgress> overlay = ZVCacheProgress::show(QString(), 64, content());
    overlay->setDelegate(&delegate);
    advance(0.2);
    overlay->dismissMe();
    EXPECT_EQ(delegate.told, QList<ZVCacheProgress*>{overlay.data()});
    // The overlay was not yet leaving when it called, so the delegate is told before the state
    // changes, not after.
    EXPECT_FALSE(delegate.leavingWhenTold);
    overlay->dismissMe();  // once only
    EXPECT_EQ(delegate.told.size(), 1);
    // By the end of the slide the view has reached its place above the edge, but the overlay still
    // exists; freeing comes later.
    advance(ZVSlideIn::kSlideDuration);
    EXPECT_EQ(overlay->view()->frame().top(), -10 - ZVCacheProgress::kHeight);
    // Part of the wait since dismissMe() has already gone by, so only the rest is added; the two
    // steps together make exactly kFreeAfter.
    after(ZVSlideIn::kFreeAfter - ZVSlideIn::kSlideDuration);
    EXPECT_FALSE(overlay);
}

TEST_F(BannerOverlayTest, ADelegateThatWentIsNotTold)
{
    // Held by a unique_ptr so that it can be destroyed while the overlay still has it set. The
    // dismissal must then skip the call and still run through to the freeing.
    auto delegate = std::make_unique<Delegate>();
    QPointer<ZVCacheProgress> overlay = ZVCacheProgress::show(QString(), 64, content());
    overlay->setDelegate(delegate.get());
    delegate.reset();
    overlay->dismissMe();
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(overlay);
}
