// Start-up: the launch sequence of the application delegate with its window,
// the preferences thread against the loopback double, the life-cycle
// handlers and what they store, the saved tab re-opened with Now Playing on
// it also when the server's menu brings it later, Now Playing and the
// password dialog made by class name, the overlay, and the device identity.
#include "AlertView.h"
#include "AppSleepMachine.h"
#include "AppStateKeys.h"
#include "Animation.h"
#include "BrowseListAccess.h"
#include "Button.h"
#include "CredentialStore.h"
#include "DiscoveryAccess.h"
#include "Label.h"
#include "LifeCycle.h"
#include "../device/LifeCycleJournal.h"
#include "Log.h"
#include "MenuScreenNames.h"
#include "OnlineServiceAccess.h"
#include "PasswordDialog.h"
#include "Paths.h"
#include "PreferencesThread.h"
#include "PropertyList.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "ServerDouble.h"
#include "StringZorvo.h"
#include "UrlOpener.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabShell.h"
#include "TableView.h"
#include "UiTestSupport.h"
#include "ZVMainMenuTabs.h"
#include "ZVMenu.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVUINoTabBarController.h"
#include "ZVUISplitMenuMenuController.h"
#include "ZorvoAppAppDelegate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// The later parts, recording what start-up and the handlers ask of them.
struct Calls {
    // One entry per call in the order of arrival. The tests compare the whole vector, so a
    // missing, additional or reordered call fails alike.
    std::vector<std::string> list;
    void add(const char* c) { list.push_back(c); }
};

// Writes into the same Calls as RecordingLists, so that one list shows the order of calls across
// both services.
class RecordingSleepMachine : public AppSleepMachine {
public:
    explicit RecordingSleepMachine(Calls& calls) : calls_(calls) {}
    void wakeApp() override { calls_.add("wakeApp"); }
    // The flag is folded into the entry, so a test can tell the call made on resigning from the
    // one made on entering the background.
    void suspendApp(bool resignOnly) override { calls_.add(resignOnly ? "suspendApp(resign)" : "suspendApp(background)"); }
    void registerAudioSession() override { calls_.add("registerAudioSession"); }

private:
    Calls& calls_;
};

class RecordingLists : public BrowseListAccess {
public:
    explicit RecordingLists(Calls& calls) : calls_(calls) {}
    // Notes at the moment of the call whether the state file exists. With the file deleted
    // beforehand, false means that the state is written only after the lists.
    void storeMasterLists() override
    {
        calls_.add("storeMasterLists");
        stateFileAtStore = QFile::exists(Paths::documentPath(S("ZVCacheApp")));
    }
    void clearImageStack() override { calls_.add("clearImageStack"); }
    void rePopulateNewMusic() override { calls_.add("rePopulateNewMusic"); }
    bool stateFileAtStore = false;

private:
    Calls& calls_;
};

class RecordingDiscovery : public ServerDiscoveryAccess {
public:
    // Atomic, so the count holds whichever thread the call comes from.
    std::atomic<int> starts{0};
    void startDiscovery() override { ++starts; }
};

// The online service at a fixed address, served by the double.
class DoubleAsOnlineService : public OnlineServiceAccess {
public:
    // Filled in by SetUp once the double has started, since its address is not known earlier.
    QString address;
    // Mutable because isTestSN is const, atomic because each wake-on-LAN configuration is handled
    // on a thread of its own.
    mutable std::atomic<int> testQueries{0};
    // An exact comparison with no folding of case, slash or port, so a test has to store the name
    // spelt just like this.
    bool isSqueezeNetwork(const QString& url) const override { return url == S("www.mysqueezebox.com"); }
    bool isTestSN(const QString&) const override
    {
        ++testQueries;
        return false;
    }
    // Ignores the remembered name and connects to the double instead. The server is therefore
    // found under the double's address, not under the name the state file held.
    ZVServer* reachableSqueezeNetwork() override { return ZVServer::reachableServer(address, QString(), true); }
};

// Has to be a view controller, so that the shell can present it, and a PasswordDialog, so that the
// delegate can ask whether it is in use. It keeps nothing but the active flag and drops the
// server, challenge and credential it is given.
class FakePasswordDialog : public ViewController, public PasswordDialog {
public:
    bool isActive() const override { return active_; }
    void setActive(bool active) override { active_ = active; }
    void setServer(ZVServer*, const std::shared_ptr<ZVAuthChallenge>&, const std::optional<Credential>&) override {}

private:
    bool active_ = false;
};

