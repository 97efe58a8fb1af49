// Animations: timed property changes on the manual clock, and the switch that makes them instant.
#include "UiTestSupport.h"

using namespace ui_test;

namespace {
// Runs view animations on a clock that moves only when a test calls advance(), and compares a
// view's frame(), the end value, with its geometry(), what is shown at that moment. SetUp turns
// instant mode off after the base set-up so that durations count; one test turns it back on to see
// everything finish at commit. Completion callbacks report whether the animation ran to its end.
class AnimationTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Animation::setInstant(false);
    }
};
}

TEST_F(AnimationTest, AFrameMovesOverTheDurationAfterTheDelayAndThenCompletes)
{
    auto* v = new View(Rect(0, 0, 10, 10));
    window_->addSubview(v);
    int completions = 0;
    bool finished = false;
    Animation::Options o;
    o.duration = 1.0;
    o.delay = 0.5;
    o.curve = Animation::Curve::Linear;
    Animation::animate(o, [&] { v->setFrame(Rect(100, 0, 10, 10)); }, [&](bool f) {
        ++completions;
        finished = f;
    });
    // The model value is the end value at once; what is shown moves.
    EXPECT_EQ(v->frame(), Rect(100, 0, 10, 10));
    EXPECT_EQ(v->geometry().x(), 0);
    advance(0.5);
    EXPECT_EQ(v->geometry().x(), 0);
    // One second has passed: half went on the delay and half on a one-second linear move from 0 to
    // 100, so x is near 50.
    advance(0.5);
    EXPECT_NEAR(v->geometry().x(), 50, 2);
    EXPECT_EQ(completions, 0);
    // The end is at 0.5 + 1.0 = 1.5 seconds, and this brings the clock to 1.51.
    advance(0.51);
    EXPECT_EQ(v->geometry().x(), 100);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finished);
}

TEST_F(AnimationTest, TheInstantSwitchCompletesEveryAnimationAtCommit)
{
    Animation::setInstant(true);
    auto* v = new View(Rect(0, 0, 10, 10));
    window_->addSubview(v);
    int completions = 0;
    Animation::begin(QStringLiteral("toolBar"));
    Animation::setDuration(0.3);
    Animation::setCompletion([&](bool) { ++completions; });
    v->setAlpha(0);
    v->setFrame(Rect(0, 50, 10, 10));
    Animation::commit();
    // Checked without any advance(), so the callback must have run inside commit().
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(v->geometry().y(), 50);
    EXPECT_EQ(Animation::runningCount(), 0);
}

TEST_F(AnimationTest, ALaterChangeTakesOverAndTheFirstBlockReportsItDidNotFinish)
{
    auto* v = new View(Rect(0, 0, 10, 10));
    window_->addSubview(v);
    // Starts as true, so the test fails if the callback is never called as well as if it reports
    // success.
    bool firstFinished = true;
    Animation::animate(1.0, [&] { v->setFrame(Rect(100, 0, 10, 10)); }, [&](bool f) { firstFinished = f; });
    advance(0.5);
    v->setFrame(Rect(20, 0, 10, 10));  // not animated: it shows at once
    EXPECT_EQ(v->geometry().x(), 20);
    // Passes the 1.0 mark where the first animation would have ended, to show that it no longer
    // pulls x to 100.
    advance(1.0);
    EXPECT_FALSE(firstFinished);
    EXPECT_EQ(v->geometry().x(), 20);
}
