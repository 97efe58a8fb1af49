// The main menu's tabs on the tab-bar shell (and the side menu where it
// differs): their order (nodes, weights, the saved order), which tabs may be
// moved, rebuilding on menu changes, re-opening a tab with Now Playing on
// it, the icons, and the More list's one Now Playing button.
#include "UiTestSupport.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "ItemCovers.h"
#include "MainMenuIcons.h"
#include "MenuScreenNames.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "ScreenClasses.h"
#include "TabBarItem.h"
#include "ZVMainMenuTabs.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVTabBarController.h"
#include "ZVUINoTabBarController.h"
#include "ZorvoMenuItems.h"

using namespace ui_test;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// A screen made by class name, remembering how.
class NamedScreen : public ViewController {
public:
    NamedScreen(const QString& cls, const ScreenArguments& a) : className(cls), arguments(a) { setTitle(a.title); }
    // For the menu class this holds the init name instead of a class name, because SetUp passes
    // that string for both of its inits. ScreensFollowTheItemsKind tells a node menu from a
    // command menu by it.
    QString className;
    ScreenArguments arguments;
};

class Host : public MainMenuHost {
public:
    // The shell is built with the address of owner, so owner must stay declared before shell:
    // members are constructed in the order of their declaration. The cast gives both branches of
    // the conditional the common type TabShell*.
    explicit Host(Window* window, bool sideMenu = false)
        : shell(sideMenu ? static_cast<TabShell*>(new ZVUINoTabBarController(&owner)) : new ZVTabBarController(&owner))
    {
        window->setRootViewController(shell->shellController());
    }
    // The body runs while owner still exists. If the controller was already deleted elsewhere, the
    // QPointer is null and the delete does nothing.
    ~Host() override { delete nowPlaying.data(); }
    TabShell* tabBarController() const override { return shell; }
    // Made on first use and then returned again; should the controller be deleted, the QPointer
    // turns null and the next call makes a new one. NPviewController only reports what is there
    // and creates nothing.
    ViewController* getNowPlaying() override
    {
        if (!nowPlaying)
            nowPlaying = new ViewController();
        return nowPlaying;
    }
    ViewController* NPviewController() const override { return nowPlaying.data(); }
    // Pushes only when the stack does not hold the controller at any depth, so a repeated call
    // changes nothing. A Now Playing screen lying below another one is not brought to the top.
    void showNowPlayingOnController(NavigationController* navigation, bool animated) override
    {
        ViewController* np = getNowPlaying();
        if (!navigation->viewControllers().contains(np))
            navigation->pushViewController(np, animated);
    }
    // Only counts the calls, so that a test can check how often the More list's button fired.
    void showNowPlaying(QObject*) override { ++shortcuts; }
    QObject owner;
    TabShell* shell;
    QPointer<ViewController> nowPlaying;
    int shortcuts = 0;
};

// Covers at hand for some addresses; the rest arrive later.
class IconCovers : public ItemCovers {
public:
    QHash<QString, QImage> ready;
    QObject* target = nullptr;
    // An address missing from ready gives a null image, which plays the icon that is still
    // loading. A test adds the entry later to let it arrive.
    QImage artworkWithIDorURL(const QString& address, bool, bool, bool) override { return ready.value(address); }
    void registerForImages(QObject* t, bool) override { target = t; }
};

class MainMenuTabsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        ItemCovers::install(&covers_);
        ZVMenu::resetForTests();
        MainMenuIcons::resetForTests();
        // The registrations are global and outlive a test, so a class added here also belongs in
        // the list in TearDown.
        for (const char* cls : {"BVAlbums", "BVArtists", "BVGenres", "BVPlaylists", "BVSearch", "BVRadios", "BVHelp", "BVSettings"}) {
            const QString name = S(cls);
            // The factory runs long after this loop has moved on, so it takes its own copy of the
            // name.
            ScreenClasses::registerScreen(name, ScreenClasses::kRootTitleAndCommand,
                                          [name](const ScreenArguments& a) { return new NamedScreen(name, a); });
        }
        for (const QString& init : {MenuScreenNames::kNodeInit, MenuScreenNames::kRootCommandInit})
            ScreenClasses::registerScreen(MenuScreenNames::kMenuClass, init,
                                          [init](const ScreenArguments& a) { return new NamedScreen(init, a); });
        useShell(false);
    }
    // Replaces host and tabs together. The window lets go of the old shell first, and the tabs go
    // before the host because they were built with a reference to it. A test that wants the side
    // menu calls this before makeMainMenu, since the tabs cached so far are dropped here.
    void useShell(bool sideMenu)
    {
        window_->setRootViewController(nullptr);
        tabs_.reset();
        host_ = std::make_unique<Host>(window_.get(), sideMenu);
        tabs_ = std::make_unique<ZVMainMenuTabs>(*host_);
        host_->shell->setShellDelegate(tabs_.get());
        // Without this the object would not hear ZVMenu::notifyMenus, on which the rebuild tests
        // depend.
        tabs_->followMenuChanges();
    }
    void TearDown() override
    {
        // Same order as in useShell: window, tabs, host. The settling comes after that, while the
        // screen classes, the covers and the app delegate are still installed for any work left
        // over.
        window_->setRootViewController(nullptr);
        tabs_.reset();
        host_.reset();
        settle();
        for (const char* cls : {"BVAlbums", "BVArtists", "BVGenres", "BVPlaylists", "BVSearch", "BVRadios", "BVHelp", "BVSettings", "BVMenu"})
            ScreenClasses::unregisterScreen(S(cls));
        ZVMenu::resetForTests();
        // covers_ and app_ are members of the fixture, so the global pointers to them must be
        // cleared before the fixture is destroyed.
        ItemCovers::install(nullptr);
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }
    // The built-in items a music server gets, and a server node and items under "home".
    void registerMenu(int homeItems = 0)
    {
        ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems | 159);
        // For homeItems = 2 this adds opmlservice0 with weight 200 and opmlservice1 with weight
        // 201, both with a "go" command and therefore able to open a screen.
        for (int i = 0; i < homeItems; ++i)
            ZVMenuRegistry::shared().addMenuItem(
                Dict{{"id", "opmlservice" + QString::number(i)}, {"node", "home"}, {"text", "Service " + QString::number(i)},
                     {"weight", 200 + i}, {"ZorvoItemType", 8}, {"actions", Dict{{"go", Dict{{"cmd", List{"service", "items"}}}}}}},
                false);
    }
    // Turns the shell's controllers back into item ids by looking for the same pointer among the
    // cached tabs. The outer loop runs over the shell, so the result has the order on screen and
    // not that of the cache.
    QStringList tabIds() const
    {
        QStringList ids;
        for (ViewController* vc : host_->shell->viewControllers()) {
            for (const QString& id : tabs_->cachedIds()) {
                if (tabs_->cachedTab(id) == vc)
                    ids.append(id);
            }
        }
        return ids;
    }

    AppDelegate app_;
    IconCovers covers_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<ZVMainMenuTabs> tabs_;
};
}