class StartupTest : public ::testing::Test {
protected:
    // Everything the application reaches through a shared entry point is replaced before a
    // delegate exists: paths, clock, log, life cycle and services. The services are installed as
    // plain pointers to members of this fixture, so TearDown has to take them out again. The
    // online service is only given its address here; a test that wants it installs it before
    // launching.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        Paths::setRoot(home_.path());
        // From here on, time moves only when a test advances the clock. Delayed work stays pending
        // until then, however long the test really takes.
        clock_ = &Scheduler::useManualClock();
        Animation::setInstant(true);
        Log::setSink([this](const QString& line) { logs_.append(line); });
        Log::forgetOnce();
        // The life cycle is shared by the whole process. Without the reset, an activation left
        // from an earlier test would keep the next one from counting as the first.
        LifeCycle::shared().reset();
        AppSleepMachine::install(&sleep_);
        BrowseListAccess::install(&lists_);
        ServerDiscoveryAccess::install(&discovery_);
        ASSERT_TRUE(double_.start());
        online_.address = double_.address();
    }
    void TearDown() override
    {
        // The delegate goes first, while the services, the clock and the log sink it may still use
        // are in place.
        delegate_.reset();
        OnlineServiceAccess::install(nullptr);
        ServerDiscoveryAccess::install(nullptr);
        BrowseListAccess::install(nullptr);
        AppSleepMachine::install(nullptr);
        ScreenClasses::unregisterScreen(S("NowPlayingViewController"));
        ScreenClasses::unregisterScreen(PasswordDialog::kClassName);
        ZVServer::resetForTests();
        CredentialStore::shared().resetForTests();
        // The sink captured this fixture, so it must not outlive it.
        Log::setSink({});
        Animation::setInstant(false);
        Scheduler::useSystemClock();
        // Objects handed to deleteLater are freed only by an event loop or by this call. Without
        // it they would live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A state file as an earlier run left it.
    void storeState(const Dict& state)
    {
        QDir().mkpath(Paths::documents());
        // Has to run before the launch that is meant to read it. The state is replaced as a whole,
        // so keys stored by an earlier call are gone.
        ASSERT_TRUE(Paths::writeFileAtomically(Paths::documentPath(S("ZVCacheApp")), PropertyList::writeBinary(state)));
    }
    // Returns when the start-up threads have ended and the work they or the launch left on the
    // clock has run, so tests can check results at once. Work that comes through the event loop
    // may still be outstanding. The reference is good until delegate_ is reset.
    ZorvoAppAppDelegate& launch(const QStringList& addresses = {})
    {
        // The assignment builds the new delegate before it destroys the old one. A test that
        // launches twice therefore resets delegate_ first, so that two never exist together.
        delegate_ = std::make_unique<ZorvoAppAppDelegate>(addresses);
        EXPECT_TRUE(delegate_->didFinishLaunching());
        delegate_->waitForStartupThreads();
        clock_->runPending();
        return *delegate_;
    }
    // Compares whole log lines; a part of a line does not match.
    bool logged(const QString& text) const { return logs_.contains(text); }

    QTemporaryDir home_;
    ManualClock* clock_ = nullptr;
    QStringList logs_;
    // Declared before sleep_ and lists_, which take a reference to it when they are constructed.
    Calls calls_;
    RecordingSleepMachine sleep_{calls_};
    RecordingLists lists_{calls_};
    RecordingDiscovery discovery_;
    DoubleAsOnlineService online_;
    ServerDouble double_;
    // Declared last, so it would also be destroyed before the doubles above if TearDown had not
    // reset it.
    std::unique_ptr<ZorvoAppAppDelegate> delegate_;
};

// A launch with the tab the last run left open saved, the main menu built as
// the application builds it (its tabs made by class name), and the server,
// with its library and then its menu, found only after launch.
class SavedTabTest : public StartupTest {
protected:
    // TabBar leaves the delegate to make its own shell on the phone idiom. SideMenu sets the
    // tablet idiom and hands the delegate a shell without a tab bar.
    enum class Shell { TabBar, SideMenu };
    // The same id is given to the double's player and stored as the current player, which is how
    // the run gets back a player that exists on the server.
    static inline const QString kKitchen = QStringLiteral("00:04:20:00:00:01");
    // Class names by which the main menu makes its tabs. SetUp registers and TearDown unregisters
    // from this one list, so a new name needs adding only here.
    static inline const char* const kScreens[] = {"BVHelp",   "BVSettings", "BVAlbums",   "BVArtists",     "BVGenres", "BVPlaylists",
                                                  "BVSearch", "BVRadios",   "BVNewMusic", "BVMusicFolder", "BVXML"};

    void SetUp() override
    {
        StartupTest::SetUp();
        ZVMenu::resetForTests();
        // Registered here but unregistered by the base fixture's TearDown, which does it for every
        // test.
        ScreenClasses::registerScreen(S("NowPlayingViewController"), ScreenClasses::kPlainInit,
                                      [](const ScreenArguments&) { return new ViewController(); });
        const auto root = [](const ScreenArguments& a) {
            auto* screen = new ViewController();
            screen->setTitle(a.title);
            return screen;
        };
        for (const char* name : kScreens)
            ScreenClasses::registerScreen(S(name), ScreenClasses::kRootTitleAndCommand, root);
        for (const QString& init : {MenuScreenNames::kNodeInit, MenuScreenNames::kRootCommandInit})
            ScreenClasses::registerScreen(MenuScreenNames::kMenuClass, init, root);
        // The double must know the player before the application connects, because serverArrives
        // waits for a current player as well as a server.
        double_.players().addPlayer(kKitchen, S("Kitchen"));
    }
    void TearDown() override
    {
        // The finger was made for the delegate's window, so it is released before the window goes.
        finger_.reset();
        delegate_.reset();
        for (const char* name : kScreens)
            ScreenClasses::unregisterScreen(S(name));
        ScreenClasses::unregisterScreen(MenuScreenNames::kMenuClass);
        ZVMenu::resetForTests();
        StartupTest::TearDown();
        // A side menu case leaves the tablet idiom set. It is process-wide, so it goes back to the
        // phone for the tests that follow.
        Screen::setIdiom(Screen::Idiom::Phone);
    }

