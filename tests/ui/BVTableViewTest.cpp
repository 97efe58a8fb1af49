// The gesture table on the manual clock: taps, the hold and its swallowed
// end, the swipes and their veto, the start-of-touch report, controls inside
// rows, and the loading indicator kept above the rows.
#include "UiTestSupport.h"

#include "BVTableView.h"
#include "Label.h"
#include "Switch.h"

using namespace ui_test;

namespace {
// A list screen's side of the table: rows, and a record of what the table told it.
class ListScreen : public QObject,
               public TableViewDataSource,
               public TableViewDelegate,
               public BVHitNotification,
               public BVDirectPlay,
               public BVWillSwipe,
               public BVBackOut,
               public BVShowNowPlaying {
public:
    int rows = 5;
    bool allowSwipes = true;
    QList<IndexPath> selected;
    QList<IndexPath> held;
    QList<int> asked;
    int backOuts = 0;
    QList<QObject*> nowPlaying;
    int hits = 0;
    bool highlightedAtHit = false;
    BVTableView* table = nullptr;

    int tableViewNumberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* t, const IndexPath& p) override
    {
        // The rows share one identifier, so a dequeued cell may still carry another row's text;
        // the label is therefore set on each call.
        TableViewCell* cell = t->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("Row"));
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(p.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selected.append(p); }

    void hitNotification(const TouchSet& touches, const Event&) override
    {
        ++hits;
        // Looks at the touched row at the very moment of the report, so a test can tell whether
        // the highlight came first. Where no cell is found, false is recorded.
        const IndexPath p = table->indexPathForRowAtPoint(touches.anyObject()->locationInView(table));
        TableViewCell* cell = table->cellForRowAtIndexPath(p);
        highlightedAtHit = cell && cell->isHighlighted();
    }
    void directPlayWithIndexPath(const IndexPath& p) override { held.append(p); }
    bool willSwipe(int direction, const Event&) override
    {
        // Noted before the answer is given, so a vetoed swipe still leaves its entry.
        asked.append(direction);
        return allowSwipes;
    }
    void backOut() override { ++backOuts; }
    void showNowPlaying(QObject* sender) override { nowPlaying.append(sender); }
};

// Only the platform's delegate: the table must not ask for what it lacks.
class PlainScreen : public QObject, public TableViewDataSource, public TableViewDelegate {
public:
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 3; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        return new TableViewCell(TableViewCell::Style::Default, QStringLiteral("Row"));
    }
};

// Puts the table into the window with ListScreen as both data source and delegate. Tests drive it
// with finger_ and advance(), then read what ListScreen recorded.
class BVTableViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        table_ = new BVTableView(Rect(0, 20, 320, 460));
        // Must be set before the first touch, because hitNotification dereferences it.
        screen_.table = table_;
        table_->setDataSource(&screen_);
        table_->setDelegate(&screen_);
        window_->addSubview(table_);
        settle();
    }
    Point rowCenter(int row) { return table_->rectForRowAtIndexPath(IndexPath(0, row)).center(); }
    TableViewCell* cell(int row) { return table_->cellForRowAtIndexPath(IndexPath(0, row)); }

    ListScreen screen_;
    BVTableView* table_ = nullptr;
};
}

TEST_F(BVTableViewTest, ATapLiftedAfterHalfASecondSelectsTheRowAndNeverHolds)
{
    finger_->press(table_, rowCenter(1));
    // Half a second is short of the 0.75 at which a hold fires. The two seconds after the release
    // would expose a hold timer left running.
    advance(0.5);
    finger_->release(table_, rowCenter(1));
    advance(2);
    EXPECT_EQ(screen_.selected, QList<IndexPath>{IndexPath(0, 1)});
    EXPECT_TRUE(screen_.held.isEmpty());
}

