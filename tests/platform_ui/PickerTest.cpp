// The picker view and the time-of-day picker, driven by a finger: drags
// settle on the nearest row, taps turn by one, the delegate hears only the
// user's choices; the time wheels follow the minute interval and the half of the day.
#include "UiTestSupport.h"

#include "DatePicker.h"
#include "PickerView.h"

using namespace ui_test;

namespace {
// Serves as data source and delegate at once. The rows are public so that a test can change them
// under the picker, which learns of it by a reload. Choices are kept as row first, then component,
// the order in which the delegate receives them.
class Fruit : public PickerViewDataSource, public PickerViewDelegate {
public:
    QStringList rows{"Apple", "Banana", "Cherry", "Damson", "Elder"};
    QList<std::pair<int, int>> chosen;
    int numberOfComponentsInPickerView(PickerView*) override { return 1; }
    int pickerViewNumberOfRowsInComponent(PickerView*, int) override { return int(rows.size()); }
    // An index outside the list gives an empty string instead of failing.
    QString pickerViewTitleForRow(PickerView*, int row, int) override { return rows.value(row); }
    void pickerViewDidSelectRow(PickerView*, int row, int component) override { chosen.append({row, component}); }
};

class PickerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        picker_ = new PickerView(Rect(0, 200, 320, PickerView::kHeight));
        picker_->setDataSource(&fruit_);
        picker_->setDelegate(&fruit_);
        window_->addSubview(picker_);
        settle();
    }
    // The middle of the picker, where the selected row lies. The tests measure drags and taps from
    // here in row heights.
    Point band() const { return Point(160, PickerView::kHeight / 2); }
    Fruit fruit_;
    PickerView* picker_ = nullptr;
};
}

TEST_F(PickerTest, FirstRowIsSelectedAndSelectRowIsNotReported)
{
    EXPECT_EQ(picker_->numberOfComponents(), 1);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
    picker_->selectRow(3, 0, false);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 3);
    // A row past the end is held to the last one, index 4 of five rows.
    picker_->selectRow(99, 0, false);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 4);
    EXPECT_TRUE(fruit_.chosen.isEmpty());
    // There is only component 0, so asking for another gives -1.
    EXPECT_EQ(picker_->selectedRowInComponent(1), -1);
}

TEST_F(PickerTest, DragSettlesOnTheNearestRowAndTellsTheDelegate)
{
    // Two rows and a bit upwards: the wheel turns on by two.
    finger_->drag(picker_, band(), band() - Point(0, 2.3 * PickerView::kRowHeight));
    // The wheel needs time on the test clock to settle before the selection is read.
    advance(1);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 2);
    ASSERT_EQ(fruit_.chosen.size(), 1);
    EXPECT_EQ(fruit_.chosen.first(), std::make_pair(2, 0));
    // Far past the last row: it stops at the last.
    finger_->drag(picker_, band(), band() - Point(0, 20 * PickerView::kRowHeight));
    advance(1);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 4);
}

TEST_F(PickerTest, TapBelowOrAboveTheBandTurnsByOneRow)
{
    // One row height below the middle lies the next row, so the selection goes from 0 to 1.
    finger_->tap(picker_, band() + Point(0, PickerView::kRowHeight));
    advance(1);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 1);
    finger_->tap(picker_, band() - Point(0, PickerView::kRowHeight));
    advance(1);
    EXPECT_EQ(picker_->selectedRowInComponent(0), 0);
    finger_->tap(picker_, band());  // on the band: nothing
    // Two taps turned the wheel and were reported; the one on the band adds nothing.
    EXPECT_EQ(fruit_.chosen.size(), 2);
}

TEST_F(PickerTest, ReloadKeepsTheSelectionWithinTheRows)
{
    picker_->selectRow(4, 0, false);
    // Row 4 no longer exists among two rows, so the reload brings the selection down to the last,
    // row 1.
    fruit_.rows = {"Fig", "Grape"};
    picker_->reloadAllComponents();
    EXPECT_EQ(picker_->selectedRowInComponent(0), 1);
    fruit_.rows.clear();
    picker_->reloadAllComponents();
    // Without rows nothing can be selected, and -1 says so.
    EXPECT_EQ(picker_->selectedRowInComponent(0), -1);
    EXPECT_EQ(picker_->titleForRow(0, 0), QString());
}

TEST_F(PickerTest, TimeWheelsFollowTheIntervalAndTheHalfOfTheDay)
{
    auto* time = new DatePicker(Rect(0, 0, 320, PickerView::kHeight));
    window_->addSubview(time);
    time->setUsesTwelveHours(false);
    time->setMinuteInterval(5);
    const QDate day(2024, 3, 9);
    time->setDate(QDateTime(day, QTime(13, 37), time->timeZone()));
    // With steps of five minutes, 13:37 can't be shown on the wheels and becomes 13:35.
    EXPECT_EQ(time->date(), QDateTime(day, QTime(13, 35), time->timeZone()));
    PickerView* wheels = time->pickerView();
    EXPECT_EQ(wheels->numberOfRowsInComponent(0), 24);
    // 60 minutes in steps of 5 make 12 rows, and row 7 stands for 7 * 5 = 35.
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12);
    EXPECT_EQ(wheels->titleForRow(7, 1), QStringLiteral("35"));

    time->setUsesTwelveHours(true);
    EXPECT_EQ(wheels->numberOfComponents(), 3);
    // The twelve-hour wheel begins with 12 in row 0, so one o'clock is row 1. On the third wheel
    // row 1 is the afternoon.
    EXPECT_EQ(wheels->selectedRowInComponent(0), 1);
    EXPECT_EQ(wheels->selectedRowInComponent(2), 1);
    EXPECT_EQ(wheels->titleForRow(0, 0), QStringLiteral("12"));
    // Changing the way the time is shown leaves the time itself alone.
    EXPECT_EQ(time->date().time(), QTime(13, 35));

    int changes = 0;
    QObject counter;
    time->addTarget(Action(&counter, QStringLiteral("changed"), [&](QObject*, const Event*) { ++changes; }), Control::ValueChanged);
    // The half of the day turns to the morning: 1:35 AM.
    finger_->tap(wheels, wheels->rectForComponent(2).center() - Point(0, PickerView::kRowHeight));
    advance(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(time->date().time(), QTime(1, 35));
    savePng(time, QStringLiteral("time-picker"));
}
