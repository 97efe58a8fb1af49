// The base table screen inside a navigation stack: its look, the Now Playing
// shortcut and swipes, closing the edited field, the swipe veto while a
// field is edited, Return in a row's field, the view moves for time inputs
// and the confirming button of its action sheets.
#include "UiTestSupport.h"

#include "ActionSheet.h"
#include "AppScreenDelegate.h"
#include "BVFundament.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Keyboard.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TableViewControllerZorvo.h"
#include "TextField.h"
#include "TimeInputField.h"
#include "ZVPlumexButton.h"

using namespace ui_test;

namespace {
// Stands in for the time-entry field until it exists.
class TimeEntry : public TextField, public TimeInputField {
public:
    // The default is a time picker. Passing false gives a time input that is none, which the
    // screen answers with keyboard height 165 instead of 210.
    explicit TimeEntry(const Rect& frame, bool timePicker = true) : TextField(frame), timePicker_(timePicker) {}
    bool isTimePicker() const override { return timePicker_; }

private:
    bool timePicker_;
};

// Stands in for the application delegate's Now Playing screen.
class NowPlayingStandIn : public AppScreenDelegate {
public:
    ViewController* getNowPlaying() override
    {
        // Built on the first request and then handed out again, so the shortcut can find the same
        // object on the stack. The QPointer turns null if the screen is deleted, and the next
        // request then builds a new one.
        if (!screen) {
            screen = new ViewController(&owner);
            screen->setTitle(QStringLiteral("Now Playing"));
        }
        return screen;
    }
    QObject owner;
    QPointer<ViewController> screen;
};

// A settings-like form: a text field row, a plain row and a time row.
class FormScreen : public BVFundament {
public:
    QPointer<TextField> field;
    QPointer<TimeEntry> time;
    QList<IndexPath> selected;
    // When true, the base class does not hear of a touch's start, so a touch on a row leaves the
    // edited field open. A swipe can then run during an edit.
    bool replaceHitNotification = false;

    void viewDidLoad() override
    {
        BVFundament::viewDidLoad();
        tableView()->setAllowsSelectionDuringEditing(true);
        setTitle(QStringLiteral("Settings"));
    }
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView*, int section) override { return section == 0 ? 3 : 2; }
    QString tableViewTitleForHeaderInSection(TableView*, int section) override
    {
        return section == 0 ? QStringLiteral("Player") : QStringLiteral("Library");
    }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& p) override
    {
        // Each row has its own identifier, such as Row0.2 for the time row, so a cell with a field
        // is reused for that same row. The early return keeps field and time from being created
        // again.
        const QString id = QStringLiteral("Row%1.%2").arg(p.section()).arg(p.row());
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(id);
        if (cell)
            return cell;
        cell = new TableViewCell(TableViewCell::Style::Default, id);
        static const QStringList texts = {QStringLiteral("Name"), QStringLiteral("Show Artwork"), QStringLiteral("Alarm"),
                                          QStringLiteral("Flush Cache"), QStringLiteral("Party Mode")};
        // Section 0 has three rows, hence section * 3 + row: section 1, row 1 gives 4, Party Mode.
        cell->textLabel()->setText(texts.value(p.section() * 3 + p.row()));
        if (p == IndexPath(0, 0)) {
            field = new TextField(Rect(110, 7, 170, 30));
            field->setText(QStringLiteral("Kitchen"));
            field->setDelegate(this);
            cell->contentView()->addSubview(field);
        } else if (p == IndexPath(0, 2)) {
            time = new TimeEntry(Rect(110, 7, 170, 30));
            time->setText(QStringLiteral("07:30"));
            time->setDelegate(this);
            cell->contentView()->addSubview(time);
        }
        return cell;
    }
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        return TableViewCell::EditingStyle::None;
    }
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selected.append(p); }
    void hitNotification(const TouchSet& touches, const Event& event) override
    {
        if (!replaceHitNotification)
            BVFundament::hitNotification(touches, event);
    }
};

class BVFundamentTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AppScreenDelegate::install(&nowPlaying_);
        screen_ = new FormScreen();
        screen_->setParent(&owner_);
        nav_ = new NavigationController(screen_);
        window_->setRootViewController(nav_);
        settle();
    }
    void TearDown() override
    {
        UiTest::TearDown();
        // The installed object is a member of the fixture and dies with it, so the delegate is
        // cleared here; a later test would otherwise find a dangling pointer.
        AppScreenDelegate::install(nullptr);
    }
    TableView* table() { return screen_->tableView(); }
    Point rowCenter(int section, int row) { return table()->rectForRowAtIndexPath(IndexPath(section, row)).center(); }
    void swipe(qreal dx)
    {
        // Starts on the plain row Show Artwork, clear of both fields, and moves in a single step
        // with one point of vertical drift.
        const Point from = rowCenter(0, 1);
        finger_->press(table(), from);
        finger_->moveTo(table(), from + Point(dx, 1));
        finger_->release(table(), from + Point(dx, 1));
        settle();
    }

    NowPlayingStandIn nowPlaying_;
    QObject owner_;
    FormScreen* screen_ = nullptr;
    NavigationController* nav_ = nullptr;
};
}

