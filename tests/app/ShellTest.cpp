// The two shells: the side menu's layouts, selection rules, appearance and
// rotation on a tablet window; the tab bar's rotation lock and delegate on
// a phone window; the choice of shell by idiom.
#include "UiTestSupport.h"

#include "AppScreenDelegate.h"
#include "BVFundament.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "ShellChoice.h"
#include "TabBar.h"
#include "TabBarItem.h"
#include "TableView.h"
#include "ZVTabBarController.h"
#include "ZVUINoTabBarController.h"
#include "ZVUISplitMenuMenuController.h"

using namespace ui_test;

namespace {
// A tab's root screen: a short list, counting how often it is told it will appear.
class ListScreen : public BVFundament {
public:
    // The parent is optional so that a test can make a screen without an owner, whose lifetime
    // then depends on the shell that lists it.
    explicit ListScreen(const QString& title, QObject* parent = nullptr) : BVFundament(TableView::Style::Plain, parent)
    {
        setTitle(title);
    }
    // Counts up from construction, earlier showings included, so a test compares it with a value
    // read just before the step it checks.
    int willAppear = 0;
    void viewWillAppear(bool animated) override
    {
        ++willAppear;
        BVFundament::viewWillAppear(animated);
    }
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 4; }
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& p) override
    {
        // A reused cell still carries the text of its former row, so label and accessory are set
        // again below whether the cell is new or not. Rows count from 0 but are shown from 1: row
        // 2 of "Genres" reads "Genres 3".
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
        if (!cell)
            cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("Row"));
        cell->textLabel()->setText(QStringLiteral("%1 %2").arg(title()).arg(p.row() + 1));
        cell->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
        return cell;
    }
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        return TableViewCell::EditingStyle::None;
    }
};

// The application delegate's side of a shell.
class ShellListener : public TabShellDelegate {
public:
    // Notifications in order of arrival. An empty list proves that a selection was made silently,
    // and the size shows how many choices were reported.
    QList<std::pair<TabShell*, ViewController*>> chosen;
    // The answer to every "should select" question; setting it to false vetoes the next tap.
    bool allow = true;
    bool tabBarControllerShouldSelectViewController(TabShell*, ViewController*) override { return allow; }
    void tabBarControllerDidSelectViewController(TabShell* shell, ViewController* vc) override { chosen.append({shell, vc}); }
};

// Plain pointers that own nothing: the object passed to makeTab as owner frees both controllers.
struct Tab {
    NavigationController* nav;
    ListScreen* root;
};

// Both controllers get the owner as parent, so a tab dropped from a shell's list stays alive and
// can be listed again later in the same test.
Tab makeTab(const QString& title, const QString& image, QObject* owner)
{
    auto* root = new ListScreen(title, owner);
    auto* nav = new NavigationController(root, owner);
    nav->setTabBarItem(new TabBarItem(title, Image::named(image), 0));
    return {nav, root};
}

class ShellTest : public UiTest {
protected:
    // The finger holds a plain pointer to the window, so it goes first. The idiom changes while no
    // window exists, so the new one is built entirely under the chosen idiom.
    void useWindow(Screen::Idiom idiom)
    {
        finger_.reset();
        window_.reset();
        Screen::setIdiom(idiom);
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
        finger_ = std::make_unique<Finger>(window_.get());
        settle();
    }
    void TearDown() override
    {
        UiTest::TearDown();
        // The idiom and the two resets below are static state that outlives the fixture; without
        // them a tablet test would hand its idiom to the next test.
        Screen::setIdiom(Screen::Idiom::Phone);
        AppScreenDelegate::resetForTests();
        ZVTabBarController::resetForTests();
    }
    // Keeps the order, so index i in a shell's list is the tab at index i here.
    QList<ViewController*> navs(const QList<Tab>& tabs) const
    {
        QList<ViewController*> out;
        for (const Tab& t : tabs)
            out.append(t.nav);
        return out;
    }

    // Parent of the shells, tabs and loose screens. It belongs to the base fixture, so it is
    // destroyed after the derived members that point to its children.
    QObject owner_;
    ShellListener listener_;
};