TEST_F(MainMenuTabsTest, MyMusicBeforeHomeByWeightAndTheDefaultOrderFirst)
{
    // The node decides before the weight: "myMusic" with 90 still comes ahead of "home" with 1.
    EXPECT_LT(ZVMainMenuTabs::compareMainMenuItems(Dict{{"node", "myMusic"}, {"weight", 90}}, Dict{{"node", "home"}, {"weight", 1}}), 0);
    // Within one node the weight decides. It may be a string, and one that is no number sorts
    // behind 5.
    EXPECT_LT(ZVMainMenuTabs::compareMainMenuItems(Dict{{"node", "home"}, {"weight", "5"}}, Dict{{"node", "home"}, {"weight", "x"}}), 0);
    // An item without a node sorts behind "home", although its weight 1 is far below 900.
    EXPECT_GT(ZVMainMenuTabs::compareMainMenuItems(Dict{{"weight", 1}}, Dict{{"node", "home"}, {"weight", 900}}), 0);
    // Two nodes other than "myMusic" are equal both ways: a strict weak order.
    EXPECT_EQ(ZVMainMenuTabs::compareMainMenuItems(Dict{{"node", "a"}}, Dict{{"node", "b"}}), 0);
    EXPECT_EQ(ZVMainMenuTabs::compareMainMenuItems(Dict{{"node", "b"}}, Dict{{"node", "a"}}), 0);

    registerMenu();
    tabs_->makeMainMenu(QString());
    // No order is saved here, so the default one applies. The whole list is compared, hence a
    // change to the built-in items shows up in this test.
    EXPECT_EQ(tabIds(), (QStringList{"myMusicArtists", "myMusicAlbums", "iradios", "ZorvoHelp", "myMusicGenres", "myMusicSearch",
                                     "myMusicPlaylists", "settings"}));
    savePng(window_.get(), S("tab-bar"));
}

TEST_F(MainMenuTabsTest, SavedOrderSkipsWhatIsGone)
{
    registerMenu();
    // "gone" has no menu item and must leave no gap. The two known ids come first, then the tabs
    // that were not saved, starting with myMusicArtists as in the default order.
    app_.addAppState(List{"myMusicPlaylists", "gone", "myMusicGenres"}, AppStateKey::tabOrder);
    tabs_->makeMainMenu(QString());
    EXPECT_EQ(tabIds().mid(0, 3), (QStringList{"myMusicPlaylists", "myMusicGenres", "myMusicArtists"}));
}

TEST_F(MainMenuTabsTest, WithManyTabsSettingsAndExtrasKeepTheirPlace)
{
    // The 8 built-in tabs alone would not exceed the 10 required below; the services lift the
    // number over it.
    registerMenu(6);
    tabs_->makeMainMenu(QString());
    ASSERT_GT(host_->shell->viewControllers().size(), 10);
    const int settings = int(tabIds().indexOf(S("settings")));
    // Settings must lie behind the first four tabs for the next check to mean anything: there it
    // may not be moved.
    ASSERT_GT(settings, 3);
    EXPECT_FALSE(host_->shell->customizableViewControllers().contains(host_->shell->viewControllers()[settings]));
    // With settings as the only saved id it moves to index 0, and in that place it may be moved by
    // the user.
    app_.addAppState(List{"settings"}, AppStateKey::tabOrder);
    tabs_->makeMainMenu(QString());
    EXPECT_EQ(tabIds().first(), S("settings"));
    EXPECT_TRUE(host_->shell->customizableViewControllers().contains(host_->shell->viewControllers().first()));
}

TEST_F(MainMenuTabsTest, ScreensFollowTheItemsKind)
{
    registerMenu(1);
    // An item without "actions" has nothing to open, so it must not get a tab.
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "noscreen"}, {"node", "home"}, {"text", "No actions"}, {"ZorvoItemType", 8}}, false);
    tabs_->makeMainMenu(QString());
    EXPECT_FALSE(tabIds().contains(S("noscreen")));
    auto* node = dynamic_cast<NamedScreen*>(tabs_->cachedTab(S("settings"))->viewControllers().first());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->className, MenuScreenNames::kNodeInit);
    // A node menu gets the node's id as its command, here the one-element list "settings".
    EXPECT_EQ(node->arguments.command, Value(List{"settings"}));
    auto* service = dynamic_cast<NamedScreen*>(tabs_->cachedTab(S("opmlservice0"))->viewControllers().first());
    ASSERT_NE(service, nullptr);
    // The service's item carries a "go" command, so its screen is made with the command init
    // instead of the node init.
    EXPECT_EQ(service->className, MenuScreenNames::kRootCommandInit);
    EXPECT_EQ(service->arguments.sortOrder, 0x20000);
    auto* albums = dynamic_cast<NamedScreen*>(tabs_->cachedTab(S("myMusicAlbums"))->viewControllers().first());
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->className, S("BVAlbums"));
    // An "opml" item without an icon of its own shows the stores' icon.
    EXPECT_FALSE(tabs_->cachedTab(S("opmlservice0"))->tabBarItem()->image().isNull());
}

