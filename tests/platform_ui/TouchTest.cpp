// Touches: the mouse as one touch delivered to custom views along the
// responder chain, with timestamps from the shared clock.
#include "UiTestSupport.h"

#include "Button.h"
#include "Label.h"
#include "ScrollView.h"

using namespace ui_test;

namespace {
// Adds nothing to the shared fixture but a suite name of its own, so each test gets a fresh
// window, finger and manual clock.
class TouchTest : public UiTest {};

// A view that records its touches and recognises a hold of 0.75 s, as the list screens do.
class HoldView : public View {
public:
    using View::View;
    QStringList log;
    QList<double> stamps;
    QList<int> taps;
    int holds = 0;
    // Kept only to compare addresses in the later phases; it is never dereferenced, so it does not
    // matter how long the touch itself lives.
    const Touch* began = nullptr;
    // Starts true and can only fall to false: one mismatch in a move or an end sticks for the rest
    // of the view's life.
    bool sameTouchThroughout = true;

    void touchesBegan(const TouchSet& touches, const Event& event) override
    {
        log << QStringLiteral("began");
        stamps << event.timestamp();
        taps << touches.anyObject()->tapCount();
        began = touches.anyObject();
        // The pending hold is identified by this view and the key "hold"; the end and the cancel
        // must pass the same pair to drop it. Moves leave it running, so a finger that wanders
        // still holds.
        Scheduler::instance().after(this, QStringLiteral("hold"), 0.75, [this] { ++holds; });
    }
    void touchesMoved(const TouchSet& touches, const Event&) override
    {
        log << QStringLiteral("moved");
        sameTouchThroughout = sameTouchThroughout && touches.anyObject() == began;
    }
    void touchesEnded(const TouchSet& touches, const Event& event) override
    {
        log << QStringLiteral("ended");
        stamps << event.timestamp();
        sameTouchThroughout = sameTouchThroughout && touches.anyObject() == began;
        // Without this a short press would still count as a hold once the clock passed 0.75 s.
        Scheduler::instance().cancel(this, QStringLiteral("hold"));
    }
    void touchesCancelled(const TouchSet&, const Event&) override
    {
        log << QStringLiteral("cancelled");
        Scheduler::instance().cancel(this, QStringLiteral("hold"));
    }
};
}

TEST_F(TouchTest, AHoldOf075SecondsFiresAndOneOf05SecondsDoesNot)
{
    auto* view = new HoldView(Rect(20, 40, 200, 200));
    window_->addSubview(view);

    // Pressed at 0 and released at 0.5, after which the clock runs on to 1.5. That is well past
    // the 0.75 s mark, so a count of 0 shows that the release cancelled the hold and not merely
    // that it was not yet due.
    finger_->press(view, Point(50, 50));
    advance(0.5);
    finger_->release(view, Point(50, 50));
    advance(1.0);
    EXPECT_EQ(view->holds, 0);

    finger_->press(view, Point(50, 50));
    // Exactly the delay: work that falls due at the very end of an advance has to run within it.
    advance(0.75);
    EXPECT_EQ(view->holds, 1);
    finger_->release(view, Point(50, 50));
    EXPECT_EQ(view->log, (QStringList{"began", "ended", "began", "ended"}));
    // The timestamps are the manual clock's.
    ASSERT_EQ(view->stamps.size(), 4);
    // Each press adds two stamps, began then ended, so 0 and 1 belong to the short press and 2 and
    // 3 to the long one.
    EXPECT_DOUBLE_EQ(view->stamps[1] - view->stamps[0], 0.5);
    EXPECT_DOUBLE_EQ(view->stamps[3] - view->stamps[2], 0.75);
}

TEST_F(TouchTest, OneTouchObjectGoesThroughEveryPhaseAndTapsCount)
{
    auto* view = new HoldView(Rect(0, 20, 300, 300));
    window_->addSubview(view);
    // Three steps over 30 points put the moves at x 20, 30 and 40. The release at 40 adds no move
    // of its own.
    finger_->drag(view, Point(10, 10), Point(40, 10), 3);
    EXPECT_EQ(view->log, (QStringList{"began", "moved", "moved", "moved", "ended"}));
    EXPECT_TRUE(view->sameTouchThroughout);

    advance(1);
    // Drops the count recorded by the drag's press, so that the list holds just the three taps
    // below.
    view->taps.clear();
    finger_->tap(view, Point(100, 100));
    advance(0.2);
    // A second tap 0.2 s later and 2 points away continues the count to 2; the third comes a full
    // second later and starts again at 1.
    finger_->tap(view, Point(102, 100));
    advance(1.0);
    finger_->tap(view, Point(100, 100));
    EXPECT_EQ(view->taps, (QList<int>{1, 2, 1}));
}