TEST_F(BVTableViewTest, AHoldFiresOnceDeselectsFadesTheHighlightAndItsReleaseDoesNotSelect)
{
    // Selecting from code is not reported to the delegate, so the selected list stays empty; the
    // row just gives the hold something to deselect.
    table_->selectRowAtIndexPath(IndexPath(0, 2), false, TableView::ScrollPosition::None);
    finger_->press(table_, rowCenter(2));
    advance(0.74);
    EXPECT_TRUE(screen_.held.isEmpty());
    // Brings the press to 0.74 + 0.01 = 0.75 seconds, the moment the hold fires.
    advance(0.01);
    EXPECT_EQ(screen_.held, QList<IndexPath>{IndexPath(0, 2)});
    EXPECT_FALSE(table_->indexPathForSelectedRow().isValid());
    EXPECT_TRUE(cell(2)->isHighlighted());
    // The row is still lit 0.29 seconds after the hold and no longer at 0.31, so the highlight
    // ends about 0.3 seconds after it.
    advance(0.29);
    EXPECT_TRUE(cell(2)->isHighlighted());
    advance(0.02);
    EXPECT_FALSE(cell(2)->isHighlighted());

    // Three more seconds with the finger down must not fire a second hold.
    advance(3);
    finger_->release(table_, rowCenter(2));
    EXPECT_EQ(screen_.held.size(), 1);
    EXPECT_TRUE(screen_.selected.isEmpty());

    // The next tap is a tap again.
    finger_->tap(table_, rowCenter(3));
    EXPECT_EQ(screen_.selected, QList<IndexPath>{IndexPath(0, 3)});
}

TEST_F(BVTableViewTest, AHoldBelowTheLastRowReportsNothingAndItsEndIsSwallowed)
{
    // Row 4 is the last of five, so there is no row 60 points under its bottom edge. The hold time
    // still runs out there, but there is no index path to report.
    const Point below(160, table_->rectForRowAtIndexPath(IndexPath(0, 4)).bottom() + 60);
    finger_->press(table_, below);
    advance(0.8);
    finger_->release(table_, below);
    EXPECT_TRUE(screen_.held.isEmpty());
    EXPECT_TRUE(screen_.selected.isEmpty());

    // The swallowing must end with the touch that caused it, even though that touch reported no
    // row; otherwise this tap would be lost.
    finger_->tap(table_, rowCenter(0));
    EXPECT_EQ(screen_.selected, QList<IndexPath>{IndexPath(0, 0)});
}

namespace {
// One move during a press, measured from the pressed point, and whether the hold should survive
// it. The name becomes the test's suffix, so it must be unique and hold just letters, digits or
// underscores.
struct HoldMove {
    const char* name;
    Point offset;
    bool fires;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// HoldMove. Without it a failure would print the struct as raw bytes.
void PrintTo(const HoldMove& m, std::ostream* os) { *os << m.name; }

class HoldMoveTest : public BVTableViewTest, public ::testing::WithParamInterface<HoldMove> {};
}

TEST_P(HoldMoveTest, AFingerThatMovesThreePointsCancelsTheHold)
{
    const HoldMove m = GetParam();
    finger_->press(table_, rowCenter(2));
    // The finger moves at once and then rests until 0.75 seconds. Two points to the right or down
    // leave the hold to fire; three points right, left or up cancel it.
    finger_->moveTo(table_, rowCenter(2) + m.offset);
    advance(0.75);
    EXPECT_EQ(screen_.held.size(), m.fires ? 1 : 0);
    finger_->release(table_, rowCenter(2) + m.offset);
}

INSTANTIATE_TEST_SUITE_P(Moves, HoldMoveTest,
                         ::testing::Values(HoldMove{"TwoRight", Point(2, 0), true}, HoldMove{"TwoDown", Point(0, 2), true},
                                           HoldMove{"ThreeRight", Point(3, 0), false},
                                           HoldMove{"ThreeLeft", Point(-3, 0), false},
                                           HoldMove{"ThreeUp", Point(0, -3), false}),
                         [](const ::testing::TestParamInfo<HoldMove>& info) { return std::string(info.param.name); });

namespace {
// The offset is the whole drag, made in one move. The cases bracket the limits: 12 points sideways
// count and 9 do not, and with 12 sideways a drift of 4 is tolerated while 6 is not.
struct SwipeCase {
    const char* name;
    Point offset;
    int code;  // 0: no swipe
};
void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.name; }

class SwipeTest : public BVTableViewTest, public ::testing::WithParamInterface<SwipeCase> {};
}

