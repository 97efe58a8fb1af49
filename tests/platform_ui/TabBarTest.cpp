// The tab bar controller: the bar, the More list, customising, the delegate, and not owning the screens.
#include "UiTestSupport.h"

#include "BarButtonItem.h"
#include "Image.h"
#include "Label.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "TabCustomizeView.h"
#include "TableView.h"
#include "TableViewController.h"

using namespace ui_test;

namespace {
// A tab bar controller with seven navigation stacks is driven by taps and by direct calls, while a
// recording delegate notes what it is told and can refuse a selection. With more than five tabs,
// the bar holds the first four plus a More item, and the remaining tabs are rows of the More list.
// Choosing such a row lends that tab's screens to the More navigation controller, and they go back
// when it returns to its list. The screens are owned by a separate object, which must outlive the
// controller so that the tests can prove the controller never deletes them.
const char* const kIcons[] = {"ListIconArtists.png", "ListIconAlbums.png", "radioicon.png", "info.png",
                              "ListIconGenres.png",  "ListIconPlaylists.png", "SearchMore.png", "settings.png"};

// Stands in for the application's delegate: its answer to a selection is set through a flag, and
// its notifications are kept for the tests to compare.
class Recorder : public QObject, public TabBarControllerDelegate {
public:
    bool allow = true;
    QList<ViewController*> selected;
    // Counted as well as flagged, because lastChanged starts as false and could not alone show
    // that the end of customising was reported.
    int ended = 0;
    bool lastChanged = false;
    bool tabBarControllerShouldSelectViewController(TabBarController*, ViewController*) override { return allow; }
    void tabBarControllerDidSelectViewController(TabBarController*, ViewController* vc) override { selected << vc; }
    void tabBarControllerDidEndCustomizingViewControllers(TabBarController*, const QList<ViewController*>&, bool changed) override
    {
        ++ended;
        lastChanged = changed;
    }
};

class TabBarTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The screens belong to the test (as the menu's tab cache owns them), not to the tab bar.
        owner_ = std::make_unique<QObject>();
        // Seven is enough to overflow the bar: tabs 0 to 3 stay in it, and tabs 4 to 6 become rows
        // 0 to 2 of the More list.
        for (int i = 0; i < 7; ++i) {
            auto* root = new ViewController(owner_.get());
            root->setTitle(QStringLiteral("Tab %1").arg(i));
            // Every tab is a navigation controller with one root, which is why the tests may cast
            // entries of tabs_ to NavigationController.
            auto* nav = new NavigationController(root, owner_.get());
            nav->setTabBarItem(new TabBarItem(QStringLiteral("Tab %1").arg(i), Image::named(QString::fromLatin1(kIcons[i])), 1));
            tabs_.append(nav);
        }
        tbc_ = new TabBarController(window_.get());
        tbc_->setDelegate(&recorder_);
        tbc_->setViewControllers(tabs_);
        window_->setRootViewController(tbc_);
    }
    void TearDown() override
    {
        // The window goes first, so that the controller under it is taken down while the screens
        // it refers to still exist; their owner follows.
        window_.reset();
        owner_.reset();
        UiTest::TearDown();
    }
    // The index counts places in the bar, not tabs: 4 is the More item when there are seven tabs.
    void tapTab(int barIndex) { finger_->tap(tbc_->tabBar(), tbc_->tabBar()->itemFrame(barIndex).center()); }
    // The first screen of the More stack is the list itself and stays there when a tab is shown on
    // top of it.
    TableView* moreList() { return static_cast<TableViewController*>(tbc_->moreNavigationController()->viewControllers().first())->tableView(); }

    std::unique_ptr<QObject> owner_;
    QList<ViewController*> tabs_;
    TabBarController* tbc_ = nullptr;
    Recorder recorder_;
};
}

TEST_F(TabBarTest, MoreThanFiveTabsPutTheRestIntoTheMoreList)
{
    const QList<TabBarItem*> items = tbc_->tabBar()->items();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[3]->title(), QStringLiteral("Tab 3"));
    EXPECT_TRUE(items[4]->isMoreItem());
    EXPECT_EQ(tbc_->selectedIndex(), 0);

    tapTab(4);
    EXPECT_EQ(tbc_->selectedViewController(), tbc_->moreNavigationController());
    EXPECT_EQ(tbc_->selectedIndex(), TabBarController::kMoreIndex);
    EXPECT_EQ(recorder_.selected, (QList<ViewController*>{tbc_->moreNavigationController()}));
    EXPECT_EQ(moreList()->numberOfRowsInSection(0), 3);
    // Row 1 of the list is tab 5, because four tabs come before the list: 4 + 1.
    EXPECT_EQ(moreList()->cellForRowAtIndexPath(IndexPath(0, 1))->textLabel()->text(), QStringLiteral("Tab 5"));
    savePng(window_.get(), QStringLiteral("tab_bar_more_list"));
}