class SideMenuTest : public ShellTest {
protected:
    // Builds the tabs but no shell, because each test chooses through show() whether the menu has
    // a top or bottom item.
    void SetUp() override
    {
        ShellTest::SetUp();
        useWindow(Screen::Idiom::Tablet);
        for (const auto& [title, image] : {std::pair{"Artists", "ListIconArtists.png"}, std::pair{"Albums", "ListIconAlbums.png"},
                                           std::pair{"Genres", "ListIconGenres.png"}, std::pair{"Playlists", "ListIconPlaylists.png"}})
            tabs_.append(makeTab(QString::fromLatin1(title), QString::fromLatin1(image), &owner_));
    }
    // Must run before the helpers below, which all dereference shell_. The optional items are set
    // before the shell becomes the root, and the shell starts without entries.
    ZVUINoTabBarController* show(View* top = nullptr, View* bottom = nullptr)
    {
        shell_ = new ZVUINoTabBarController(&owner_);
        shell_->setMenuTopItem(top);
        shell_->setMenuBottomItem(bottom);
        shell_->setShellDelegate(&listener_);
        window_->setRootViewController(shell_);
        settle();
        return shell_;
    }
    TableView* menu() const { return shell_->menuController()->tableView(); }
    // Relative to the shell's main view, not to the window: the menu starts at y 0 although the
    // main view itself starts at 44.
    Rect menuFrame() const { return shell_->menuController()->view()->frame(); }
    Rect contentFrame() const { return shell_->contentNavigationController()->view()->frame(); }
    // The entry's own navigation controller sits at the bottom of the content stack. value(0)
    // yields null for an empty stack instead of reading out of range.
    ViewController* contentRoot() const { return shell_->contentNavigationController()->viewControllers().value(0); }
    IndexPath menuSelection() const { return menu()->indexPathForSelectedRow(); }
    // Goes through a real tap, so the delegate is involved, unlike with setSelectedIndex. The row
    // has to be on screen; four rows of 40 points fit easily.
    void choose(int row)
    {
        finger_->tap(menu(), menu()->rectForRowAtIndexPath(IndexPath(0, row)).center());
        settle();
    }

    QList<Tab> tabs_;
    ZVUINoTabBarController* shell_ = nullptr;
};
}

TEST_F(SideMenuTest, TheMenuColumnAndTheContentAreaFollowTheOrientation)
{
    show();
    EXPECT_EQ(shell_->mainView()->frame(), Rect(0, 44, 768, 960));
    // The menu is 2 points taller than the main view (960 + 2), and in landscape again (704 + 2).
    EXPECT_EQ(menuFrame(), Rect(0, 0, 240, 962));
    // The content takes what the 240-point menu leaves: 768 - 240 = 528 here, 1024 - 240 = 784 in
    // landscape.
    EXPECT_EQ(contentFrame(), Rect(240, 0, 528, 960));
    EXPECT_EQ(shell_->menuController()->view()->borderWidth(), 1);

    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    settle();
    EXPECT_EQ(menuFrame(), Rect(0, 0, 240, 706));
    EXPECT_EQ(contentFrame(), Rect(240, 0, 784, 704));

    ASSERT_TRUE(window_->rotate(Window::Orientation::PortraitUpsideDown));
    settle();
    EXPECT_EQ(contentFrame(), Rect(240, 0, 528, 960));
}

TEST_F(SideMenuTest, TopAndBottomMenuItemsShortenTheMenuColumn)
{
    auto* top = new View(Rect(0, 0, 240, 30));
    auto* bottom = new View(Rect(0, 0, 240, 50));
    show(top, bottom);
    EXPECT_EQ(top->superview(), shell_->mainView());
    // The menu starts 1 point above the end of the 30-point top item, at 29, and ends at 29 + 883
    // = 912, which is 2 points below the bottom item's upper edge at 910.
    EXPECT_EQ(menuFrame(), Rect(0, 29, 240, 883));
    // The bottom item sits flush with the main view's lower edge: 960 - 50 = 910, and in landscape
    // 704 - 50 = 654.
    EXPECT_EQ(bottom->frame(), Rect(0, 910, 240, 50));
    EXPECT_EQ(bottom->backgroundColor(), QColor(229, 238, 248));
    EXPECT_EQ(bottom->borderWidth(), 1);

    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeRight));
    settle();
    EXPECT_EQ(menuFrame(), Rect(0, 29, 240, 627));
    EXPECT_EQ(bottom->frame(), Rect(0, 654, 240, 50));
}

TEST_F(SideMenuTest, WithoutEntriesTheContentShowsThePlaceholderPicture)
{
    show();
    EXPECT_EQ(contentRoot(), shell_->placeholderController());
    // The placeholder fills the content area but does not count as a selected entry.
    EXPECT_EQ(shell_->selectedViewController(), nullptr);
    auto* picture = shell_->placeholderController()->view()->findSubviewOfClass<ImageView>();
    ASSERT_NE(picture, nullptr);
    // In portrait the content area is 528 wide, yet the picture has the 784 of landscape: it is
    // not fitted to the current width.
    EXPECT_EQ(picture->frame(), Rect(0, 0, 784, 922));
    EXPECT_EQ(picture->image(), Image::named(QStringLiteral("Plumexscreen.png")));
    EXPECT_EQ(menu()->numberOfRowsInSection(0), 0);
}

