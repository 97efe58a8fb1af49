// Navigation: the stack, the appearance calls in order, the bar and its back button, and who keeps the screens.
#include "UiTestSupport.h"

#include "BarButtonItem.h"
#include "Label.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Toolbar.h"

using namespace ui_test;

namespace {
// One list serves the pages and the delegate alike, so a single comparison covers the order
// between them. It is static and outlives each test, which is why the fixture has to empty it.
QStringList& journal()
{
    static QStringList j;
    return j;
}

// The name doubles as object name, used in the journal, and as title, which the bar shows and the
// next screen's back button takes over. A page made without a parent belongs to nobody until a
// stack takes it.
class Page : public ViewController {
public:
    explicit Page(const QString& name, QObject* parent = nullptr) : ViewController(parent)
    {
        setObjectName(name);
        setTitle(name);
    }
    void viewDidLoad() override { journal() << objectName() + QStringLiteral(" load"); }
    void viewWillAppear(bool a) override
    {
        ViewController::viewWillAppear(a);
        journal() << objectName() + QStringLiteral(" will appear");
    }
    void viewDidAppear(bool a) override
    {
        ViewController::viewDidAppear(a);
        journal() << objectName() + QStringLiteral(" did appear");
    }
    void viewWillDisappear(bool a) override
    {
        ViewController::viewWillDisappear(a);
        journal() << objectName() + QStringLiteral(" will disappear");
    }
    void viewDidDisappear(bool a) override
    {
        ViewController::viewDidDisappear(a);
        journal() << objectName() + QStringLiteral(" did disappear");
    }
};

// Writes the delegate's two calls into the same journal as the pages, so that their place before
// and after the appearance calls can be checked.
class Listener : public QObject, public NavigationControllerDelegate {
public:
    void navigationControllerWillShowViewController(NavigationController*, ViewController* vc, bool) override
    {
        journal() << QStringLiteral("will show ") + vc->objectName();
    }
    void navigationControllerDidShowViewController(NavigationController*, ViewController* vc, bool) override
    {
        journal() << QStringLiteral("did show ") + vc->objectName();
    }
};

class NavigationTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        journal().clear();
        root_ = new Page(QStringLiteral("A"), window_.get());
        nav_ = new NavigationController(root_, window_.get());
        nav_->setDelegate(&listener_);
        window_->setRootViewController(nav_);
        // Emptied a second time because installing the root may itself load and show A. The tests
        // then start from a stack that holds A and an empty journal.
        journal().clear();
    }
    Listener listener_;
    Page* root_ = nullptr;
    NavigationController* nav_ = nullptr;
};
}

TEST_F(NavigationTest, PushAndPopCallTheAppearanceOperationsInThePlatformsOrder)
{
    auto* b = new Page(QStringLiteral("B"));
    nav_->pushViewController(b, false);
    // The view is loaded before the delegate hears of the push. Both screens get their "will" call
    // before either gets its "did" call, the leaving screen first each time, and the delegate's
    // "did show" closes the sequence.
    EXPECT_EQ(journal(), (QStringList{"B load", "will show B", "A will disappear", "B will appear", "A did disappear",
                                      "B did appear", "did show B"}));
    journal().clear();
    EXPECT_EQ(nav_->popViewControllerAnimated(false), b);
    // A has no load line here, since its view was kept while B covered it.
    EXPECT_EQ(journal(), (QStringList{"will show A", "B will disappear", "A will appear", "B did disappear", "A did appear",
                                      "did show A"}));
}

TEST_F(NavigationTest, AnAnimatedPushFinishesItsAppearanceWhenTheSlideEnds)
{
    // With instant animation off, the slide lasts until the test moves the clock, so the state
    // halfway through can be looked at.
    Animation::setInstant(false);
    nav_->pushViewController(new Page(QStringLiteral("B")), true);
    EXPECT_FALSE(journal().contains(QStringLiteral("B did appear")));
    EXPECT_TRUE(nav_->isTransitioning());
    advance(NavigationController::kPushDuration + 0.05);
    EXPECT_TRUE(journal().contains(QStringLiteral("B did appear")));
    EXPECT_TRUE(journal().contains(QStringLiteral("A did disappear")));
    EXPECT_FALSE(nav_->isTransitioning());
}