TEST_P(SwipeTest, ASidewaysDragReportsItsDirectionCode)
{
    const SwipeCase c = GetParam();
    const Point from = rowCenter(2);
    finger_->press(table_, from);
    finger_->moveTo(table_, from + c.offset);
    finger_->release(table_, from + c.offset);

    // A drag that is no swipe must not even reach willSwipe, while a real one asks once.
    if (c.code == 0) {
        EXPECT_TRUE(screen_.asked.isEmpty());
    } else {
        EXPECT_EQ(screen_.asked, QList<int>{c.code});
    }
    EXPECT_EQ(screen_.backOuts, c.code == BVTableView::kSwipeRight ? 1 : 0);
    // The table passes itself as the sender, hence table_ in the expected list.
    EXPECT_EQ(screen_.nowPlaying, c.code == BVTableView::kSwipeLeft ? QList<QObject*>{table_} : QList<QObject*>{});
    EXPECT_TRUE(screen_.held.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drags, SwipeTest,
                         ::testing::Values(SwipeCase{"RightWithFourDown", Point(12, 4), BVTableView::kSwipeRight},
                                           SwipeCase{"LeftWithFourDown", Point(-12, 4), BVTableView::kSwipeLeft},
                                           SwipeCase{"RightWithFourUp", Point(12, -4), BVTableView::kSwipeRight},
                                           SwipeCase{"RightWithSixDown", Point(12, 6), 0},
                                           SwipeCase{"NineRight", Point(9, 0), 0}),
                         [](const ::testing::TestParamInfo<SwipeCase>& info) { return std::string(info.param.name); });

TEST_F(BVTableViewTest, OneLongDragGoesBackOnceAndTheNextDragAgain)
{
    // 120 points in 12 steps are 10 a step, so the finger passes the swipe distance early and
    // keeps moving. One question and one step back show that the rest of the drag is ignored.
    finger_->drag(table_, rowCenter(1), rowCenter(1) + Point(120, 2), 12);
    EXPECT_EQ(screen_.backOuts, 1);
    EXPECT_EQ(screen_.asked.size(), 1);

    // A new touch arms the detection again, and its direction is judged afresh: 60 points to the
    // left show Now Playing and leave backOuts at 1.
    finger_->drag(table_, rowCenter(3), rowCenter(3) + Point(-60, 0), 6);
    EXPECT_EQ(screen_.backOuts, 1);
    EXPECT_EQ(screen_.nowPlaying.size(), 1);
}

TEST_F(BVTableViewTest, AVetoedSwipeDoesNothing)
{
    screen_.allowSwipes = false;
    finger_->drag(table_, rowCenter(1), rowCenter(1) + Point(40, 0), 4);
    finger_->drag(table_, rowCenter(1), rowCenter(1) + Point(-40, 0), 4);
    // Both drags were recognised and asked about, so it is the veto, not a missed swipe, that
    // keeps the results below empty.
    EXPECT_EQ(screen_.asked, (QList<int>{BVTableView::kSwipeRight, BVTableView::kSwipeLeft}));
    EXPECT_EQ(screen_.backOuts, 0);
    EXPECT_TRUE(screen_.nowPlaying.isEmpty());
}

TEST_F(BVTableViewTest, EveryTouchIsReportedBeforeTheTableHighlightsTheRow)
{
    finger_->press(table_, rowCenter(1));
    EXPECT_EQ(screen_.hits, 1);
    // During the report the row was still unlit, and right after the press it is lit. A screen can
    // thus react to a touch, such as by closing a field, before the row does.
    EXPECT_FALSE(screen_.highlightedAtHit);
    EXPECT_TRUE(cell(1)->isHighlighted());
    finger_->release(table_, rowCenter(1));
    EXPECT_EQ(screen_.selected.size(), 1);
}

TEST_F(BVTableViewTest, ASwitchInsideARowKeepsItsTouches)
{
    auto* control = new Switch(Rect(200, 8, Switch::kWidth, Switch::kHeight));
    cell(1)->contentView()->addSubview(control);
    settle();
    const Point onSwitch = control->bounds().center();
    finger_->press(control, onSwitch);
    // One second is longer than a hold needs, so a table that followed this touch would report
    // one.
    advance(1);
    finger_->release(control, onSwitch);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(screen_.hits, 0);
    EXPECT_TRUE(screen_.held.isEmpty());
    EXPECT_TRUE(screen_.selected.isEmpty());
}

TEST_F(BVTableViewTest, ADelegateWithoutTheOptionalOperationsIsNotAsked)
{
    PlainScreen plain;
    // PlainScreen implements none of the BV interfaces, so the touch report, hold and swipe must
    // be skipped. The counters checked below belong to screen_, the former delegate, and show that
    // it is not called any more either.
    table_->setDelegate(&plain);
    table_->setDataSource(&plain);
    table_->reloadData();
    settle();
    finger_->press(table_, rowCenter(0));
    advance(1);
    finger_->release(table_, rowCenter(0));
    finger_->drag(table_, rowCenter(1), rowCenter(1) + Point(40, 0), 4);
    EXPECT_EQ(screen_.hits, 0);
    EXPECT_TRUE(screen_.held.isEmpty());
    EXPECT_EQ(screen_.backOuts, 0);
}

TEST_F(BVTableViewTest, TheLoadingIndicatorStaysAboveRowsAddedWhileItShows)
{
    screen_.rows = 2;
    table_->reloadData();
    settle();
    auto* spinner = new View(Rect(110, 150, 100, 100));
    // The tag is what marks this plain View as the loading indicator for spinner().
    spinner->setTag(BVTableView::kSpinnerTag);
    table_->addSubview(spinner);
    EXPECT_EQ(table_->spinner(), spinner);

    // Two rows and six inserted paths make 8. The data source must give the new count before the
    // insertion is announced, or the two would disagree.
    screen_.rows = 8;
    table_->insertRowsAtIndexPaths({IndexPath(0, 2), IndexPath(0, 3), IndexPath(0, 4), IndexPath(0, 5), IndexPath(0, 6),
                                    IndexPath(0, 7)},
                                   TableView::RowAnimation::None);
    settle();
    const QList<View*> order = table_->subviews();
    // Later subviews lie above earlier ones, so a cell's index has to be lower than the
    // indicator's.
    const int spinnerAt = int(order.indexOf(spinner));
    int cells = 0;
    for (int i = 0; i < order.size(); ++i) {
        if (qobject_cast<TableViewCell*>(order[i])) {
            ++cells;
            EXPECT_LT(i, spinnerAt) << "row above the indicator";
        }
    }
    // Without this count the loop would also pass if it found no cells.
    EXPECT_EQ(cells, 8);

    spinner->removeFromSuperview();
    EXPECT_EQ(table_->spinner(), nullptr);
    // Adding a row once the indicator is gone must not put it back on the table.
    screen_.rows = 9;
    table_->insertRowsAtIndexPaths({IndexPath(0, 8)}, TableView::RowAnimation::None);
    settle();
    EXPECT_EQ(spinner->superview(), nullptr);
    // Off the table, the view has no superview to dispose of it, so the test deletes it.
    delete spinner;
}