    // addresses: servers given on the command line, connected while launching.
    void launchWithSavedTab(Shell shell, const QString& tab, const QStringList& addresses = {})
    {
        // The idiom, the state file, the tabs and the shell are all in place before
        // didFinishLaunching, which builds the window from them. Changing one of them afterwards
        // would test another start than the one meant.
        Screen::setIdiom(shell == Shell::SideMenu ? Screen::Idiom::Tablet : Screen::Idiom::Phone);
        storeState(Dict{{"openTab", tab}, {"currentPlayer", kKitchen}});
        delegate_ = std::make_unique<ZorvoAppAppDelegate>(addresses);
        // Kept as a plain pointer for looking up tabs, to be used only while this delegate lives.
        tabs_ = new ZVMainMenuTabs(*delegate_, delegate_.get());
        delegate_->setMainMenuTabs(tabs_);
        if (shell == Shell::SideMenu)
            delegate_->setTabBarController(new ZVUINoTabBarController(delegate_.get()));
        ASSERT_TRUE(delegate_->didFinishLaunching());
        delegate_->waitForStartupThreads();
        settle();
        // Made last, since it needs the window that the launch creates.
        finger_ = std::make_unique<ui_test::Finger>(delegate_->window());
    }
    // The application ends; the next case launches it anew.
    void endRun()
    {
        // Several cases run within one test, so this repeats the part of TearDown that clears the
        // application, and leaves the doubles, the registered screens and the home directory in
        // place. The next launchWithSavedTab overwrites the state file.
        finger_.reset();
        delegate_.reset();
        // Servers are shared by the process. One that stayed connected would spoil the next case,
        // which starts by checking that the saved tab is not there yet.
        ZVServer::resetForTests();
        ZVMenu::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The server is found: it becomes current (its library items come with
    // it), its stream connects, and the menu it pushes reaches the tabs.
    void serverArrives(bool foundAtLaunch = false)
    {
        // With an address on the command line, the launch has connected the server already.
        // Otherwise this call is the moment of discovery.
        if (!foundAtLaunch) {
            ASSERT_NE(ZVServer::reachableServer(double_.address(), QString(), false), nullptr);
        }
        // The connection runs over a real loopback socket, so this waits in real time for both the
        // server and its player.
        ASSERT_TRUE(waitFor([] { return ZVServer::currentServer() && ZVPlayer::currentPlayer(); }));
        // The menu subscription is delayed on the manual clock, which real waiting does not move.
        // Without this step the menu would never be asked for and the next wait would time out.
        clock_->advance(ZVMenu::kSubscribeAfterConnect);
        // Favorites comes with the server's menu, not with the library, so its presence shows that
        // the menu has arrived, whichever tab the case has saved.
        ASSERT_TRUE(waitFor([this] { return listed(S("favorites")); }));
        settle();
    }
    bool waitFor(const std::function<bool()>& condition)
    {
        // The condition is asked again after each settle, since an answer from the socket often
        // leaves work on the manual clock or in the event queue. Gives up after ten seconds and
        // returns false.
        return QTest::qWaitFor([&] {
            settle();
            return condition();
        }, 10000);
    }
    // The next pass of the run loop, then layout.
    void settle()
    {
        // Advancing by zero runs what is due now and lets no delay elapse. Posted events and
        // sockets follow, and layout comes last so that the frames used for taps fit the tabs just
        // changed.
        clock_->advance(0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        delegate_->window()->layoutIfNeeded();
    }

    TabShell* shell() const { return delegate_->tabBarController(); }
    ViewController* nowPlaying() const { return delegate_->NPviewController(); }
    // Looks only among the tabs already made, so it is null for a tab the menu has not brought
    // yet.
    NavigationController* tab(const QString& id) const { return tabs_->cachedTab(id); }
    // A tab that was made may still be missing from the shell, so both are checked; the first test
    // also keeps a null pointer out of the search.
    bool listed(const QString& id) const { return tab(id) && shell()->viewControllers().contains(tab(id)); }
    // The screen the window shows: the top of the chosen entry's stack.
    ViewController* shown() const
    {
        // Gives null when the chosen entry is not a navigation controller, so a comparison with a
        // screen fails instead of crashing.
        auto* navigation = qobject_cast<NavigationController*>(shell()->selectedViewController());
        return navigation ? navigation->topViewController() : nullptr;
    }
    // The user picks an entry: a tab of the bar, or a row of the side menu.
    void pick(const QString& id)
    {
        // The position among the shell's view controllers serves both as tab bar item and as menu
        // row. On the tab bar the entry must therefore have an item of its own and not sit in the
        // More list. An entry that is not there gives -1 and ends the pick.
        const int index = int(shell()->viewControllers().indexOf(tab(id)));
        ASSERT_GE(index, 0) << id.toStdString();
        if (TabBar* bar = shell()->tabBar()) {
            finger_->tap(bar, bar->itemFrame(index).center());
        } else {
            // The cast holds because the only shell without a tab bar in these tests is the one
            // launchWithSavedTab installs.
            TableView* menu = static_cast<ZVUINoTabBarController*>(shell())->menuController()->tableView();
            finger_->tap(menu, menu->rectForRowAtIndexPath(IndexPath(0, index)).center());
        }
        settle();
    }
    // The Now Playing screen's main-menu button: back to the tab's own screens.
    void leaveNowPlaying()
    {
        // Now Playing must lie on some navigation controller when this is called. Afterwards it
        // belongs to none, which the tests use to see that nothing pushed it again.
        ASSERT_NE(nowPlaying(), nullptr);
        nowPlaying()->navigationController()->popViewControllerAnimated(false);
        settle();
    }
    // The value in the running state, whereas storedTab reads what has reached the file. The two
    // differ while the user is on a tab that has not been stored yet.
    Value savedTab() const { return delegate_->state().getAppStateForKey(AppStateKey::openTab); }
    Value storedTab() const
    {
        // A missing file gives a null value, the same as a file without the key.
        const std::optional<QByteArray> file = delegate_->applicationDataFromFile(S("ZVCacheApp"));
        return file ? PropertyList::read(*file).toDict().value(AppStateKey::openTab) : Value();
    }

    ZVMainMenuTabs* tabs_ = nullptr;
    std::unique_ptr<ui_test::Finger> finger_;
};

}  // namespace

TEST(ConfigurationAddress, TrailingSlashPortSchemeAndCase)
{
    const struct {
        const char* url;
        const char* address;
    } cases[] = {
        {"http://My.Server:9000/", "my.server"},
        {"http://my.server:9000", "my.server"},
        {"MY.SERVER/", "my.server"},
        {"my.server:9002/", "my.server:9002"},
        {"https://my.server", "https://my.server"},  // only the plain scheme is dropped
        {"/", "/"},                                   // the slash rule needs two characters
        {":9000", ":9000"},                           // the port rule needs six
        {"h:9000", "h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreferencesThread::configurationAddress(S(c.url)), S(c.address)) << c.url;
}

TEST(ConfigurationAddress, OnlyWakeOnLanEntriesWithAnAddress)
{
    // Only a and c survive. The value 16 drops b, while 272, given as text, is read as a number
    // and keeps the last entry. The plain string, the record without a URL and the one whose URL
    // is a number are passed over without ending the search. The addresses come out in list order
    // and already normalised.
    const List configs{Dict{{"URL", "http://a:9000/"}, {"useWOL", 256}},
                       Dict{{"URL", "b"}, {"useWOL", 16}},
                       "not a record",
                       Dict{{"useWOL", 272}},
                       Dict{{"URL", 42}, {"useWOL", 256}},
                       Dict{{"URL", "HTTP://C"}, {"useWOL", "272"}}};
    EXPECT_EQ(PreferencesThread::wakeOnLanAddresses(configs), (QStringList{"a", "http://c"}));
    // A setting of the wrong type counts as no configurations at all.
    EXPECT_TRUE(PreferencesThread::wakeOnLanAddresses(Value("not a list")).isEmpty());
}

TEST_F(StartupTest, FirstLaunchShowsTheWindowConnectsNothingAndStartsDiscovery)
{
    // There is neither a state file nor a command line address, so nothing can be connected and
    // the server has to come from discovery.
    ZorvoAppAppDelegate& app = launch();
    EXPECT_EQ(ZorvoAppAppDelegate::appDelegate(), &app);
    ASSERT_NE(app.window(), nullptr);
    EXPECT_TRUE(app.window()->isVisible());
    ASSERT_NE(app.tabBarController(), nullptr);
    EXPECT_EQ(app.window()->rootViewController(), app.tabBarController()->shellController());
    EXPECT_TRUE(ZVServer::allServers().isEmpty());
    EXPECT_EQ(discovery_.starts, 1);
    // The first activation at once, the audio session one pass later.
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"wakeApp", "registerAudioSession"}));
    // The window system's own first activation is that same one.
    LifeCycle::shared().applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"wakeApp", "registerAudioSession"}));
}