TEST_F(SideMenuTest, AListShowsItsFirstEntryAndTheMenuListsEveryEntry)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    settle();
    EXPECT_EQ(shell_->selectedIndex(), 0);
    EXPECT_EQ(contentRoot(), tabs_[0].nav);
    EXPECT_EQ(shell_->selectedViewController(), tabs_[0].nav);
    EXPECT_EQ(menuSelection(), IndexPath(0, 0));
    // The first entry is selected by the shell itself, not by the user, so the delegate hears
    // nothing.
    EXPECT_TRUE(listener_.chosen.isEmpty());
    ASSERT_EQ(menu()->numberOfRowsInSection(0), 4);
    TableViewCell* cell = menu()->cellForRowAtIndexPath(IndexPath(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), ZVUISplitMenuMenuController::kCellIdentifier);
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Genres"));
    EXPECT_TRUE(cell->textLabel()->font().isBold());
    EXPECT_EQ(cell->imageView()->image(), Image::named(QStringLiteral("ListIconGenres.png")));
    EXPECT_EQ(menu()->rectForRowAtIndexPath(IndexPath(0, 2)).height(), 40);
    EXPECT_TRUE(tabs_[0].root->isVisible());
    EXPECT_TRUE(shell_->menuController()->isVisible());
}

TEST_F(SideMenuTest, ChoosingAnEntryInTheMenuShowsItAndTellsTheDelegate)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    choose(2);
    EXPECT_EQ(shell_->selectedIndex(), 2);
    EXPECT_EQ(contentRoot(), tabs_[2].nav);
    EXPECT_TRUE(tabs_[2].root->isVisible());
    // The previous entry's root must have left the screen, not merely be covered.
    EXPECT_FALSE(tabs_[0].root->isVisible());
    ASSERT_EQ(listener_.chosen.size(), 1);
    EXPECT_EQ(listener_.chosen[0].first, shell_);
    EXPECT_EQ(listener_.chosen[0].second, tabs_[2].nav);

    // Selecting by code tells nobody.
    shell_->setSelectedIndex(1);
    EXPECT_EQ(contentRoot(), tabs_[1].nav);
    EXPECT_EQ(menuSelection(), IndexPath(0, 1));
    EXPECT_EQ(listener_.chosen.size(), 1);
    // Valid indexes are 0 to 3, so 4 and -1 are both just outside; they are ignored and the
    // selection stays at 1.
    shell_->setSelectedIndex(4);
    shell_->setSelectedIndex(-1);
    EXPECT_EQ(shell_->selectedIndex(), 1);
}

TEST_F(SideMenuTest, ChoosingTheSelectedEntryAgainReturnsItsStackToTheRootOrTellsTheRootItWillAppear)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    choose(1);
    // Gives the entry a second level, so the next tap has something to pop.
    tabs_[1].nav->pushViewController(new ListScreen(QStringLiteral("Album"), &owner_), false);
    settle();
    ASSERT_EQ(tabs_[1].nav->viewControllers().size(), 2);

    choose(1);
    EXPECT_EQ(tabs_[1].nav->viewControllers(), QList<ViewController*>{tabs_[1].root});
    // Read after the pop, since earlier showings have raised the count too. With the stack already
    // at its root, the next tap can only be noticed by this call.
    const int before = tabs_[1].root->willAppear;
    choose(1);
    EXPECT_EQ(tabs_[1].root->willAppear, before + 1);
    // Of the three taps the first alone changed the selection, and it alone was reported.
    EXPECT_EQ(listener_.chosen.size(), 1);
    EXPECT_EQ(menuSelection(), IndexPath(0, 1));
}

TEST_F(SideMenuTest, ANewListFollowsTheSelectedControllerElseKeepsItsPlaceElseTakesTheFirst)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    shell_->setSelectedIndex(2);
    const Tab extra = makeTab(QStringLiteral("Radio"), QStringLiteral("radioicon.png"), &owner_);

    // The selected controller moves from index 2 to index 1, and the selection goes with it.
    shell_->setViewControllers({extra.nav, tabs_[2].nav});
    EXPECT_EQ(shell_->selectedIndex(), 1);
    EXPECT_EQ(contentRoot(), tabs_[2].nav);

    // The selected controller is gone but index 1 still exists, so its new occupant is shown: the
    // second tab.
    shell_->setViewControllers({tabs_[0].nav, tabs_[1].nav, tabs_[3].nav});
    EXPECT_EQ(shell_->selectedIndex(), 1);
    EXPECT_EQ(contentRoot(), tabs_[1].nav);
    EXPECT_EQ(menuSelection(), IndexPath(0, 1));

    // Neither rule applies now: the controller is missing and index 1 lies beyond a list of one,
    // so index 0 is taken.
    shell_->setViewControllers({extra.nav});
    EXPECT_EQ(shell_->selectedIndex(), 0);
    EXPECT_EQ(contentRoot(), extra.nav);
    EXPECT_EQ(menu()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(listener_.chosen.isEmpty());
}