TEST_F(BVFundamentTest, TheTableIsAGroupedGestureTableInEditingModeOnThePaleBackground)
{
    screen_->createRightBarButton();
    settle();
    // The cast proves that the base class made the gesture table and not a plain TableView. It
    // must stop the test on null, since the lines below use the pointer.
    auto* table = qobject_cast<BVTableView*>(screen_->tableView());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->style(), TableView::Style::Grouped);
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(table->backgroundColor(), QColor(243, 247, 252));
    BarButtonItem* right = screen_->navigationItem()->rightBarButtonItem();
    ASSERT_NE(right, nullptr);
    auto* button = qobject_cast<ZVPlumexButton*>(right->customView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame().size(), Size(59, 32));
    savePng(window_.get(), QStringLiteral("base_table_screen"));
}

TEST_F(BVFundamentTest, TheShortcutPushesNowPlayingOnceAndReturnsToItWhenItIsLowerOnTheStack)
{
    screen_->createRightBarButton();
    settle();
    finger_->tap(screen_->navigationItem()->rightBarButtonItem()->customView());
    settle();
    ViewController* np = nowPlaying_.screen;
    ASSERT_NE(np, nullptr);
    EXPECT_EQ(nav_->topViewController(), np);
    EXPECT_TRUE(np->hidesBottomBarWhenPushed());

    // Now Playing is already on top here, so a second call has to leave the stack at two screens.
    TableViewControllerZorvo::showNowPlaying(screen_);
    EXPECT_EQ(nav_->viewControllers().size(), 2);

    auto* next = new FormScreen();
    next->setParent(&owner_);
    nav_->pushViewController(next, false);
    settle();
    // The stack is now screen_, np, next. The shortcut must go back to np instead of pushing it a
    // second time, which drops next and leaves two screens.
    next->showNowPlaying(nullptr);
    settle();
    EXPECT_EQ(nav_->viewControllers(), (QList<ViewController*>{screen_, np}));
}

TEST_F(BVFundamentTest, WithoutANowPlayingScreenTheShortcutDoesNothing)
{
    AppScreenDelegate::install(nullptr);
    screen_->showNowPlaying(nullptr);
    settle();
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{screen_});
}

TEST_F(BVFundamentTest, ASwipeLeftShowsNowPlayingAndASwipeRightIsIgnoredWithoutBackOut)
{
    // The right swipe comes first, while the stack holds a single screen; had it navigated, the
    // check would see it before the left swipe pushes Now Playing.
    swipe(20);
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{screen_});
    swipe(-20);
    EXPECT_EQ(nav_->topViewController(), nowPlaying_.screen.data());
}

TEST_F(BVFundamentTest, ATouchOnAnotherRowClosesTheFieldAndStillSelectsTheRow)
{
    TextField* field = screen_->field;
    ASSERT_NE(field, nullptr);
    finger_->tap(field);
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(screen_->currentEdit(), field);

    // The field is 170 wide, so its centre is at 85 and this tap at 115 still lands inside. A
    // touch in the field being edited must not close it.
    finger_->tap(field, field->bounds().center() + Point(30, 0));
    EXPECT_TRUE(field->isEditing());

    // The start of this touch closes the edit through hitNotification, and its end selects the
    // row; closing the field must not use the tap up.
    finger_->tap(table(), rowCenter(0, 1));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(screen_->currentEdit(), nullptr);
    EXPECT_EQ(screen_->selected, QList<IndexPath>{IndexPath(0, 1)});
}

TEST_F(BVFundamentTest, NoSwipeNavigatesWhileAFieldIsEdited)
{
    // With the base handler switched off, the touch that begins the swipe does not close the
    // field, so currentEdit is still set when the swipe is judged and the veto applies.
    screen_->replaceHitNotification = true;
    finger_->tap(screen_->field);
    ASSERT_EQ(screen_->currentEdit(), screen_->field.data());
    swipe(-20);
    EXPECT_EQ(nav_->viewControllers(), QList<ViewController*>{screen_});

    // The same swipe now closes the field as the finger goes down, so no edit is left to veto it
    // once the finger moves.
    screen_->replaceHitNotification = false;
    swipe(-20);
    EXPECT_EQ(screen_->currentEdit(), nullptr);
    EXPECT_EQ(nav_->topViewController(), nowPlaying_.screen.data());
}

