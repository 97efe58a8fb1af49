// The settings screen and its class side, and the help screens, driven as a
// user would: switches stored and announced, defaults at launch, the
// party-mode row behind its password, the cache flush, the help page's links,
// tutorials and licence texts; which links may be opened at all.
#include "UiTestSupport.h"

#include "ActionSheet.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Application.h"
#include "BVHelp.h"
#include "BVSettings.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "NotificationRecorder.h"
#include "Paths.h"
#include "ScreenClasses.h"
#include "ServerDouble.h"
#include "ServerEvents.h"
#include "SettingsDefaults.h"
#include "Switch.h"
#include "TextScreen.h"
#include "TextView.h"
#include "UrlOpener.h"
#include "ZVServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace ui_test;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// Every "ZorvoBoolSettingChanged", and whether the state file existed at that moment.
class SettingsRecorder : public QObject {
public:
    SettingsRecorder()
    {
        NotificationCenter::defaultCenter().addObserver(this, S("ZorvoBoolSettingChanged"), nullptr, [this](const Notification& n) {
            heard.append({n.userInfo.value(S("ZorvoSettingName")).toString(), int(n.userInfo.value(S("ZorvoSettingValue")).toInt())});
            // Each announcement overwrites this, so it tells about the latest one only.
            fileAtAnnouncement = QFile::exists(Paths::documentPath(S("ZVCacheApp")));
        });
    }
    // Kept in order of arrival with repeats, so a test can check sequence, value and number in one
    // comparison.
    QList<std::pair<QString, int>> heard;
    bool fileAtAnnouncement = false;
};

// Stands in for the password prompt and answers at once: one of the two callbacks has run before
// queryPassword() returns. It stores no setting, it only records what it was asked to switch.
class AnsweringPartyMode : public PartyModeAccess {
public:
    bool accept = false;
    int asked = 0;
    QList<bool> switched;
    void queryPassword(QObject*, std::function<void()> accepted, std::function<void()> refused) override
    {
        // Counted before the answer, so refused and accepted requests both add up.
        ++asked;
        if (accept)
            accepted();
        else
            refused();
    }
    void executeSettingWithValue(bool on, ViewController*) override { switched.append(on); }
};

// Writes a real file with fixed content. The tests look only at whether the file exists, which
// shows if and when the state was saved.
class StoringDelegate : public AppDelegate {
public:
    bool storeAppData() override
    {
        // The write needs its directory, which may not have been made yet.
        QDir().mkpath(Paths::documents());
        return Paths::writeFileAtomically(Paths::documentPath(S("ZVCacheApp")), QByteArray("state"));
    }
};

class SettingsHelpTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A file left over here would make the checks for "saved before announced" and "not saved"
        // meaningless.
        QFile::remove(Paths::documentPath(S("ZVCacheApp")));
        AppDelegate::install(&app_);
        // Opened links are collected here, so the help test can check their number and schemes.
        UrlOpener::setSink([this](const QUrl& url) { opened_.append(url); });
    }
    void TearDown() override
    {
        // The registrations and hooks are static and would reach into the next test.
        // WithoutThePartyModeScreenItsRowIsAPlainSwitch, for one, depends on BVSPartyMode not
        // being registered.
        PartyModeAccess::install(nullptr);
        UrlOpener::setSink({});
        ScreenClasses::unregisterScreen(S("BVSPartyMode"));
        ScreenClasses::unregisterScreen(S("ZVHContext"));
        ScreenClasses::unregisterScreen(S("ZVSplashHelp"));
        // The screens are taken down and the run loop settled while app_ is still the installed
        // delegate, so late work of theirs can still find it.
        window_->setRootViewController(nullptr);
        settle();
        AppDelegate::install(nullptr);
        // A test that stops halfway through the sleep setting would otherwise leave the idle timer
        // disabled.
        Application::setIdleTimerDisabled(false);
        UiTest::TearDown();
    }
    // A screen at the root of a navigation controller in the window.
    template <class Screen>
    Screen* show(Screen* screen)
    {
        // nav_ is a QPointer: it watches the controller without owning it and turns null when the
        // controller is deleted.
        nav_ = new NavigationController(screen);
        window_->setRootViewController(nav_);
        settle();
        return screen;
    }
    // Looks a row up by its key, so tests don't depend on positions. The settings are all in
    // section 0, and an unknown key gives null.
    TableViewCell* settingsRow(BVSettings* screen, const QString& key)
    {
        for (int i = 0; i < screen->rows().size(); ++i) {
            if (screen->rows()[i].key == key) {
                // The row is scrolled into view without animation and laid out before its cell is
                // asked for, because a table need not hold cells for rows that are off screen.
                screen->tableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(i, 0), TableView::ScrollPosition::Middle, false);
                settle();
                return screen->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(i, 0));
            }
        }
        return nullptr;
    }
    // The cell must not be null. The result is null if the tagged view is missing or is not a
    // Switch.
    static Switch* switchOf(TableViewCell* cell) { return qobject_cast<Switch*>(cell->viewWithTag(BVSettings::kSwitchTag)); }

    StoringDelegate app_;
    QList<QUrl> opened_;
    QPointer<NavigationController> nav_;
};
}