TEST_F(StartupTest, RememberedServerIsConnectedAndForgotten)
{
    storeState(Dict{{"server_URL", double_.address()}});
    launch();
    EXPECT_NE(ZVServer::findServer(double_.address()), nullptr);
    // The address is dropped from the state once it has been tried, so the same entry is not used
    // again.
    EXPECT_TRUE(delegate_->state().getAppStateForKey(S("server_URL")).isNull());
    EXPECT_EQ(discovery_.starts, 1);
}

TEST_F(StartupTest, UnreachableRememberedServerIsForgottenToo)
{
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network the test runs in.
    storeState(Dict{{"server_URL", "no-such-host.invalid"}});
    launch();
    EXPECT_TRUE(ZVServer::allServers().isEmpty());
    EXPECT_TRUE(delegate_->state().getAppStateForKey(S("server_URL")).isNull());
    EXPECT_TRUE(logged(S("Server not reachable: no-such-host.invalid")));
}

TEST_F(StartupTest, RememberedOnlineServiceBecomesCurrentOnTheMainThread)
{
    // Installed before the launch, because the preferences thread asks the service while
    // launching.
    OnlineServiceAccess::install(&online_);
    storeState(Dict{{"server_URL", "www.mysqueezebox.com"}});
    launch();
    // launch() has waited for the thread, but the change of current server is made on the main
    // thread. qWaitFor runs the event loop so that it can arrive there.
    ASSERT_TRUE(QTest::qWaitFor([] { return ZVServer::currentServer() != nullptr; }, 2000));
    EXPECT_EQ(ZVServer::currentServer(), ZVServer::findServer(double_.address()));
    EXPECT_TRUE(delegate_->state().getAppStateForKey(S("server_URL")).isNull());
}