TEST_F(TouchTest, TouchesOnPlainSubviewsReachTheViewBehindButControlsKeepTheirs)
{
    auto* view = new HoldView(Rect(0, 20, 300, 300));
    window_->addSubview(view);
    auto* label = new Label(Rect(10, 10, 100, 30));
    label->setText(QStringLiteral("text"));
    view->addSubview(label);
    auto* inner = new View(Rect(10, 60, 100, 30));
    view->addSubview(inner);
    auto* button = new Button(Rect(10, 120, 100, 40));
    int presses = 0;
    // The action names the view as its target, yet the view's touch log must stay empty: the press
    // arrives as a control event, not as a touch.
    button->addTarget(Action(view, QStringLiteral("press"), [&](QObject*, const Event*) { ++presses; }), Control::TouchUpInside);
    view->addSubview(button);

    // Tapped at their centres, the label and the plain view are what lies under the finger, but
    // the log read is that of the view containing them.
    finger_->tap(label);
    finger_->tap(inner);
    EXPECT_EQ(view->log, (QStringList{"began", "ended", "began", "ended"}));
    view->log.clear();
    finger_->tap(button);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(TouchTest, ADragInAScrollViewTakesTheTouchFromItsContentButNotFromAControl)
{
    auto* scroll = new ScrollView(Rect(0, 20, 320, 400));
    // The content is 1600 points taller than the frame, which leaves room for both drags to
    // scroll.
    scroll->setContentSize(Size(320, 2000));
    window_->addSubview(scroll);
    auto* content = new HoldView(Rect(0, 0, 320, 100));
    scroll->addSubview(content);
    auto* button = new Button(Rect(0, 200, 320, 100));
    scroll->addSubview(button);

    // The finger goes up 60 points in steps of 10. The points belong to the content, so each one
    // is converted from where the content stands at that moment.
    finger_->drag(content, Point(100, 80), Point(100, 20), 6);
    // Only the first and last entries are checked, because the number of moves seen before the
    // scroll view takes over is left open.
    EXPECT_EQ(content->log.first(), QStringLiteral("began"));
    EXPECT_EQ(content->log.last(), QStringLiteral("cancelled"));
    EXPECT_GT(scroll->contentOffset().y(), 40);
    EXPECT_EQ(content->holds, 0);

    // The first drag has already scrolled, so the second is measured against this offset and not
    // against zero.
    const Point before = scroll->contentOffset();
    int cancels = 0;
    button->addTarget(Action(content, QStringLiteral("cancel"), [&](QObject*, const Event*) { ++cancels; }), Control::TouchCancel);
    // The same path stays inside the button, which is 100 points high; a takeover by the scroll
    // view would show as a changed offset or as a cancel.
    finger_->drag(button, Point(100, 80), Point(100, 20), 6);
    EXPECT_EQ(scroll->contentOffset(), before);
    EXPECT_EQ(cancels, 0);
}

TEST_F(TouchTest, AScrollViewThatDelaysContentTouchesHandsOverOnlyThoseThatDoNotDrag)
{
    auto* scroll = new ScrollView(Rect(0, 20, 320, 400));
    scroll->setContentSize(Size(320, 2000));
    scroll->setDelaysContentTouches(true);
    // With this off, a touch once handed to the content stays there, which the last part of the
    // test relies on.
    scroll->setCanCancelContentTouches(false);
    window_->addSubview(scroll);
    auto* content = new HoldView(Rect(0, 0, 320, 300));
    scroll->addSubview(content);

    // A quick tap still arrives whole.
    finger_->tap(content, Point(100, 100));
    // No time passes during the tap, so the delay cannot have run out: the release has to bring
    // both phases.
    EXPECT_EQ(content->log, (QStringList{"began", "ended"}));

    // A drag that starts at once scrolls, and the content never sees it.
    content->log.clear();
    // The window does not move with the content, so these are fixed positions on the screen: 100
    // points upwards in steps of 20.
    finger_->drag(window_.get(), Point(100, 300), Point(100, 200), 5);
    EXPECT_TRUE(content->log.isEmpty());
    EXPECT_GT(scroll->contentOffset().y(), 50);

    // A finger that rests goes to the content after the delay; then it no longer scrolls.
    scroll->setContentOffset(Point());
    content->log.clear();
    finger_->press(window_.get(), Point(100, 200));
    // Nothing has arrived after 0.1 s and the touch is there after 0.2 s, which brackets the delay
    // without fixing its exact value.
    advance(0.1);
    EXPECT_TRUE(content->log.isEmpty());
    advance(0.1);
    EXPECT_EQ(content->log, (QStringList{"began"}));
    // A move of 50 points, half the drag that scrolled above, now has to leave the offset at 0.
    finger_->moveTo(window_.get(), Point(100, 150));
    finger_->release(window_.get(), Point(100, 150));
    EXPECT_EQ(scroll->contentOffset().y(), 0);
    EXPECT_EQ(content->log.last(), QStringLiteral("ended"));
}