TEST_F(SettingsHelpTest, FirstLaunchStoresAndAnnouncesTheDefaultsOnce)
{
    SettingsRecorder recorder;
    SettingsDefaults defaults;
    defaults.setDefaults();
    // The comparison fixes the order as well as the values. partyModeIgnoreItems is stored too, as
    // checked below, but is not among the announcements.
    EXPECT_EQ(recorder.heard, (QList<std::pair<QString, int>>{{"enablePlayback", 1}, {"autoNowPlaying", 1}, {"partyModeEnabled", 1},
                                                               {"PartyModeKidsMode", 1}}));
    // Defaults are stored as the number 1, whereas a tapped switch stores the string "1" or "0";
    // the tests compare with the matching type.
    EXPECT_EQ(app_.getAppStateForKey(S("enablePlayback")), Value(1));
    EXPECT_TRUE(app_.getAppStateForKey(S("partyModeIgnoreItems")).toDict().contains(S("randomplay")));
    EXPECT_FALSE(QFile::exists(Paths::documentPath(S("ZVCacheApp"))));  // not saved
    defaults.setDefaults();
    // The second call finds the values already there and announces nothing, so the count stays at
    // four.
    EXPECT_EQ(recorder.heard.size(), 4);

    // At a later launch the stored values are announced as they are.
    recorder.heard.clear();
    // A stored string is read as a number: "0" is announced as 0. Text that is no number is left
    // out altogether rather than announced as 0, which the loop below checks.
    app_.addAppState(Value("0"), S("autoNowPlaying"));
    app_.addAppState(Value("not a number"), S("useBigCover"));
    defaults.notifyAllSettingsKeys();
    EXPECT_TRUE(recorder.heard.contains(std::make_pair(S("autoNowPlaying"), 0)));
    for (const auto& [key, value] : recorder.heard)
        EXPECT_NE(key, S("useBigCover"));
}

TEST_F(SettingsHelpTest, SwitchingASettingStoresItBeforeAnnouncingIt)
{
    SettingsRecorder recorder;
    BVSettings* screen = show(new BVSettings());
    EXPECT_EQ(screen->title(), S("Settings"));
    // The phone's list; a tablet has 11, without pauseOnCall.
    EXPECT_EQ(screen->rows().size(), 12);
    TableViewCell* row = settingsRow(screen, S("preventSleep"));
    ASSERT_NE(row, nullptr);
    finger_->tap(switchOf(row));
    advance(1);
    EXPECT_EQ(app_.getAppStateForKey(S("preventSleep")), Value("1"));
    // One tap gives exactly one announcement; merely showing the screen gives none, as the
    // recorder was listening before the screen was made.
    ASSERT_EQ(recorder.heard.size(), 1);
    EXPECT_EQ(recorder.heard.first(), std::make_pair(S("preventSleep"), 1));
    // The recorder looked for the file while the announcement was being delivered. SetUp had
    // removed it, so its presence then proves that saving came first.
    EXPECT_TRUE(recorder.fileAtAnnouncement);
    EXPECT_TRUE(Application::isIdleTimerDisabled());
    EXPECT_EQ(row->accessibilityLabel(), S("Prevent Sleep Mode. On"));
    savePng(window_.get(), S("settings"));
    finger_->tap(switchOf(row));
    advance(1);
    EXPECT_FALSE(Application::isIdleTimerDisabled());
    // Switching off stores "0" instead of removing the key, so the choice differs from one never
    // made.
    EXPECT_EQ(app_.getAppStateForKey(S("preventSleep")), Value("0"));
}