TEST_F(NavigationTest, ThePushingDuringASlideFinishesTheFirstSlideAtOnce)
{
    Animation::setInstant(false);
    auto* b = new Page(QStringLiteral("B"));
    auto* c = new Page(QStringLiteral("C"));
    nav_->pushViewController(b, true);
    // The second push arrives while B is still sliding in. B's appearance has to be completed
    // before its disappearance begins, so each of its two "did" calls must be counted exactly
    // once, neither lost nor doubled.
    nav_->pushViewController(c, true);
    advance(1);
    EXPECT_EQ(nav_->viewControllers(), (QList<ViewController*>{root_, b, c}));
    EXPECT_EQ(journal().count(QStringLiteral("B did appear")), 1);
    EXPECT_EQ(journal().count(QStringLiteral("B did disappear")), 1);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(b->isVisible());
}

TEST_F(NavigationTest, TheBackButtonIsTitledAfterThePreviousScreenAndPops)
{
    auto* b = new Page(QStringLiteral("Albums"));
    nav_->pushViewController(b, false);
    NavigationBar* bar = nav_->navigationBar();
    // Without a back item of its own, the screen underneath lends its title, here "A".
    EXPECT_EQ(bar->backButtonTitle(), QStringLiteral("A"));
    // The back item is set on the screen underneath, not on the one being shown. It is set after
    // the push, so the bar must follow a change to an item that is already in use.
    root_->navigationItem()->setBackBarButtonItem(new BarButtonItem(QStringLiteral("Home"), BarButtonItem::Style::Plain));
    EXPECT_EQ(bar->backButtonTitle(), QStringLiteral("Home"));
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Albums"));
    savePng(window_.get(), QStringLiteral("navigation_back_button"));

    // The button is tapped next, so the test has to stop here if there is none.
    ASSERT_NE(bar->backButton(), nullptr);
    finger_->tap(bar->backButton());
    EXPECT_EQ(nav_->topViewController(), root_);
    // With only the root left there is nothing to go back to, and the bar drops the button.
    EXPECT_EQ(bar->backButton(), nullptr);
}

TEST_F(NavigationTest, PopToAScreenToTheRootAndSettingTheStack)
{
    auto* b = new Page(QStringLiteral("B"));
    auto* c = new Page(QStringLiteral("C"));
    auto* d = new Page(QStringLiteral("D"));
    nav_->pushViewController(b, false);
    nav_->pushViewController(c, false);
    nav_->pushViewController(d, false);
    // The stack is A, B, C, D. Popping to B returns the removed screens from the lower to the
    // upper, and B itself stays.
    EXPECT_EQ(nav_->popToViewController(b, false), (QList<ViewController*>{c, d}));
    EXPECT_EQ(nav_->topViewController(), b);
    // X was never pushed, so nothing is popped and the list is empty; the next pop still finds B
    // on top.
    EXPECT_TRUE(nav_->popToViewController(new Page(QStringLiteral("X"), window_.get()), false).isEmpty());
    EXPECT_EQ(nav_->popToRootViewControllerAnimated(false), (QList<ViewController*>{b}));
    // The root can't be popped: at the root, one call returns an empty list and the other a null
    // pointer.
    EXPECT_TRUE(nav_->popToRootViewControllerAnimated(false).isEmpty());
    EXPECT_EQ(nav_->popViewControllerAnimated(false), nullptr);

    auto* e = new Page(QStringLiteral("E"), window_.get());
    journal().clear();
    // The new list keeps the root in place and adds E above it in one step. E gets its link to the
    // navigation controller, and the back button its title, just as after a push.
    nav_->setViewControllers({root_, e}, false);
    EXPECT_EQ(nav_->topViewController(), e);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->navigationController(), nav_);
    EXPECT_EQ(nav_->navigationBar()->backButtonTitle(), QStringLiteral("A"));
}

