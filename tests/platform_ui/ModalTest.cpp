// Modal presentation and dismissal over any controller.
#include "UiTestSupport.h"

#include "NavigationController.h"

using namespace ui_test;

namespace {
// Each override calls the base class first and then adds one line to a list that several
// controllers share. Because all of them write to the same list, a test can compare the order in
// which two screens' calls interleave, not only what each screen received.
class Logged : public ViewController {
public:
    Logged(const QString& name, QStringList* log, QObject* parent = nullptr) : ViewController(parent), log_(log) { setObjectName(name); }
    void viewWillAppear(bool a) override
    {
        ViewController::viewWillAppear(a);
        *log_ << objectName() + QStringLiteral(" will appear");
    }
    void viewDidAppear(bool a) override
    {
        ViewController::viewDidAppear(a);
        *log_ << objectName() + QStringLiteral(" did appear");
    }
    void viewWillDisappear(bool a) override
    {
        ViewController::viewWillDisappear(a);
        *log_ << objectName() + QStringLiteral(" will disappear");
    }
    void viewDidDisappear(bool a) override
    {
        ViewController::viewDidDisappear(a);
        *log_ << objectName() + QStringLiteral(" did disappear");
    }

private:
    QStringList* log_;
};

class ModalTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen_ = new Logged(QStringLiteral("A"), &log_);
        nav_ = new NavigationController(screen_, window_.get());
        window_->setRootViewController(nav_);
        // Showing the root may already have logged calls for A, so the list is emptied to leave
        // only what the test itself causes.
        log_.clear();
    }
    QStringList log_;
    Logged* screen_ = nullptr;
    NavigationController* nav_ = nullptr;
};
}

TEST_F(ModalTest, PresentingCoversTheScreenAndDismissingBringsItBack)
{
    // The sheet gets no parent, so only the presentation can keep it alive. The QPointer turns
    // null once it is deleted.
    QPointer<Logged> sheet = new Logged(QStringLiteral("B"), &log_);
    screen_->presentModalViewController(sheet, false);
    EXPECT_EQ(screen_->modalViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), screen_);
    EXPECT_EQ(log_, (QStringList{"A will disappear", "B will appear", "A did disappear", "B did appear"}));
    // The screen was asked to present, yet the whole navigation controller is hidden, bar
    // included.
    EXPECT_TRUE(nav_->view()->isHidden());
    EXPECT_EQ(sheet->view()->frame(), window_->applicationFrame());

    log_.clear();
    // The presented screen may dismiss itself.
    sheet->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log_, (QStringList{"B will disappear", "A will appear", "B did disappear", "A did appear"}));
    EXPECT_EQ(screen_->modalViewController(), nullptr);
    EXPECT_FALSE(nav_->view()->isHidden());
    // The release of the sheet is looked for only after the pending work has run, not straight
    // after the dismissal.
    clock_->runPending();
    EXPECT_TRUE(sheet.isNull());  // nobody owned it
}

TEST_F(ModalTest, AnAnimatedPresentationEndsOnTheClockAndAScreenInsideAPresentedStackDismissesIt)
{
    Animation::setInstant(false);
    auto* inner = new Logged(QStringLiteral("Dialog"), &log_);
    auto* stack = new NavigationController(inner, window_.get());
    bool done = false;
    screen_->presentViewController(stack, true, [&] { done = true; });
    EXPECT_FALSE(done);
    // The extra 0.05 s carries the clock safely past the end of the animation, where the
    // completion runs.
    advance(ViewController::kModalDuration + 0.05);
    EXPECT_TRUE(done);
    EXPECT_TRUE(inner->isVisible());
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
    EXPECT_EQ(screen_->presentedViewController(), stack);

    // The dialog was not presented itself; the stack around it was. The call has to find its way
    // up to the screen that presented the stack.
    inner->dismissModalViewControllerAnimated(true);
    // The link is gone as soon as the dismissal starts, while visibility is checked after the
    // animation.
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    advance(ViewController::kModalDuration + 0.05);
    EXPECT_FALSE(inner->isVisible());
    EXPECT_TRUE(screen_->isVisible());
}

TEST_F(ModalTest, PresentingWhilePresentingStacksAndDismissingTheLowerRemovesBoth)
{
    // Both screens are owned by the window, so they can still be asked about their state after
    // being dismissed.
    auto* first = new Logged(QStringLiteral("B"), &log_, window_.get());
    auto* second = new Logged(QStringLiteral("C"), &log_, window_.get());
    screen_->presentModalViewController(first, false);
    // The screen already presents B, so C goes on top of B instead of replacing it.
    screen_->presentModalViewController(second, false);
    EXPECT_EQ(first->presentedViewController(), second);
    EXPECT_EQ(second->presentingViewController(), first);
    screen_->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_FALSE(second->isVisible());
}