TEST_F(MainMenuTabsTest, OnlyChangesOfTheMainNodesRebuild)
{
    registerMenu();
    tabs_->makeMainMenu(QString());
    NavigationController* albums = tabs_->cachedTab(S("myMusicAlbums"));
    // Adding to the registry announces nothing. As the item is already waiting there, any rebuild
    // would bring it up, so its absence after the "settings" notice proves that none took place.
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "newhome"}, {"node", "home"}, {"text", "New"}, {"ZorvoItemType", 8},
                                              {"actions", Dict{{"go", Dict{{"cmd", List{"x"}}}}}}},
                                         false);
    ZVMenu::notifyMenus(List{"settings"});
    advance(0);
    EXPECT_FALSE(tabIds().contains(S("newhome")));
    ZVMenu::notifyMenus(List{"home"});
    ZVMenu::notifyMenus(List{"myMusic"});
    // Not rebuilt while the change is announced: at the next pass, once for both.
    EXPECT_FALSE(tabIds().contains(S("newhome")));
    EXPECT_TRUE(tabs_->hasPendingMenuChanges());
    advance(0);
    EXPECT_TRUE(tabIds().contains(S("newhome")));
    EXPECT_FALSE(tabs_->hasPendingMenuChanges());
    EXPECT_EQ(tabs_->cachedTab(S("myMusicAlbums")), albums);  // kept across rebuilds
}

TEST_F(MainMenuTabsTest, ACompleteChangeReopensTheTabNowPlayingShowedOn)
{
    registerMenu(2);
    tabs_->makeMainMenu(QString());
    ASSERT_GE(host_->shell->viewControllers().size(), 6);
    // Index 1 is the albums tab in the default order.
    host_->shell->setSelectedIndex(1);
    auto* albums = qobject_cast<NavigationController*>(host_->shell->selectedViewController());
    host_->showNowPlayingOnController(albums, false);
    settle();
    // A null list announces a complete change, in contrast to a list of node names.
    ZVMenu::notifyMenus(List::null());
    advance(0);
    settle();
    EXPECT_EQ(host_->shell->selectedIndex(), 1);
    EXPECT_EQ(albums->topViewController(), host_->nowPlaying.data());

    // Without Now Playing on top the tabs are rebuilt and no tab is chosen anew.
    albums->popToRootViewControllerAnimated(false);
    // A different index than before, so that a wrong return to the tab remembered from the first
    // half would be noticed.
    host_->shell->setSelectedIndex(2);
    ZVMenu::notifyMenus(List::null());
    advance(0);
    settle();
    EXPECT_EQ(host_->shell->selectedIndex(), 2);
}

TEST_F(MainMenuTabsTest, TheSideMenuReopensTheEntryNowPlayingShowedOnAlsoBelowTheFourth)
{
    useShell(true);
    registerMenu(2);
    tabs_->makeMainMenu(QString());
    ASSERT_GE(host_->shell->viewControllers().size(), 6);
    // The sixth entry. On the tab bar such an index lies behind the More list, while the side menu
    // selects the entry itself, so Now Playing is expected on the entry's own stack.
    host_->shell->setSelectedIndex(5);
    auto* entry = qobject_cast<NavigationController*>(host_->shell->selectedViewController());
    host_->showNowPlayingOnController(entry, false);
    ZVMenu::notifyMenus(List::null());
    advance(0);
    settle();
    EXPECT_EQ(host_->shell->selectedIndex(), 5);
    EXPECT_EQ(entry->topViewController(), host_->nowPlaying.data());
}