TEST_F(StartupTest, EveryWakeOnLanConfigurationGetsItsOwnThread)
{
    OnlineServiceAccess::install(&online_);
    // The same server twice, spelt differently: no check for duplicates.
    storeState(Dict{{"serverconfigs", List{Dict{{"URL", "http://" + double_.address() + "/"}, {"useWOL", 256}},
                                           Dict{{"URL", double_.address().toUpper()}, {"useWOL", 257}},
                                           Dict{{"URL", "127.0.0.1:1"}, {"useWOL", 16}}}}});
    launch();
    // Two of the three configurations qualify, with 256 and 257; the one with 16 is passed over.
    // Each thread asks the service once, so the count stands for the number of threads.
    EXPECT_EQ(online_.testQueries, 2);
    // Both spellings reduce to the same address, so two connections still leave one server in the
    // list.
    ASSERT_EQ(ZVServer::allServers().size(), 1);
    EXPECT_TRUE(ZVServer::allServers().first()->manualServerConfig());
}

TEST_F(StartupTest, CommandLineAddressesAreConnectedBesidesTheRememberedOne)
{
    launch({double_.address()});
    EXPECT_NE(ZVServer::findServer(double_.address()), nullptr);
}

TEST_F(StartupTest, LifeCycleHandlersSuspendStoreAndDropCovers)
{
    launch();
    // Drops what the launch itself recorded, so that each comparison below sees only its own
    // event.
    calls_.list.clear();
    LifeCycle::shared().post(LifeCycle::Event::WillResignActive);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"suspendApp(resign)"}));

    calls_.list.clear();
    // An old file would make stateFileAtStore true whatever the order. With it gone, the file can
    // exist during the store only if the state was written first.
    QFile::remove(Paths::documentPath(S("ZVCacheApp")));
    LifeCycle::shared().post(LifeCycle::Event::DidEnterBackground);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"suspendApp(background)", "storeMasterLists", "clearImageStack"}));
    EXPECT_FALSE(lists_.stateFileAtStore);  // the lists go first, then the state
    EXPECT_TRUE(QFile::exists(Paths::documentPath(S("ZVCacheApp"))));

    calls_.list.clear();
    LifeCycle::shared().post(LifeCycle::Event::WillEnterForeground);
    LifeCycle::shared().post(LifeCycle::Event::DidBecomeActive);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"rePopulateNewMusic", "wakeApp"}));

    calls_.list.clear();
    QFile::remove(Paths::documentPath(S("ZVCacheApp")));
    LifeCycle::shared().post(LifeCycle::Event::WillTerminate);
    // The second event must change nothing: the lists are stored once, and unlike in the
    // background case the covers are not dropped.
    LifeCycle::shared().post(LifeCycle::Event::WillTerminate);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"storeMasterLists"}));
    EXPECT_TRUE(QFile::exists(Paths::documentPath(S("ZVCacheApp"))));
}

TEST(LifeCycleEvents, FollowWhatTheUserCanSee)
{
    LifeCycle& life = LifeCycle::shared();
    // The instance is shared, and this test has no fixture to reset it, so it does so before and
    // after.
    life.reset();
    // Wraps a state change into a step that runs later, in the loop. The events would otherwise
    // fire while the table is being built.
    const auto state = [&](Qt::ApplicationState s) { return [&life, s] { life.applicationStateChanged(s); }; };
    const auto lock = [&](bool locked) { return [&life, locked] { life.sessionLockChanged(locked); }; };
    // The steps build on each other and must stay in this order. Losing focus alone reports
    // nothing, since the window can still be seen. Suspending after hiding adds nothing, and
    // activation under a locked session waits until the unlock, which then reports both events.
    const struct {
        const char* what;
        std::function<void()> step;
        QStringList events;
    } steps[] = {
        {"first activation", state(Qt::ApplicationActive), {"active"}},
        {"focus elsewhere", state(Qt::ApplicationInactive), {}},
        {"focus back", state(Qt::ApplicationActive), {}},
        {"hidden", state(Qt::ApplicationHidden), {"resign", "background"}},
        {"suspended as well", state(Qt::ApplicationSuspended), {}},
        {"shown again, not focused", state(Qt::ApplicationInactive), {"foreground", "active"}},
        {"session locked", lock(true), {"resign", "background"}},
        {"focus while locked", state(Qt::ApplicationActive), {}},
        {"session unlocked", lock(false), {"foreground", "active"}},
    };
    for (const auto& s : steps) {
        // A new journal for each step, made before the step runs, holds just the events of that
        // step.
        LifeCycleJournal journal;
        s.step();
        EXPECT_EQ(journal.events, s.events) << s.what;
    }
    life.reset();
}