TEST_F(SettingsHelpTest, PartyModeRowNeedsThePassword)
{
    AnsweringPartyMode party;
    PartyModeAccess::install(&party);
    // Registering the details screen is what puts the row behind the password; a plain controller
    // is enough, since only its being pushed is checked. The next test leaves this out and gets an
    // ordinary switch.
    ScreenClasses::registerScreen(S("BVSPartyMode"), ScreenClasses::kRootTitleAndCommand,
                                  [](const ScreenArguments&) { return new ViewController(); });
    // The value is set before the screen is made, so the row starts switched on and a tap asks to
    // switch it off.
    app_.addAppState(1, S("partyModeEnabled"));
    BVSettings* screen = show(new BVSettings());
    TableViewCell* row = settingsRow(screen, S("partyModeEnabled"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(switchOf(row)->isOn());
    finger_->tap(switchOf(row));
    advance(1);
    EXPECT_EQ(party.asked, 1);
    EXPECT_TRUE(switchOf(row)->isOn());  // refused: back where it was
    EXPECT_EQ(app_.getAppStateForKey(S("partyModeEnabled")), Value(1));
    // A refusal leaves all three untouched: the switch, the stored value and party mode itself.
    EXPECT_TRUE(party.switched.isEmpty());

    party.accept = true;
    finger_->tap(switchOf(row));
    advance(1);
    // The switch had gone back to on after the refusal, so this second tap again asks for off, and
    // this time the request gets through.
    EXPECT_EQ(party.switched, QList<bool>{false});
    // Its details open behind the password too.
    screen->tableViewAccessoryButtonTappedForRowWithIndexPath(screen->tableView(), screen->tableView()->indexPathForCell(row));
    settle();
    // Three requests in all: the refused tap, the accepted tap and this one for the details. The
    // two controllers are the settings screen and the details pushed on top of it.
    EXPECT_EQ(party.asked, 3);
    EXPECT_EQ(nav_->viewControllers().size(), 2);
}

TEST_F(SettingsHelpTest, WithoutThePartyModeScreenItsRowIsAPlainSwitch)
{
    app_.addAppState(1, S("partyModeEnabled"));
    BVSettings* screen = show(new BVSettings());
    TableViewCell* row = settingsRow(screen, S("partyModeEnabled"));
    // No party-mode screen: the row is stored like any other.
    finger_->tap(switchOf(row));
    advance(1);
    // The number 1 set above has been replaced by the string "0", the form every plain switch
    // stores. No password access was installed for this test.
    EXPECT_EQ(app_.getAppStateForKey(S("partyModeEnabled")), Value("0"));
}

TEST_F(SettingsHelpTest, InfoButtonShowsTheRowsHelp)
{
    BVSettings* screen = show(new BVSettings());
    TableViewCell* row = settingsRow(screen, S("keepConnection"));
    // The info button sits in the row's editing accessory, apart from the tagged switch, so
    // tapping it opens the help without changing the setting.
    auto* info = qobject_cast<Button*>(row->editingAccessoryView());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->accessibilityLabel(), S("Preserve Connection Information"));
    finger_->tap(info);
    advance(1);
    settle();
    auto* help = qobject_cast<TextScreen*>(nav_->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), S("Preserve Connection"));
    EXPECT_TRUE(help->text().startsWith(S("When set to ON, Kalvex VYX will keep the server connection open")));
}