TEST_F(TabBarTest, ATabChosenInTheMoreListShowsItsStackThereAndGetsItBack)
{
    auto* sixth = static_cast<NavigationController*>(tabs_[5]);
    ViewController* root = sixth->topViewController();
    tapTab(4);
    finger_->tap(moreList()->cellForRowAtIndexPath(IndexPath(0, 1)));
    NavigationController* more = tbc_->moreNavigationController();
    // The stack is now the list plus the root of tab 5. The tab's own navigation controller is not
    // pushed, only its screen.
    ASSERT_EQ(more->viewControllers().size(), 2);
    EXPECT_EQ(more->viewControllers()[1], root);
    EXPECT_EQ(sixth->viewControllers().first(), root);  // the tab still names its root
    EXPECT_EQ(root->navigationController(), more);
    // The selected index names the tab being shown, not kMoreIndex, although the selected
    // controller is the More one.
    EXPECT_EQ(tbc_->selectedIndex(), 5);
    EXPECT_TRUE(root->isVisible());

    // What the screen pushes goes onto the More list's stack, and counts as the tab's.
    auto* detail = new ViewController();
    root->navigationController()->pushViewController(detail, false);
    EXPECT_EQ(more->topViewController(), detail);
    EXPECT_EQ(sixth->viewControllers(), (QList<ViewController*>{root, detail}));

    // Popping to the list removes both root and detail. The tab keeps its root but loses the
    // pushed screen, and the root answers to its own navigation controller again.
    more->popToRootViewControllerAnimated(false);
    EXPECT_EQ(sixth->viewControllers(), (QList<ViewController*>{root}));
    EXPECT_EQ(root->navigationController(), sixth);
    EXPECT_EQ(tbc_->selectedIndex(), TabBarController::kMoreIndex);
}

TEST_F(TabBarTest, TheDelegateMayRefuseAndTappingTheChosenTabAgainReturnsToItsRoot)
{
    recorder_.allow = false;
    tapTab(1);
    EXPECT_EQ(tbc_->selectedIndex(), 0);
    EXPECT_TRUE(recorder_.selected.isEmpty());
    recorder_.allow = true;
    tapTab(1);
    EXPECT_EQ(tbc_->selectedViewController(), tabs_[1]);
    auto* nav = static_cast<NavigationController*>(tabs_[1]);
    nav->pushViewController(new ViewController(), false);
    tapTab(1);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    // Two entries: the accepted selection and the second tap on the same tab. The refused tap left
    // none.
    EXPECT_EQ(recorder_.selected.size(), 2);
}

TEST_F(TabBarTest, SettingTheSelectedIndexOfAMoreTabShowsItInTheMoreList)
{
    tbc_->setSelectedIndex(6);
    EXPECT_EQ(tbc_->selectedViewController(), tbc_->moreNavigationController());
    EXPECT_EQ(tbc_->selectedIndex(), 6);
    EXPECT_EQ(tbc_->moreNavigationController()->topViewController(), static_cast<NavigationController*>(tabs_[6])->topViewController());
    // Another tab leaves the More list as it was, to come back to.
    tbc_->setSelectedViewController(tabs_[2]);
    EXPECT_EQ(tbc_->selectedIndex(), 2);
    // One tap on More brings back tab 6, still on top of the list, rather than the bare list.
    tapTab(4);
    EXPECT_EQ(tbc_->selectedIndex(), 6);
    // Tapping More again goes back to the list, and the tab has its stack back.
    tapTab(4);
    EXPECT_EQ(tbc_->selectedIndex(), TabBarController::kMoreIndex);
    EXPECT_EQ(static_cast<NavigationController*>(tabs_[6])->topViewController()->navigationController(), tabs_[6]);
}

TEST_F(TabBarTest, RebuildingTheTabsKeepsEveryScreenAliveAndTheSelectionWhereItWas)
{
    // A QPointer becomes null when its object is destroyed, so the list shows a deleted screen
    // without touching freed memory.
    QList<QPointer<ViewController>> alive;
    for (ViewController* vc : tabs_)
        alive << vc;
    tbc_->setSelectedIndex(2);
    // The order is changed as well as the number: tab 2 was at index 2 and is now at 1. The
    // selection has to follow the screen and not the number.
    tbc_->setViewControllers({tabs_[3], tabs_[2]});
    // Pending work is run before looking, so that a deletion put off until later would show up
    // too.
    clock_->runPending();
    settle();
    for (const auto& vc : alive)
        EXPECT_FALSE(vc.isNull());
    EXPECT_EQ(tbc_->selectedViewController(), tabs_[2]);
    EXPECT_EQ(tbc_->selectedIndex(), 1);
    // A screen left out of the new list must also be let go as a child, not merely missing from
    // the bar.
    EXPECT_EQ(tabs_[5]->parentViewController(), nullptr);
    EXPECT_EQ(tbc_->tabBar()->items().size(), 2);

    // The window gives up its root controller before that controller is deleted, so it is not left
    // pointing at it.
    window_->setRootViewController(nullptr);
    delete tbc_;
    settle();
    for (const auto& vc : alive)
        EXPECT_FALSE(vc.isNull());
}