TEST_F(NavigationTest, TheStackKeepsAScreenWithoutOwnerOnlyWhileItIsOnIt)
{
    // The two pages differ only in having a parent. QPointer shows afterwards which of them was
    // deleted.
    QPointer<Page> loose = new Page(QStringLiteral("Loose"));
    QPointer<Page> owned = new Page(QStringLiteral("Owned"), window_.get());
    nav_->pushViewController(loose, false);
    nav_->popViewControllerAnimated(false);
    nav_->pushViewController(owned, false);
    nav_->popViewControllerAnimated(false);
    // A popped screen is not deleted inside the pop, where the caller may still be using the
    // returned pointer, but in the next pass of pending work.
    clock_->runPending();
    EXPECT_TRUE(loose.isNull());
    EXPECT_FALSE(owned.isNull());

    // Pushed again before the next pass, a screen stays.
    QPointer<Page> again = new Page(QStringLiteral("Again"));
    nav_->pushViewController(again, false);
    nav_->popViewControllerAnimated(false);
    // The pop has already marked the page for release. Being on the stack again must win over that
    // when the pending work runs, or the stack would be left with a deleted screen on top.
    nav_->pushViewController(again, false);
    clock_->runPending();
    EXPECT_FALSE(again.isNull());
}

TEST_F(NavigationTest, ARootWithoutAParentIsNotPushedTwiceAndAScreenOnAnotherStackIsRefused)
{
    auto* other = new NavigationController(new Page(QStringLiteral("Z")), window_.get());
    ViewController* z = other->topViewController();
    // Z still stands on the other stack, and a screen can be on one stack only, so the push
    // changes nothing and the count stays at 1.
    nav_->pushViewController(z, false);
    EXPECT_EQ(nav_->viewControllers().size(), 1);
    // The root is already on this very stack, so a second push of it is ignored as well.
    nav_->pushViewController(root_, false);
    EXPECT_EQ(nav_->viewControllers().size(), 1);
}