TEST_F(SavedTabTest, TheSavedTabOpensWithNowPlayingOnceTheServerBringsIt)
{
    // The two tabs arrive by different ways: the albums tab with the server's library items,
    // favorites only with the menu pushed later. Each way is tried in both shells.
    const struct {
        const char* what;
        Shell shell;
        const char* tab;
        bool behindMore;  // not among the tab bar's first four: the More list holds Now Playing
    } cases[] = {
        {"library tab, tab bar", Shell::TabBar, "myMusicAlbums", false},
        {"library tab, side menu", Shell::SideMenu, "myMusicAlbums", false},
        {"server menu tab, tab bar", Shell::TabBar, "favorites", true},
        {"server menu tab, side menu", Shell::SideMenu, "favorites", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launchWithSavedTab(c.shell, S(c.tab));
        // Makes sure the case starts as meant. If the tab were there already, the late opening
        // would not be tested.
        ASSERT_FALSE(listed(S(c.tab)));
        // Not the help page: Now Playing is what the user sees while the server is awaited.
        ASSERT_NE(nowPlaying(), nullptr);
        EXPECT_EQ(shown(), nowPlaying());
        // Out of sight meanwhile, the saved tab is what is stored, not the tab under Now Playing.
        LifeCycle::shared().post(LifeCycle::Event::DidEnterBackground);
        EXPECT_EQ(storedTab(), Value(c.tab));
        LifeCycle::shared().post(LifeCycle::Event::WillEnterForeground);
        LifeCycle::shared().post(LifeCycle::Event::DidBecomeActive);

        serverArrives();
        // A tab behind the More list is shown by the More controller, so Now Playing is expected
        // there and not on the tab's own controller.
        NavigationController* holder = c.behindMore ? shell()->moreNavigationController() : tab(S(c.tab));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(shell()->selectedViewController(), holder);
        EXPECT_EQ(holder->topViewController(), nowPlaying());
        // Just one screen lies under Now Playing, so the move from the tab it waited on did not
        // push it twice.
        EXPECT_EQ(nowPlaying()->navigationController()->viewControllers().size(), 2);
        // Opening the saved tab does not use it up; it stays in the state until the user picks
        // another.
        EXPECT_EQ(savedTab(), Value(c.tab));

        // Back from Now Playing, later menu changes leave the user where they are.
        leaveNowPlaying();
        // Kept as a pointer, so the comparison below proves that it is the same screen and not a
        // new one of the same kind.
        ViewController* under = shown();
        // Any further menu change rebuilds the tabs. Once the saved tab has been opened, such a
        // change must neither select a tab nor bring Now Playing back.
        ASSERT_TRUE(double_.menus().pushAdd(List{Dict{{"id", "radioA"}, {"node", "home"}, {"text", "A"},
                                                      {"actions", Dict{{"go", Dict{{"cmd", List{"radioA", "items"}}}}}}}},
                                            kKitchen));
        ASSERT_TRUE(waitFor([this] { return listed(S("radioA")); }));
        EXPECT_EQ(shown(), under);
        EXPECT_EQ(nowPlaying()->navigationController(), nullptr);
        // Picking a tab forgets the saved one; the open tab is stored in its place.
        pick(S("ZorvoHelp"));
        EXPECT_TRUE(savedTab().isNull());
        LifeCycle::shared().post(LifeCycle::Event::DidEnterBackground);
        EXPECT_EQ(storedTab(), Value("ZorvoHelp"));
        LifeCycle::shared().post(LifeCycle::Event::WillEnterForeground);
        LifeCycle::shared().post(LifeCycle::Event::DidBecomeActive);

        endRun();
    }
}

TEST_F(SavedTabTest, TheSavedTabOpensAlsoWhenTheServerEmptiedTheMainMenuBeforeTheFirstBuild)
{
    for (const Shell kind : {Shell::TabBar, Shell::SideMenu}) {
        SCOPED_TRACE(kind == Shell::TabBar ? "tab bar" : "side menu");
        // Made current while launching, the server empties the main menu until its items are in.
        launchWithSavedTab(kind, S("myMusicAlbums"), {double_.address()});
        serverArrives(true);
        EXPECT_EQ(shell()->selectedViewController(), tab(S("myMusicAlbums")));
        EXPECT_EQ(shown(), nowPlaying());

        endRun();
    }
}

TEST_F(SavedTabTest, AChoiceMadeWhileTheSavedTabIsAwaitedStands)
{
    // The third case picks nothing: leaving Now Playing is itself a choice, and the help page must
    // stay although the albums tab arrives.
    const struct {
        const char* what;
        Shell shell;
        bool pickSettings;  // else the user only leaves Now Playing, for the help page under it
        const char* stays;
        bool behindMore;  // the server's tabs push it off the tab bar into the More list
    } cases[] = {
        {"tab bar, another tab", Shell::TabBar, true, "settings", true},
        {"side menu, another entry", Shell::SideMenu, true, "settings", false},
        {"tab bar, back from Now Playing", Shell::TabBar, false, "ZorvoHelp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launchWithSavedTab(c.shell, S("myMusicAlbums"));
        ASSERT_EQ(shown(), nowPlaying());
        if (c.shell == Shell::TabBar)
            leaveNowPlaying();  // the tab bar is out of sight under Now Playing
        if (c.pickSettings) {
            pick(S("settings"));
            // Without a saved tab there is nothing left to open when the server comes.
            EXPECT_TRUE(savedTab().isNull());
        }
        // The first screen of the tab is noted before the server arrives, so that the comparison
        // afterwards shows the same screen survived the rebuilding of the tabs.
        ViewController* chosen = tab(S(c.stays))->viewControllers().first();
        serverArrives();
        // When the server's tabs push settings off the bar, the selection moves to the More
        // controller. The screen on top is then not compared, only the controller.
        EXPECT_EQ(shell()->selectedViewController(), c.behindMore ? shell()->moreNavigationController() : tab(S(c.stays)));
        if (!c.behindMore) {
            EXPECT_EQ(shown(), chosen);
        }
        EXPECT_EQ(nowPlaying()->navigationController(), nullptr) << "Now Playing on no tab";

        endRun();
    }
}

TEST_F(StartupTest, NowPlayingIsMadeOnceByClassName)
{
    launch();
    // Asked for before the class is registered, this gives null and a log line, but the failure is
    // not remembered: the same call succeeds once the class is there.
    EXPECT_EQ(delegate_->getNowPlaying(), nullptr);
    EXPECT_TRUE(logged(S("Screen NowPlayingViewController: not there")));
    int made = 0;
    ScreenClasses::registerScreen(S("NowPlayingViewController"), ScreenClasses::kPlainInit, [&](const ScreenArguments&) {
        ++made;
        return new ViewController();
    });
    ViewController* nowPlaying = delegate_->getNowPlaying();
    ASSERT_NE(nowPlaying, nullptr);
    EXPECT_TRUE(nowPlaying->hidesBottomBarWhenPushed());
    EXPECT_EQ(delegate_->getNowPlaying(), nowPlaying);
    EXPECT_EQ(delegate_->NPviewController(), nowPlaying);
    // Three calls to the two getters have made a single screen, so its state is kept from one
    // showing to the next.
    EXPECT_EQ(made, 1);
}

TEST_F(StartupTest, ShowingNowPlayingMakesItsBarOpaqueAlsoInAShellWithoutAMoreList)
{
    ScreenClasses::registerScreen(S("NowPlayingViewController"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ViewController(); });
    for (const bool withMore : {true, false}) {
        SCOPED_TRACE(withMore ? "tab bar" : "no tab bar");
        delegate_ = std::make_unique<ZorvoAppAppDelegate>(QStringList());
        // Null lets the delegate make its own tab bar shell, which has a More list to hold Now
        // Playing.
        auto* shell = withMore ? nullptr : new ZVUINoTabBarController(delegate_.get());
        if (shell)
            delegate_->setTabBarController(shell);
        ASSERT_TRUE(delegate_->didFinishLaunching());
        delegate_->waitForStartupThreads();
        clock_->runPending();
        ViewController* nowPlaying = delegate_->getNowPlaying();
        ASSERT_NE(nowPlaying, nullptr);
        NavigationController* holder = withMore ? delegate_->tabBarController()->moreNavigationController() : shell->contentNavigationController();
        ASSERT_NE(holder, nullptr);
        // In the shell without a More list, Now Playing is put on the content stack first. The
        // call below then meets a screen already shown and may only adjust its bar.
        if (!withMore)
            delegate_->showNowPlayingOnController(holder, false);
        const QList<ViewController*> before = holder->viewControllers();
        // Set to the opposite beforehand, so that the check below shows the call has changed it.
        holder->navigationBar()->setTranslucent(true);
        delegate_->showNowPlaying(nullptr);
        clock_->runPending();
        EXPECT_EQ(nowPlaying->navigationController(), holder);
        EXPECT_FALSE(holder->navigationBar()->isTranslucent());
        if (!withMore) {
            EXPECT_EQ(holder->viewControllers(), before) << "nothing pushed";
        }
        // Ends this run before the next pass builds a delegate and a shell of its own.
        delegate_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StartupTest, TheDelegateHearsServerChangesOnceHoweverOftenItIsRegisteredAndNotAfterItIsGone)
{
    launch();
    const QString name = ServerEvent::notificationName(ServerEvent::CurrentServerChanged);
    // Taken before the delegate registers: two registrations then raise the count by one only, and
    // destroying the delegate brings it back to this value. An observer left behind would be
    // called on a delegate that no longer exists.
    const int before = NotificationCenter::defaultCenter().observerCount(name);
    delegate_->registerForServerChange();
    delegate_->registerForServerChange();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(name), before + 1);
    delegate_.reset();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(name), before);
}

TEST_F(StartupTest, PasswordDialogShowsOnceAtATime)
{
    launch();
    EXPECT_EQ(delegate_->showPasswordQuest(), nullptr);  // no dialog yet
    FakePasswordDialog* dialog = nullptr;
    ScreenClasses::registerScreen(PasswordDialog::kClassName, ScreenClasses::kPlainInit, [&](const ScreenArguments&) {
        dialog = new FakePasswordDialog();
        return dialog;
    });
    ZVPasswordQuest* first = delegate_->showPasswordQuest();
    ASSERT_NE(first, nullptr);
    // The dialog has several base classes, so the pointer to one of them may differ from the
    // pointer to the whole object. The cast compares like with like.
    EXPECT_EQ(first, static_cast<ZVPasswordQuest*>(dialog));
    EXPECT_EQ(delegate_->showPasswordQuest(), nullptr);  // active
    ViewController* shell = delegate_->tabBarController()->shellController();
    // The quest is returned at once, but the screen appears only after a delay. Half a second on
    // the manual clock is enough to bring it up.
    EXPECT_EQ(shell->modalViewController(), nullptr);
    clock_->advance(0.5);
    ASSERT_NE(shell->modalViewController(), nullptr);
    // The dialog is looked up among the children of the presented screen, because it is not
    // presented directly.
    EXPECT_EQ(shell->modalViewController()->findChild<FakePasswordDialog*>(), dialog);
    // Takes away the first reason for refusing, so that the next call is refused only because of
    // the screen still presented.
    dialog->setActive(false);
    EXPECT_EQ(delegate_->showPasswordQuest(), nullptr);  // the shell presents a modal screen
}

TEST_F(StartupTest, SpinnerCarriesItsTagAndTheLoadingText)
{
    launch();
    View* spinner = delegate_->spinner();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->tag(), -4710);
    // The label is found by its tag within the spinner, so the tag has to stay as it is for code
    // that changes the text.
    auto* label = qobject_cast<Label*>(spinner->viewWithTag(2));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), S("Loading..."));
    EXPECT_EQ(delegate_->spinner(), spinner);
    delete spinner;  // placed nowhere, it is nobody's
}