TEST_F(SettingsHelpTest, FlushCacheAsksFirstAndOnlyOkFlushesTheCurrentServersCaches)
{
    ServerDouble double_;
    ASSERT_TRUE(double_.start());
    // Locals are destroyed in reverse order, and that holds as well when an ASSERT leaves the test
    // early. Being declared after double_, this guard therefore runs while the double still
    // exists.
    const struct Forget {
        ~Forget() { ZVServer::resetForTests(); }
    } forget;  // the servers go before their double
    ZVServer* server = ZVServer::initWithURLString(double_.address());
    ZVServer::setCurrentServer(server);
    // The connection has to be up before the screen is used. The manual clock's due calls are run
    // on each poll, since nothing else drives them here.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        advance(0);
        return server->hasSubscription();
    }, 5000));
    BVSettings* screen = show(new BVSettings());
    const struct {
        const char* button;
        bool ok;
        // Cancel comes first, so its zero is measured on a server that has not been flushed yet.
        int flushes;
    } cases[] = {{"Cancel", false, 0}, {"OK", true, 1}};
    for (const auto& c : cases) {
        // A new recorder for each case starts from zero, so the counts do not add up across the
        // two buttons.
        NotificationRecorder flushed(ServerEvent::notificationName(ServerEvent::ServerInvalidCache));
        // The flush button is row 0 of section 1, below the settings in section 0, so
        // settingsRow() cannot find it.
        screen->tableView()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(0, 1), TableView::ScrollPosition::Middle, false);
        settle();
        TableViewCell* cell = screen->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 1));
        ASSERT_NE(cell, nullptr);
        auto* button = qobject_cast<Button*>(cell->viewWithTag(BVSettings::kFlushTag));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->titleLabel()->font(), Font::boldSystemFontOfSize(19));
        finger_->tap(button);
        advance(1);
        ActionSheet* sheet = window_->findSubviewOfClass<ActionSheet>();
        ASSERT_NE(sheet, nullptr) << c.button;
        EXPECT_EQ(sheet->title(), S("Do you want to flush the cache?"));
        // The index is taken from the sheet by role, not by position: OK is the destructive
        // button, and Cancel has its own index.
        finger_->tap(sheet->buttonAtIndex(c.ok ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex()));
        advance(1);
        settle();
        EXPECT_EQ(flushed.count(), c.flushes) << c.button;
        if (c.ok) {
            // After the flush the server has all its caches marked, not just one kind. This is
            // checked only for OK.
            EXPECT_EQ(server->cacheInfo(), ZVServer::kAllCaches);
        }
    }
}

TEST_F(SettingsHelpTest, OnATabletThePhoneOnlyRowIsGone)
{
    // The argument false asks for the list of a device that is not a phone. The list is built
    // without a screen, so no tablet has to be simulated: 12 rows less pauseOnCall leave 11.
    const QList<SettingsRow> rows = SettingsRows::forDevice(false);
    EXPECT_EQ(rows.size(), 11);
    for (const SettingsRow& r : rows)
        EXPECT_NE(r.key, S("pauseOnCall"));
}