TEST_F(TabBarTest, CustomisingPutsADraggedTabIntoTheBarAndTellsTheDelegateItChanged)
{
    tapTab(4);
    NavigationBar* bar = tbc_->moreNavigationController()->navigationBar();
    ASSERT_NE(bar->rightView(), nullptr);
    finger_->tap(bar->rightView());  // Edit
    ASSERT_TRUE(tbc_->isCustomizing());
    TabCustomizeView* editor = tbc_->customizeView();
    savePng(window_.get(), QStringLiteral("tab_bar_customizing"));

    const Point from = editor->iconFrameForIndex(5).center();
    const Point to = tbc_->tabBar()->itemFrame(1).center();
    // The touch begins in the editor and ends over the tab bar, so the points after the press are
    // given in the bar's coordinates.
    finger_->press(editor, from);
    // The finger comes down in five steps of 40 points, from 160 above the target to the target
    // itself.
    for (int i = 1; i <= 5; ++i)
        finger_->moveTo(tbc_->tabBar(), Point(to.x(), to.y() - 200 + 40 * i));
    finger_->release(tbc_->tabBar(), to);
    // The two tabs trade places: 5 goes to position 1, and the one it displaced takes position 5.
    // Nothing between them shifts.
    EXPECT_EQ(tbc_->viewControllers()[1], tabs_[5]);
    EXPECT_EQ(tbc_->viewControllers()[5], tabs_[1]);

    finger_->tap(editor->navigationBar()->rightView());  // Done
    EXPECT_FALSE(tbc_->isCustomizing());
    EXPECT_EQ(recorder_.ended, 1);
    EXPECT_TRUE(recorder_.lastChanged);
    EXPECT_EQ(tbc_->tabBar()->items()[1]->title(), QStringLiteral("Tab 5"));
}

TEST_F(TabBarTest, AScreenThatIsNotCustomisableKeepsItsPlace)
{
    QList<ViewController*> movable = tabs_;
    movable.removeAll(tabs_[2]);
    tbc_->setCustomizableViewControllers(movable);
    // Refused because tab 2 would be pushed out of its place; the next call is refused because tab
    // 2 itself would move.
    EXPECT_FALSE(tbc_->moveTabToBarPosition(5, 2));
    EXPECT_FALSE(tbc_->moveTabToBarPosition(2, 0));
    EXPECT_TRUE(tbc_->moveTabToBarPosition(6, 0));
    EXPECT_EQ(tbc_->viewControllers()[0], tabs_[6]);
    tbc_->beginCustomizingTabBar();
    tbc_->endCustomizingTabBar();
    EXPECT_EQ(recorder_.ended, 1);
    // Only changes made between begin and end count. The move above came before begin, so this
    // session reports none.
    EXPECT_FALSE(recorder_.lastChanged);
}

TEST_F(TabBarTest, ATabItemTellsTheBarOfEveryChangeToWhatItShows)
{
    TabBarItem item(TabBarItem::SystemItem::TopRated, 7);
    EXPECT_EQ(item.title(), QStringLiteral("Top Rated"));
    EXPECT_EQ(item.tag(), 7);
    EXPECT_FALSE(item.isMoreItem());
    int changes = 0;
    QObject::connect(&item, &TabBarItem::changed, [&] { ++changes; });
    item.setTitle(QStringLiteral("Best"));
    item.setImage(Image::named(QStringLiteral("info.png")));
    item.setBadgeValue(QStringLiteral("3"));
    item.setEnabled(false);
    // Title, image, badge and enabled state each send the signal once. The tag is not shown in the
    // bar, so setting it below sends nothing.
    EXPECT_EQ(changes, 4);
    item.setTag(8);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(item.title(), QStringLiteral("Best"));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(TabBarItem(TabBarItem::SystemItem::More, 0).isMoreItem());

    // A bar button item carries the same parts; a disabled one sends nothing.
    int sent = 0;
    // The item serves as the action's target here, and it outlives the button because it was
    // declared first.
    BarButtonItem button(BarButtonItem::SystemItem::Done, Action(&item, QStringLiteral("done"), [&](QObject*, const Event*) { ++sent; }));
    EXPECT_EQ(button.title(), QStringLiteral("Done"));
    EXPECT_EQ(button.accessibilityLabel(), QStringLiteral("Done"));
    button.trigger();
    button.setEnabled(false);
    button.trigger();
    EXPECT_EQ(sent, 1);
}