TEST_F(StartupTest, DeviceDigestIsSaltedBySettingAndNeverLogged)
{
    launch();
    AppDelegate& app = AppDelegate::shared();
    const QString salt = QString(AppStateDefault::deviceIdentifierSalt);
    // Checks the shape of the default salt, 23 characters in three words, so that a stray edit
    // shows. Another default would change the digest of every device without a setting of its own.
    EXPECT_EQ(salt.size(), 23);
    EXPECT_EQ(salt.split(u' ').size(), 3);
    // The salt follows the identifier in the hashed text; the other order would give another
    // digest.
    EXPECT_EQ(app.UUIDHash(), getSHA1Hash(app.UUID() + salt));
    EXPECT_EQ(app.UUIDHash(), app.UUIDHash());
    EXPECT_FALSE(app.UUID().contains(u'-'));
    for (const QString& line : logs_)
        EXPECT_FALSE(line.contains(salt)) << line.toStdString();

    // Another salt in the settings gives another digest (in a new run).
    storeState(Dict{{"DeviceIdentifierSalt", "other salt words"}});
    // The state is read by a new delegate, so the old one is ended first and launch() then starts
    // from the file just written.
    delegate_.reset();
    launch();
    EXPECT_EQ(AppDelegate::shared().UUIDHash(), getSHA1Hash(AppDelegate::shared().UUID() + S("other salt words")));
}