TEST_F(NavigationTest, AScreenThatHidesTheBottomBarHidesTheTabBarWhilePushed)
{
    auto* tabs = new TabBarController(window_.get());
    auto* second = new NavigationController(new Page(QStringLiteral("S")), window_.get());
    // Takes the fixture's navigation controller off the window before the tab bar controller
    // becomes the root.
    window_->setRootViewController(nullptr);
    auto* first = new NavigationController(new Page(QStringLiteral("F")), window_.get());
    tabs->setViewControllers({first, second});
    window_->setRootViewController(tabs);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    auto* np = new Page(QStringLiteral("Now Playing"));
    // The flag is set before the push, which is when it has to be known.
    np->setHidesBottomBarWhenPushed(true);
    first->pushViewController(np, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // Only the navigation bar is taken off the height. The page therefore gets the space of the
    // hidden tab bar as well, rather than leaving a gap at the bottom.
    EXPECT_EQ(np->view()->frame().height(), window_->applicationFrame().height() - NavigationBar::kHeight);
    first->popViewControllerAnimated(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

TEST_F(NavigationTest, ItemsKeepTheViewsGivenWithoutAnOwnerAndLeaveTheOthersAlone)
{
    View owner;
    QPointer<View> ownedTitle = new View(Rect(0, 0, 80, 30));
    // Having a superview is what counts as an owner here; the other three views have none.
    owner.addSubview(ownedTitle);
    QPointer<View> title = new View(Rect(0, 0, 80, 30));
    QPointer<View> replacedTitle = new View(Rect(0, 0, 80, 30));
    QPointer<View> custom = new View(Rect(0, 0, 40, 30));
    {
        NavigationItem item(QStringLiteral("Now Playing"));
        int changes = 0;
        QObject::connect(&item, &NavigationItem::changed, [&] { ++changes; });
        item.setTitleView(replacedTitle);
        // Setting the same view again is not a change. It must neither send the signal nor delete
        // the view it is about to keep.
        item.setTitleView(replacedTitle);
        EXPECT_EQ(changes, 1);
        item.setTitleView(title);
        // The replaced view had no owner and is deleted at once, without waiting for pending work.
        EXPECT_TRUE(replacedTitle.isNull());
        EXPECT_EQ(item.titleView(), title.data());
        BarButtonItem button(custom);
        EXPECT_EQ(button.customView(), custom.data());
        NavigationItem other;
        // The item only borrows this view. At the closing brace the two items and the button are
        // destroyed together with the views they took over, while this one stays with its
        // superview.
        other.setTitleView(ownedTitle);
    }
    EXPECT_TRUE(title.isNull());
    EXPECT_TRUE(custom.isNull());
    EXPECT_FALSE(ownedTitle.isNull());
}

TEST_F(NavigationTest, ACustomViewInABarKeepsItsSizeAndTakesTheButtonHeightWhenItHasNone)
{
    auto* tall = new View(Rect(0, 0, 40, 36));
    // A height of 0 stands for "no height given". The bar then fills in the button height of 30
    // and leaves the width of 60 alone, whereas the view above keeps its 36.
    auto* flat = new View(Rect(0, 0, 60, 0));
    auto* done = new BarButtonItem(BarButtonItem::SystemItem::Done);
    root_->navigationItem()->setRightBarButtonItem(new BarButtonItem(tall));
    root_->navigationItem()->setLeftBarButtonItem(done);
    root_->setToolbarItems({new BarButtonItem(flat)});
    nav_->setToolbarHidden(false);
    settle();
    NavigationBar* bar = nav_->navigationBar();
    EXPECT_EQ(tall->frame().size(), Size(40, 36));
    // Items keep 5 points from the bar's edge, on the right here and on the left further down.
    EXPECT_EQ(tall->frame().right(), bar->bounds().width() - 5);
    EXPECT_EQ(tall->frame().center().y(), NavigationBar::kHeight / 2);
    // The Done item has no custom view, so the bar makes one for it, with the usual button height
    // of 30.
    View* ours = bar->leftView();
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->frame().height(), 30);
    EXPECT_EQ(ours->frame().left(), 5);
    EXPECT_EQ(flat->frame().size(), Size(60, 30));
    EXPECT_EQ(flat->frame().center().y(), Toolbar::kHeight / 2);
}

TEST_F(NavigationTest, TheToolbarShowsTheTopScreensItemsWithFlexibleSpaceBetween)
{
    int trashed = 0;
    auto* trash = new BarButtonItem(BarButtonItem::SystemItem::Trash,
                                    Action(window_.get(), QStringLiteral("trash"), [&](QObject*, const Event*) { ++trashed; }));
    auto* all = new BarButtonItem(QStringLiteral("All"), BarButtonItem::Style::Bordered);
    // The flexible space takes up all the width the two buttons leave over. That pushes the first
    // to the left edge and the last to the right edge, which the limits 100 and 250 check loosely,
    // without depending on exact button widths.
    root_->setToolbarItems({all, new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace), trash});
    nav_->setToolbarHidden(false);
    Toolbar* bar = nav_->toolbar();
    ASSERT_FALSE(bar->isHidden());
    View* left = bar->viewForItem(all);
    View* right = bar->viewForItem(trash);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_LT(left->frame().right(), 100);
    EXPECT_GT(right->frame().left(), 250);
    // The system item brings its own spoken label, which differs from the name of the item.
    EXPECT_EQ(right->accessibilityLabel(), QStringLiteral("Delete"));
    finger_->tap(right);
    EXPECT_EQ(trashed, 1);
    // The content ends above the toolbar.
    EXPECT_EQ(root_->view()->frame().height(), window_->applicationFrame().height() - NavigationBar::kHeight - Toolbar::kHeight);
    // Another screen on top brings its own items (none).
    nav_->pushViewController(new Page(QStringLiteral("B")), false);
    // The toolbar belongs to the navigation controller, but its items come from the top screen, so
    // the trash button's view is gone after the push.
    EXPECT_EQ(bar->viewForItem(trash), nullptr);
}