TEST_F(SettingsHelpTest, HelpPageLinksTutorialsAndLicences)
{
    BVHelp* help = show(new BVHelp());
    EXPECT_EQ(help->title(), S("Help"));
    HelpTextView* page = help->helpController();
    EXPECT_TRUE(page->version()->text().startsWith(S("Version ")));
    savePng(window_.get(), S("help"));

    page->goToFAQ();
    page->mailKalvex();
    // A fatal check, because the next two lines index into the list.
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(opened_[0].scheme(), S("https"));
    EXPECT_EQ(opened_[1].scheme(), S("mailto"));

    // A tutorial runs even when its first-use flag is stored.
    app_.addAppState(Value("1.0"), S("ContextmenuHelp"));
    // The tutorial is made by name through the registry, so a plain controller is enough to see
    // that something was presented.
    ScreenClasses::registerScreen(S("ZVHContext"), ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ViewController(); });
    page->tutorialContext();
    settle();
    EXPECT_NE(help->modalViewController(), nullptr);
    // The tutorial is closed before the next step, which looks for its screen on the navigation
    // stack beneath it.
    help->dismissModalViewControllerAnimated(false);
    settle();

    page->copyrightScreen();
    settle();
    auto* licences = qobject_cast<TextScreen*>(nav_->topViewController());
    ASSERT_NE(licences, nullptr);
    EXPECT_EQ(licences->title(), S("Copyright"));
    EXPECT_TRUE(licences->text().contains(S("Qt 6")));
    EXPECT_TRUE(licences->text().contains(S("libFLAC")));
}

TEST_F(SettingsHelpTest, TheWelcomeScreenHoldsTheHelpPageAndGoesWithItsButton)
{
    auto* host = show(new ViewController());
    ZVSplashHelp::registerScreen();
    // The splash may be deleted once it is dismissed. The QPointer would then turn null, and
    // nothing after the tap dereferences it.
    QPointer<ZVSplashHelp> splash = qobject_cast<ZVSplashHelp*>(ScreenClasses::make(S("ZVSplashHelp"), ScreenClasses::kPlainInit));
    ASSERT_NE(splash, nullptr);
    host->presentModalViewController(splash, false);
    settle();
    // The welcome screen contains the help page as a child controller, with its view inside the
    // splash's own, rather than presenting it separately.
    EXPECT_EQ(splash->helpController()->parent(), splash.data());
    EXPECT_TRUE(splash->helpController()->view()->isDescendantOfView(splash->view()));
    EXPECT_EQ(splash->dismissButton()->titleForState(Control::Normal), S("Thank You!"));
    EXPECT_TRUE(splash->copyrightString()->text().contains(S(KALVEX_VERSION)));
    EXPECT_FALSE(splash->shouldAutorotateToInterfaceOrientation(Window::Orientation::LandscapeLeft));
    savePng(window_.get(), S("welcome"));
    finger_->tap(splash->dismissButton());
    settle();
    EXPECT_EQ(host->modalViewController(), nullptr);
}

TEST_F(SettingsHelpTest, EveryHelpTextWrapsInsideItsFrame)
{
    BVHelp* help = show(new BVHelp());
    // Comparing with an empty list, instead of checking a flag, makes a failure print the texts
    // that do not fit.
    EXPECT_EQ(textsOutsideTheirFrames(help->helpController()->view()), QStringList());

    ZVSplashHelp::registerScreen();
    auto* splash = qobject_cast<ZVSplashHelp*>(ScreenClasses::make(S("ZVSplashHelp"), ScreenClasses::kPlainInit));
    ASSERT_NE(splash, nullptr);
    // The welcome screen frames the same help page differently, so its texts are measured again
    // once it has been presented and laid out.
    help->presentModalViewController(splash, false);
    settle();
    EXPECT_EQ(textsOutsideTheirFrames(splash->view()), QStringList());
}

TEST(UrlOpener, OnlyWebLinksAndTheApplicationsOwnMail)
{
    using O = UrlOpener::Origin;
    const struct {
        const char* url;
        O origin;
        bool opens;
    } cases[] = {
        {"http://example.org/x", O::Server, true},   {"HTTPS://example.org", O::Server, true},
        {"mailto:a@b.example", O::Server, false},    {"mailto:a@b.example", O::Application, true},
        {"file:///etc/passwd", O::Server, false},    {"javascript:alert(1)", O::Server, false},
        {"ftp://example.org", O::Application, false}, {"http://", O::Server, false},
        {"not a link", O::Server, false},
    };
    // QUrl lowercases the scheme while parsing, so "HTTPS" is judged like "https". The link is
    // printed on failure to tell the rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(UrlOpener::isOpenable(QUrl(QString::fromLatin1(c.url)), c.origin), c.opens) << c.url;
}