TEST_F(SideMenuTest, AnEmptyListShowsThePlaceholderAndSelectsNothing)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    shell_->setViewControllers({});
    settle();
    // No entry is left to fall back on, so the index is the "not found" value rather than 0.
    EXPECT_EQ(shell_->selectedIndex(), TabShell::kNotFound);
    EXPECT_EQ(shell_->selectedViewController(), nullptr);
    EXPECT_EQ(contentRoot(), shell_->placeholderController());
    EXPECT_EQ(menu()->numberOfRowsInSection(0), 0);
}

TEST_F(SideMenuTest, AnUnlistedControllerLeavesTheMenuWithoutSelectionAlsoAfterRotating)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    shell_->setSelectedIndex(3);
    auto* other = new ListScreen(QStringLiteral("Search"), &owner_);
    // The screen is shown although it is no entry, so index, selected controller and menu row must
    // all report nothing instead of keeping entry 3.
    shell_->setSelectedViewController(other);
    settle();
    EXPECT_EQ(contentRoot(), other);
    EXPECT_EQ(shell_->selectedIndex(), TabShell::kNotFound);
    EXPECT_EQ(shell_->selectedViewController(), nullptr);
    EXPECT_FALSE(menuSelection().isValid());

    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    settle();
    EXPECT_EQ(contentFrame(), Rect(240, 0, 784, 704));
    // Laying out anew for the rotation must not bring back a menu row for a screen that is not
    // listed.
    EXPECT_FALSE(menuSelection().isValid());
    EXPECT_EQ(contentRoot(), other);

    // Naming a listed controller restores index and menu row together.
    shell_->setSelectedViewController(tabs_[1].nav);
    EXPECT_EQ(shell_->selectedIndex(), 1);
    EXPECT_EQ(menuSelection(), IndexPath(0, 1));
}

TEST_F(SideMenuTest, RotatingKeepsTheChosenEntrySelectedInTheMenu)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    choose(3);
    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeRight));
    settle();
    EXPECT_EQ(menuSelection(), IndexPath(0, 3));
    EXPECT_TRUE(tabs_[3].root->isVisible());
}

TEST_F(SideMenuTest, EntriesWithoutOwnerLiveWhileListedAndGoWhenDropped)
{
    show();
    // A QPointer turns null when its object is destroyed, which lets the test watch lifetimes.
    // Neither controller has a parent.
    QPointer<NavigationController> a = new NavigationController(new ListScreen(QStringLiteral("A")));
    QPointer<NavigationController> b = new NavigationController(new ListScreen(QStringLiteral("B")));
    shell_->setViewControllers({a.data(), b.data()});
    // Each entry is shown and replaced once, proving that leaving the content area does not
    // destroy an entry that is still listed.
    choose(1);
    choose(0);
    settle();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(contentRoot(), a.data());

    // The new list drops both loose entries, one of them on screen; the replacement has an owner
    // and is unaffected.
    shell_->setViewControllers({tabs_[0].nav});
    settle();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(contentRoot(), tabs_[0].nav);
}

TEST_F(SideMenuTest, TheSideMenuHasNoTabBarMoreListOrCustomising)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    // The call is accepted without effect: the list read back below stays empty.
    shell_->setCustomizableViewControllers(navs(tabs_));
    EXPECT_EQ(shell_->tabBar(), nullptr);
    EXPECT_EQ(shell_->moreNavigationController(), nullptr);
    EXPECT_TRUE(shell_->customizableViewControllers().isEmpty());
    EXPECT_TRUE(shell_->shouldAutorotateToInterfaceOrientation(Window::Orientation::LandscapeLeft));
}

// Saves pictures for viewing and compares no pixels; the successful rotation is the one thing
// asserted.
TEST_F(SideMenuTest, PictureOfTheSideMenuShell)
{
    show();
    shell_->setViewControllers(navs(tabs_));
    choose(1);
    savePng(window_.get(), QStringLiteral("side_menu_shell"));
    ASSERT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    settle();
    savePng(window_.get(), QStringLiteral("side_menu_shell_landscape"));
    shell_->setViewControllers({});
    settle();
    savePng(window_.get(), QStringLiteral("side_menu_shell_empty"));
}

