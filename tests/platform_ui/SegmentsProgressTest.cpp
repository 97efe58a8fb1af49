// The segmented control (choosing by touch, disabled segments, momentary
// mode, changes to the segments) and the progress view's range.
#include "UiTestSupport.h"

#include "ProgressView.h"
#include "SegmentedControl.h"

#include <cmath>
#include <limits>

using namespace ui_test;

namespace {
// Touches are played through the test finger on a segmented control in the test window, and each
// ValueChanged action adds the index selected at that moment to a shared list. Tests then compare
// the list with the control's own state, so they see how many events were sent and what each one
// reported. Programmatic changes are expected to leave the list empty. The progress view is tested
// without a window, by setting values and reading them back.
class SegmentsTest : public UiTest {
protected:
    SegmentedControl* make(const QStringList& titles)
    {
        auto* c = new SegmentedControl(titles, Rect(10, 100, 300, SegmentedControl::kHeight));
        window_->addSubview(c);
        // The index is read inside the callback, so the list shows the selection as a listener
        // would find it during the event, not after the touch has finished.
        c->addTarget(Action(window_.get(), QStringLiteral("changed"), [this, c](QObject*, const Event*) { changes << c->selectedSegmentIndex(); }),
                     Control::ValueChanged);
        return c;
    }
    Point middleOf(SegmentedControl* c, int index) const { return c->rectForSegmentAtIndex(index).center(); }
    QList<int> changes;
};
}

TEST_F(SegmentsTest, ATapChoosesTheSegmentUnderTheFingerAndSendsOneChange)
{
    SegmentedControl* c = make({"Rescan", "Clear", "Playlists"});
    EXPECT_EQ(c->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    finger_->tap(c, middleOf(c, 2));
    finger_->tap(c, middleOf(c, 2));  // the chosen one again: no change
    finger_->tap(c, middleOf(c, 0));
    EXPECT_EQ(changes, (QList<int>{2, 0}));
    EXPECT_EQ(c->accessibilityValue(), QStringLiteral("Rescan"));
}

TEST_F(SegmentsTest, AFingerThatLeavesBeforeLiftingChoosesWhereItLifts)
{
    SegmentedControl* c = make({"A", "B", "C"});
    finger_->press(c, middleOf(c, 0));
    finger_->moveTo(c, middleOf(c, 1));
    // Only the lift decides: pressed on 0 and lifted on 1 gives 1, and segment 0 is never
    // reported.
    finger_->release(c, middleOf(c, 1));
    finger_->press(c, middleOf(c, 2));
    finger_->moveTo(c, Point(150, 200));  // off the control
    finger_->release(c, Point(150, 200));
    EXPECT_EQ(changes, (QList<int>{1}));
    EXPECT_EQ(c->selectedSegmentIndex(), 1);
}

TEST_F(SegmentsTest, DisabledSegmentsAndADisabledControlTakeNoTouch)
{
    SegmentedControl* c = make({"A", "B", "C"});
    // With an index this turns off one segment; line by line below, the form without an index
    // turns off the whole control.
    c->setEnabled(false, 1);
    finger_->tap(c, middleOf(c, 1));
    EXPECT_TRUE(changes.isEmpty());
    c->setEnabled(false);
    finger_->tap(c, middleOf(c, 2));
    EXPECT_TRUE(changes.isEmpty());
    c->setEnabled(true);
    finger_->tap(c, middleOf(c, 2));
    EXPECT_EQ(changes, (QList<int>{2}));
}

TEST_F(SegmentsTest, CodeChoosesWithoutSendingAndAChoiceOutsideTheSegmentsChoosesNone)
{
    SegmentedControl* c = make({"A", "B"});
    c->setSelectedSegmentIndex(1);
    EXPECT_EQ(c->selectedSegmentIndex(), 1);
    c->setSelectedSegmentIndex(5);
    EXPECT_EQ(c->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    c->setSelectedSegmentIndex(-3);
    EXPECT_EQ(c->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SegmentsTest, InsertingAndRemovingSegmentsKeepsTheChoiceOnItsSegment)
{
    SegmentedControl* c = make({"A", "B", "C"});
    c->setSelectedSegmentIndex(1);
    c->insertSegmentWithTitle(QStringLiteral("first"), 0);
    EXPECT_EQ(c->selectedSegmentIndex(), 2);
    EXPECT_EQ(c->titleForSegmentAtIndex(2), QStringLiteral("B"));
    // An index past the end is brought back to the end: there are four segments by now, so 99
    // becomes 4.
    c->insertSegmentWithTitle(QStringLiteral("last"), 99);
    EXPECT_EQ(c->titleForSegmentAtIndex(4), QStringLiteral("last"));
    c->removeSegmentAtIndex(0);
    EXPECT_EQ(c->selectedSegmentIndex(), 1);
    // Removing the chosen segment itself clears the choice; it does not pass to a neighbour.
    c->removeSegmentAtIndex(1);
    EXPECT_EQ(c->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    c->removeSegmentAtIndex(17);  // nothing there
    EXPECT_EQ(c->numberOfSegments(), 3);
    c->removeAllSegments();
    EXPECT_EQ(c->segmentAtPoint(Point(5, 5)), SegmentedControl::kNoSegment);
    finger_->tap(c);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(SegmentsTest, AMomentaryControlSendsEveryTapAndKeepsNoChoice)
{
    SegmentedControl* c = make({"A", "B"});
    c->setSelectedSegmentIndex(0);
    // Turning on momentary mode also drops a choice made earlier.
    c->setMomentary(true);
    EXPECT_EQ(c->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    finger_->tap(c, middleOf(c, 1));
    finger_->tap(c, middleOf(c, 1));
    // Both taps send an event although they hit the same segment, and the listener already reads
    // kNoSegment while the event is being sent.
    EXPECT_EQ(changes, (QList<int>{SegmentedControl::kNoSegment, SegmentedControl::kNoSegment}));
}

TEST(ProgressViewTest, ProgressStaysBetweenNothingAndAll)
{
    ProgressView bar;
    // NaN needs its own case because every comparison with it is false, so a plain min and max
    // clamp may let it through; here it must become 0.
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {-3.f, 0.f}, {1.f, 1.f}, {7.f, 1.f}, {std::numeric_limits<float>::quiet_NaN(), 0.f},
        {std::numeric_limits<float>::infinity(), 1.f}, {0.5f, 0.5f},
    };
    for (const auto& [given, shown] : cases) {
        bar.setProgress(given);
        EXPECT_EQ(bar.progress(), shown) << given;
    }
    // This reads the value left by the last case, 0.5, so that case has to stay last.
    EXPECT_EQ(bar.accessibilityValue(), QStringLiteral("50%"));
}