TEST_F(StartupTest, OwnMacDefaultsAndIsLowerCase)
{
    launch();
    AppDelegate& app = AppDelegate::shared();
    // The value before anything has been set.
    EXPECT_EQ(app.MAC(), S("00:00:00:00:00:00"));
    app.setMAC(S("AA:BB:CC:00:11:22"));
    EXPECT_EQ(app.MAC(), S("aa:bb:cc:00:11:22"));
    // The lower-case form is what reaches the state too, not just what the getter returns.
    EXPECT_EQ(delegate_->state().getAppStateForKey(S("MAC")), Value("aa:bb:cc:00:11:22"));
}

TEST_F(StartupTest, TheRatingQuestionAsksOnTheFifteenthStartAndRateItOpensThePage)
{
    ZorvoAppAppDelegate& app = launch();
    QList<QUrl> opened;
    // Collects the address instead of handing it to the system, so the test opens no browser.
    UrlOpener::setSink([&opened](const QUrl& url) { opened.append(url); });
    const QString version = S(KALVEX_VERSION);
    // Starts the count two short of the question. The first check makes it 14 and stays silent,
    // the second makes it 15 and asks.
    app.state().addAppState(Dict{{"startCount", 13}, {"lastStartVersion", version}}, S("ZorvoRatingQuestion"));
    app.ratingCheck();
    EXPECT_TRUE(app.window()->findChildren<AlertView*>().isEmpty());
    app.ratingCheck();
    const QList<AlertView*> alerts = app.window()->findChildren<AlertView*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), S("Please Rate Zorvo"));
    EXPECT_EQ(app.state().appState().value(S("ZorvoRatingQuestion")).toDict().value(S("startCount")).toInt(), 15);
    // Presses the second button by sending its control event directly, with no tap or layout
    // needed.
    alerts[0]->buttonAtIndex(1)->sendActionsForControlEvents(Control::TouchUpInside);
    // The sink refers to a local list, so it is removed before that list goes.
    UrlOpener::setSink({});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(ZorvoAppAppDelegate::kRatingPage)}));
}