namespace {
class TabShellTest : public ShellTest {
protected:
    // Keeps the base fixture's window instead of calling useWindow. The static rotation state is
    // cleared before the shell exists, so the rotation test starts locked whatever ran earlier.
    void SetUp() override
    {
        ShellTest::SetUp();
        AppScreenDelegate::resetForTests();
        ZVTabBarController::resetForTests();
        shell_ = new ZVTabBarController(&owner_);
        for (const auto& [title, image] : {std::pair{"Artists", "ListIconArtists.png"}, std::pair{"Albums", "ListIconAlbums.png"},
                                           std::pair{"Radio", "radioicon.png"}})
            tabs_.append(makeTab(QString::fromLatin1(title), QString::fromLatin1(image), &owner_));
        shell_->setShellDelegate(&listener_);
        shell_->setViewControllers(navs(tabs_));
        window_->setRootViewController(shell_);
        settle();
    }
    QList<Tab> tabs_;
    ZVTabBarController* shell_ = nullptr;
};
}

TEST_F(TabShellTest, TheTabBarRefusesToTurnUntilNowPlayingHasLoadedAndTurnsFreelyAfter)
{
    // A refused turn returns false and leaves the window in portrait.
    EXPECT_FALSE(window_->rotate(Window::Orientation::LandscapeLeft));
    EXPECT_FALSE(window_->rotate(Window::Orientation::PortraitUpsideDown));
    EXPECT_EQ(window_->orientation(), Window::Orientation::Portrait);

    AppScreenDelegate::setFinishedLaunchingInPortrait();
    EXPECT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    // The launch flag is cleared again, yet the turn back succeeds: once the tab bar has been
    // allowed to turn, it no longer depends on that flag.
    AppScreenDelegate::resetForTests();
    EXPECT_TRUE(window_->rotate(Window::Orientation::Portrait));
}

TEST_F(TabShellTest, ATappedTabIsToldToTheDelegateWithTheShell)
{
    TabBar* bar = shell_->tabBar();
    finger_->tap(bar, bar->itemFrame(2).center());
    settle();
    EXPECT_EQ(shell_->selectedViewController(), tabs_[2].nav);
    ASSERT_EQ(listener_.chosen.size(), 1);
    EXPECT_EQ(listener_.chosen[0].first, static_cast<TabShell*>(shell_));
    EXPECT_EQ(listener_.chosen[0].second, tabs_[2].nav);

    // With the delegate refusing, the tap on the first tab leaves the third one selected.
    listener_.allow = false;
    finger_->tap(bar, bar->itemFrame(0).center());
    settle();
    EXPECT_EQ(shell_->selectedViewController(), tabs_[2].nav);
    savePng(window_.get(), QStringLiteral("tab_bar_shell"));
}

TEST_F(TabShellTest, EntriesWithoutOwnerLiveWhileListedAndGoWhenDropped)
{
    QPointer<NavigationController> loose = new NavigationController(new ListScreen(QStringLiteral("Help")));
    shell_->setViewControllers({tabs_[0].nav, loose.data()});
    // The loose entry is selected first, so it is dropped while on show, the harder case for its
    // release.
    shell_->setSelectedIndex(1);
    settle();
    ASSERT_FALSE(loose.isNull());
    shell_->setViewControllers(navs(tabs_));
    settle();
    EXPECT_TRUE(loose.isNull());
}

TEST(ShellChoice, TheIdiomSettingChoosesTheShell)
{
    // Parent of both shells, so they are freed when the test ends.
    QObject owner;
    TabShell* side = createShell(&owner, DeviceInfo::Idiom::Tablet);
    EXPECT_NE(dynamic_cast<ZVUINoTabBarController*>(side), nullptr);
    // Creating a shell also switches the global screen idiom, so layout code agrees with the shell
    // chosen.
    EXPECT_EQ(Screen::idiom(), Screen::Idiom::Tablet);
    EXPECT_EQ(side->shellController()->parent(), &owner);

    // The phone case comes last and leaves the global idiom at the value the other fixtures
    // restore.
    TabShell* bar = createShell(&owner, DeviceInfo::Idiom::Phone);
    EXPECT_NE(dynamic_cast<ZVTabBarController*>(bar), nullptr);
    EXPECT_EQ(Screen::idiom(), Screen::Idiom::Phone);
}