TEST_F(BVFundamentTest, ReturnInARowsFieldSelectsThatRowAndKeepsTheKeyboard)
{
    TextField* field = screen_->field;
    finger_->tap(field);
    field->pressReturn();
    EXPECT_EQ(screen_->selected, QList<IndexPath>{IndexPath(0, 0)});
    EXPECT_TRUE(field->isEditing());

    // This field sits in no cell, so there is no row to select, and the list keeps the one entry
    // from the Return above.
    TextField loose(Rect(0, 0, 100, 30));
    EXPECT_FALSE(screen_->textFieldShouldReturn(&loose));
    EXPECT_EQ(screen_->selected.size(), 1);
}

TEST_F(BVFundamentTest, OnlyATimeInputInsideTheTableMovesTheViewUpAndBack)
{
    const qreal height = screen_->view()->frame().height();
    // The notification carries the time field as its object, by which the screen tells whose
    // keyboard it is. The shift shows as a smaller view height and must be undone in full, or
    // repeated edits would shrink the view further.
    Keyboard::post(Keyboard::kWillShow, screen_->time, Dict());
    EXPECT_EQ(screen_->view()->frame().height(), height - BVFundament::kKeyboardShift);
    Keyboard::post(Keyboard::kWillHide, screen_->time, Dict());
    EXPECT_EQ(screen_->view()->frame().height(), height);

    // The system keyboard of an ordinary field, and a time input elsewhere.
    finger_->tap(screen_->field);
    ASSERT_TRUE(screen_->field->isEditing());
    EXPECT_EQ(screen_->view()->frame().height(), height);
    // Also a time input, but without a superview: the type alone is not enough, the field must lie
    // in this screen's table.
    TimeEntry outside(Rect(0, 0, 100, 30));
    Keyboard::post(Keyboard::kWillShow, &outside, Dict());
    EXPECT_EQ(screen_->view()->frame().height(), height);

    EXPECT_EQ(screen_->getKeyboardHeight(screen_->time), 210);
    TimeEntry options(Rect(0, 0, 100, 30), false);
    EXPECT_EQ(screen_->getKeyboardHeight(&options), 165);
    EXPECT_EQ(screen_->getKeyboardHeight(screen_->field), 165);
}

TEST_F(BVFundamentTest, GoingOffScreenEndsTheEditAndStopsFollowingTimeInputs)
{
    finger_->tap(screen_->field);
    auto* next = new ViewController(&owner_);
    nav_->pushViewController(next, false);
    settle();
    EXPECT_FALSE(screen_->field->isEditing());
    EXPECT_EQ(screen_->currentEdit(), nullptr);
    EXPECT_FALSE(screen_->hasNotifiers());
    // Read after the push, so the comparison shows the effect of the post alone.
    const qreal height = screen_->view()->frame().height();
    Keyboard::post(Keyboard::kWillShow, screen_->time, Dict());
    EXPECT_EQ(screen_->view()->frame().height(), height);

    // Coming back has to register the notifiers again, or time inputs would no longer move the
    // view after a visit to another screen.
    nav_->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(screen_->hasNotifiers());
}

TEST_F(BVFundamentTest, OnlyTheConfirmingButtonOfTheSheetRunsTheScreensActionWithItsParameter)
{
    QList<QVariant> runs;
    // Set once for both sheets, so cancelling the first must leave the action and its parameter in
    // place for the second.
    screen_->setActionSelector([&runs](const QVariant& p) { runs.append(p); }, QStringLiteral("artcache"));
    auto show = [this] {
        auto* sheet = new ActionSheet(QStringLiteral("Flush Cache?"), screen_, QStringLiteral("Cancel"), QStringLiteral("Flush"));
        sheet->showInView(screen_->view());
        settle();
        return sheet;
    };
    ActionSheet* sheet = show();
    finger_->tap(sheet->buttonAtIndex(sheet->cancelButtonIndex()));
    settle();
    EXPECT_TRUE(runs.isEmpty());

    sheet = show();
    ASSERT_EQ(sheet->destructiveButtonIndex(), 0);
    finger_->tap(sheet->buttonAtIndex(0));
    settle();
    EXPECT_EQ(runs, QList<QVariant>{QStringLiteral("artcache")});
    // The parameter is cleared once the action has run, so a later sheet does not inherit
    // artcache.
    EXPECT_FALSE(screen_->actionParameter().isValid());
}

TEST_F(BVFundamentTest, TheCellOfAControlIsFoundThroughItsSuperviews)
{
    TableViewCell* cell = table()->cellForRowAtIndexPath(IndexPath(0, 0));
    // The field lies in the cell's contentView, so the search has to climb more than one level. A
    // cell counts as its own cell; a view with no cell above it and a null pointer both give null.
    EXPECT_EQ(TableViewControllerZorvo::cellForSubview(screen_->field), cell);
    EXPECT_EQ(TableViewControllerZorvo::cellForSubview(cell), cell);
    View loose;
    EXPECT_EQ(TableViewControllerZorvo::cellForSubview(&loose), nullptr);
    EXPECT_EQ(TableViewControllerZorvo::cellForSubview(nullptr), nullptr);
}
