// Paging in the scroll view, the page control and the system-volume view.
#include "UiTestSupport.h"

#include "NotificationCenter.h"
#include "PageControl.h"
#include "ScrollView.h"
#include "Slider.h"
#include "SystemVolume.h"
#include "VolumeView.h"

using namespace ui_test;

namespace {
// Content 1500 points wide in a view of 300 gives five pages, resting at offsets 0, 300, 600, 900
// and 1200.
class PagingTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        scroll_ = new ScrollView(Rect(0, 20, 300, 200));
        scroll_->setPagingEnabled(true);
        scroll_->setContentSize(Size(1500, 200));
        scroll_->setScrollDelegate(&recorder_);
        window_->addSubview(scroll_);
    }

    // Counts how often the scroll view reports that it has come to rest.
    struct Recorder : ScrollViewDelegate {
        int ends = 0;
        void scrollViewDidEndDecelerating(ScrollView*) override { ++ends; }
    };

    // A horizontal drag of dx points taking the given time per step.
    void drag(qreal dx, double secondsPerStep)
    {
        // The start lies inside the scroll view, which covers 0 to 300 across and 20 to 220 down
        // in the window.
        const Point start(150, 100);
        finger_->press(window_.get(), start);
        // Five equal steps make the speed: dx of -100 at 0.2 s moves 20 points a step, or 100
        // points a second. A negative dx moves the finger left and raises the offset.
        for (int i = 1; i <= 5; ++i) {
            advance(secondsPerStep);
            finger_->moveTo(window_.get(), Point(start.x() + dx * i / 5, start.y()));
        }
        finger_->release(window_.get(), Point(start.x() + dx, start.y()));
    }

    ScrollView* scroll_ = nullptr;
    Recorder recorder_;
};
}

TEST_F(PagingTest, ASlowDragComesToRestOnTheNearestPage)
{
    scroll_->setContentOffset(Point(300, 0));
    drag(-100, 0.2);  // less than half a page
    // The finger leaves the offset near 400, and 300 is closer than 600.
    EXPECT_EQ(scroll_->contentOffset(), Point(300, 0));
    drag(-200, 0.2);  // more than half
    // This time it is let go near 500, which is closer to 600.
    EXPECT_EQ(scroll_->contentOffset(), Point(600, 0));
    EXPECT_EQ(recorder_.ends, 2);
}

TEST_F(PagingTest, AFlickTurnsOnePageAndNoMore)
{
    scroll_->setContentOffset(Point(600, 0));
    // 12 points in 0.01 s is 1200 points a second. By distance alone, an offset near 540 would
    // return to 600; the speed decides instead.
    drag(60, 0.01);  // short but fast: back one page
    EXPECT_EQ(scroll_->contentOffset(), Point(300, 0));
    // However far and fast, one page from where the drag began.
    drag(-290, 0.005);
    EXPECT_EQ(scroll_->contentOffset(), Point(600, 0));
}

TEST_F(PagingTest, PagesFollowTheViewsWidth)
{
    scroll_->setFrame(Rect(0, 20, 250, 200));
    scroll_->setContentOffset(Point(250, 0));
    // From 250 the drag ends near 420. With pages of 250 the nearest is 500; with the old width of
    // 300 it would have been 300.
    drag(-170, 0.2);  // more than half of 250, less than half of 300
    EXPECT_EQ(scroll_->contentOffset(), Point(500, 0));
}

TEST_F(PagingTest, APageControlTapGoesOnePageTowardsTheTappedSide)
{
    auto* dots = new PageControl(Rect(0, 300, 320, 36));
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    window_->addSubview(dots);
    QList<int> changes;
    dots->addTarget(Action(window_.get(), QStringLiteral("changed"), [&](QObject*, const Event*) { changes << dots->currentPage(); }),
                    Control::ValueChanged);
    finger_->tap(dots, Point(300, 18));
    finger_->tap(dots, Point(300, 18));  // already on the last page: nothing
    finger_->tap(dots, Point(10, 18));
    finger_->tap(dots, Point(10, 18));
    finger_->tap(dots, Point(10, 18));
    // The first tap goes from 1 to 2, and the third and fourth go to 1 and 0. The second and fifth
    // hit an end and send nothing.
    EXPECT_EQ(changes, (QList<int>{2, 1, 0}));

    // Too high a page is held to the last one, here 2 of pages 0 to 2.
    dots->setCurrentPage(7);
    EXPECT_EQ(dots->currentPage(), 2);
    dots->setHidesForSinglePage(true);
    dots->setNumberOfPages(1);
    EXPECT_TRUE(dots->isHidden());
    EXPECT_EQ(dots->currentPage(), 0);
}

TEST_F(PagingTest, TheVolumeViewSetsAndFollowsTheSystemVolume)
{
    // The volume is one object shared by the whole process, so it is reset before the test, to
    // start at 0.5, and again at the end for the tests that follow.
    SystemVolume::shared().resetForTests();
    auto* volume = new VolumeView(Rect(20, 300, 280, 30));
    window_->addSubview(volume);
    QList<double> posted;
    NotificationCenter::defaultCenter().addObserver(volume, QString(SystemVolume::notificationName), nullptr, [&](const Notification& n) {
        posted << n.userInfo.value(QString(SystemVolume::volumeKey)).toDouble();
    });
    ASSERT_NE(volume->slider(), nullptr);
    EXPECT_FLOAT_EQ(volume->slider()->value(), 0.5f);

    SystemVolume::shared().stepUp();
    EXPECT_FLOAT_EQ(volume->slider()->value(), 0.5f + SystemVolume::kKeyStep);

    // The drag starts at the middle of the 280-point slider, near the knob, and ends one point
    // short of its right edge.
    finger_->drag(volume->slider(), Point(140, 15), Point(279, 15), 4);
    EXPECT_FLOAT_EQ(SystemVolume::shared().level(), volume->slider()->value());
    EXPECT_GT(SystemVolume::shared().level(), 0.9f);
    // At least one post comes from the key step and one from the drag; how many the drag sends is
    // left open.
    ASSERT_GE(posted.size(), 2);
    EXPECT_FLOAT_EQ(float(posted.last()), SystemVolume::shared().level());
    SystemVolume::shared().resetForTests();
}