TEST_F(MainMenuTabsTest, TheSavedTabOpensWithNowPlaying)
{
    registerMenu(2);
    app_.addAppState(QStringLiteral("myMusicGenres"), AppStateKey::openTab);
    // The argument names another tab than the saved state. ZorvoHelp would give index 3 and
    // myMusicGenres gives 4, so the result below shows that the saved tab wins.
    tabs_->makeMainMenu(S("ZorvoHelp"));
    settle();
    EXPECT_EQ(host_->shell->selectedIndex(), 4);  // behind the More list
    ASSERT_NE(host_->nowPlaying, nullptr);
    // A tab behind the More list is shown on the More controller's stack, so that is where Now
    // Playing must be on top.
    EXPECT_EQ(host_->shell->moreNavigationController()->topViewController(), host_->nowPlaying.data());

    // Choosing a tab forgets the saved one; the open tab is stored again at the end.
    host_->shell->setSelectedIndex(0);
    // Called by hand to play the user's choice of a tab.
    tabs_->tabBarControllerDidSelectViewController(host_->shell, host_->shell->selectedViewController());
    EXPECT_TRUE(app_.getAppStateForKey(AppStateKey::openTab).isNull());
    tabs_->storeTabState();
    // Index 0 is open, which is myMusicArtists in the default order.
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::openTab), Value("myMusicArtists"));
}

TEST_F(MainMenuTabsTest, TheMoreListHasOneNowPlayingButton)
{
    registerMenu(2);
    // Three builds in a row, as a repeated build must neither add a second button nor connect the
    // first one again.
    for (int i = 0; i < 3; ++i)
        tabs_->makeMainMenu(QString());
    NavigationController* more = host_->shell->moreNavigationController();
    ASSERT_NE(more, nullptr);
    NavigationItem* item = more->viewControllers().first()->navigationItem();
    ASSERT_NE(item->rightBarButtonItem(), nullptr);
    EXPECT_EQ(item->rightBarButtonItem()->customView()->tag(), ZVMainMenuTabs::kPlumexTag);
    EXPECT_EQ(item->rightBarButtonItem()->customView(), tabs_->moreButton());
    // The button has to be on screen and at rest before the finger can hit it.
    host_->shell->setSelectedViewController(more);
    settle();
    finger_->tap(tabs_->moreButton());
    // Exactly one call for one tap, in spite of the three builds.
    EXPECT_EQ(host_->shortcuts, 1);
    savePng(window_.get(), S("more-list"));
}

TEST_F(MainMenuTabsTest, ALoadedIconReachesItsTabAtTheNextBuild)
{
    registerMenu();
    const Dict item{{"id", "iconed"}, {"node", "home"}, {"text", "Iconed"}, {"menuIcon", "/plugins/x/icon.png"}, {"weight", 300},
                    {"ZorvoItemType", 8}, {"actions", Dict{{"go", Dict{{"cmd", List{"x"}}}}}}};
    ZVMenuRegistry::shared().addMenuItem(item, false);
    tabs_->makeMainMenu(QString());
    // The tab is there before its icon; only the image is missing.
    ASSERT_NE(tabs_->cachedTab(S("iconed")), nullptr);
    EXPECT_TRUE(tabs_->cachedTab(S("iconed"))->tabBarItem()->image().isNull());
    // The tabs object has registered itself for images that arrive later.
    EXPECT_EQ(covers_.target, tabs_.get());

    QImage icon(30, 30, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    icon.fill(Qt::black);
    // Stored before the announcement, so that a build asking the covers again finds the image.
    covers_.ready.insert(S("/plugins/x/icon.png"), icon);
    // IconCovers only remembers its target and delivers nothing, so the test makes the call. The
    // icon is expected after the next pass of the loop, not at once.
    tabs_->announceImageLoaded(icon, -1, S("/plugins/x/icon.png"));
    advance(0);
    EXPECT_FALSE(tabs_->cachedTab(S("iconed"))->tabBarItem()->image().isNull());
}
