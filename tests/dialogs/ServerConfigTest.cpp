// The per-server settings screen against the double: the name, addresses
// and Wake-on-LAN settings typed in every wrong form, the wake-up sent only
// with what was typed, library scans started, followed to their end,
// aborted, and replies without what a progress reply holds.
#include "PlayerManagementPage.h"
#include "UiTestSupport.h"

#include "AlertView.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Button.h"
#include "Json.h"
#include "Keyboard.h"
#include "Label.h"
#include "Log.h"
#include "MagicPacketSink.h"
#include "NavigationController.h"
#include "NetworkInterfaces.h"
#include "NowPlayingAccess.h"
#include "ProgressView.h"
#include "SegmentedControl.h"
#include "ServerDouble.h"
#include "Switch.h"
#include "TextField.h"
#include "TextScreen.h"
#include "TextView.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"
#include "ZVServerConfig.h"

#include <QLineEdit>
#include <QTest>

using namespace ui_test;

namespace {
// Six raw bytes, the address the server is told it was detected with. The detected label and the
// packets give it as 00:1b:21:3a:4c:5d, the editable field in upper case.
const QByteArray kMac = QByteArray::fromHex("001b213a4c5d");

// Each test drives the real screen with a finger and a keyboard, while the server double answers
// its requests and the sink hears its wake-up packets. Two clocks are at work: advance() moves the
// one that times the polls, waitFor() spends real time on the sockets.
class ServerConfigTest : public UiTest {
protected:
    // The order counts: the double must listen before the server is made from its address, and the
    // stream must be subscribed before a test starts, since the answers to polls arrive on it. A
    // failed assertion here keeps the test body from running, but TearDown() still runs.
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        // The lambda holds this, so TearDown() has to replace the sink before the fixture is
        // destroyed.
        Log::setSink([this](const QString& line) { logs_ << line; });
        ZVServer::setRequests(nullptr);
        NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{{0x7f000001, 0xffffffff}});
        ASSERT_TRUE(double_.start());
        ASSERT_TRUE(sink_.listen());
        ZVServerConfig::install();
        server_ = ZVServer::initWithURLString(double_.address());
        server_->setMac(kMac);
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(waitFor([&] { return server_->streamIsSubscribed(); }));
    }
    // The screen goes first, while the server and the app state it works with still exist. The app
    // delegate is uninstalled before app_ is destroyed, so no pointer to a dead object stays
    // behind.
    void TearDown() override
    {
        nav_.reset();
        settle();
        ZVServer::resetForTests();
        NetworkInterfaces::overrideIPv4Networks(std::nullopt);
        Log::setSink({});
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }
    // The screen becomes a child of nav_, so resetting nav_, or calling show() again, destroys it
    // and leaves the returned pointer and its outlets dangling. With inPage it sits in a
    // PageNavigation, which gives it its dark look.
    ZVServerConfig* show(bool inPage = false)
    {
        auto* screen = qobject_cast<ZVServerConfig*>(server_->activeConfigMenu());
        EXPECT_NE(screen, nullptr);
        nav_.reset(inPage ? new PageNavigation(screen) : new NavigationController(screen));
        screen->setParent(nav_.get());
        window_->setRootViewController(nav_.get());
        settle();
        return screen;
    }
    // Waits in real time, settling the window before each check. It does not call advance(), so a
    // condition that needs the next poll must be preceded by poll().
    bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            settle();
            return condition();
        }, ms);
    }
    // One poll: the clock moves on and the request reaches the double (its answer follows on the stream).
    void poll(double seconds = ZVServerConfig::kPollInterval)
    {
        // The count is taken before the clock moves, so a request that arrives during advance() is
        // seen too. More than one new request also passes here; tests that care compare exact
        // totals.
        const int before = double_.scan().progressQueries();
        advance(seconds);
        EXPECT_TRUE(waitFor([&] { return double_.scan().progressQueries() > before; }));
    }
    // The scan command and the first poll race to the server: a later poll shows the scan.
    bool showsScan(ZVServerConfig* screen)
    {
        if (!waitFor([&] { return double_.scan().isScanning(); }))
            return false;
        // A short real wait for the first poll's answer. If that poll overtook the scan command,
        // its answer showed no scan, and the next one is due only a poll interval later, so the
        // clock has to be moved there.
        if (waitFor([&] { return screen->scanRunning(); }, 300))
            return true;
        poll();
        return waitFor([&] { return screen->scanRunning(); });
    }
    // Scrolls the screen's content until the view shows, as a finger would.
    void reveal(ZVServerConfig* screen, View* v)
    {
        // The rectangle has to be in the scroll view's coordinates. Scrolling without animation
        // puts the view in its final place before a tap is aimed at it.
        screen->scrollView()->scrollRectToVisible(v->convertRectToView(v->bounds(), screen->scrollView()), false);
        settle();
    }
    // The point is in the view's own coordinates, its centre by default; tests pass one to hit a
    // single segment of the mode control.
    void tapOn(ZVServerConfig* screen, View* v, std::optional<Point> at = std::nullopt)
    {
        reveal(screen, v);
        finger_->tap(v, at.value_or(v->bounds().center()));
    }
    // Replaces what the field holds and leaves it in editing, so the caller decides how the edit
    // ends: with Return, by moving to another field or by leaving the screen. The assertion inside
    // ends only this helper, not the test.
    void type(TextField* field, const QString& text)
    {
        if (auto* screen = qobject_cast<ZVServerConfig*>(nav_->topViewController()))
            reveal(screen, field);
        finger_->tap(field);
        ASSERT_TRUE(field->isEditing());
        field->editor()->selectAll();
        field->editor()->del();
        QTest::keyClicks(field->editor(), text);
    }
    // The alert on screen (its title and message), answered with its only button.
    QString takeAlert()
    {
        // An empty string means that no alert is showing. Otherwise the alert is closed before
        // returning, so the next case of a table starts without it.
        settle();
        AlertView* alert = window_->findChild<AlertView*>();
        if (!alert || !alert->isShowing())
            return QString();
        const QString text = alert->title() + QStringLiteral(": ") + alert->message();
        finger_->tap(alert->buttonAtIndex(0));
        settle();
        return text;
    }
    // One wake-up: the packet to the loopback network's broadcast address and to
    // the server's own, both heard here, with the address.
    static constexpr int kSendsPerWakeUp = 2;
    // Waits for at least two packets, then demands exactly two, both with this address. One packet
    // with an old address makes the count 1 and fails, as does a third packet already heard. The
    // comparison is case-sensitive, and the sink reports lower case.
    bool woken(MagicPacketSink& sink, const QString& mac)
    {
        if (!waitFor([&] { return sink.wakeups().size() >= kSendsPerWakeUp; }))
            return false;
        const QStringList heard = sink.wakeups();
        return heard.size() == kSendsPerWakeUp && heard.count(mac) == kSendsPerWakeUp;
    }
    // The last record of the stored list, or a null dictionary while nothing has been stored.
    Dict storedRecord() const
    {
        const List records = app_.getAppStateForKey(AppStateKey::serverconfigs).toList();
        return records.isNull() || records.isEmpty() ? Dict::null() : records.at(records.size() - 1).toDict();
    }

    AppDelegate app_;
    ServerDouble double_;
    MagicPacketSink sink_;
    // Not deleted by the fixture; it must not be used once TearDown() has called resetForTests().
    ZVServer* server_ = nullptr;
    std::unique_ptr<NavigationController> nav_;
    QStringList logs_;
};
}

// The setting is a set of bits: request-only without the wake bit shows the main switch off and
// the manual one on. The port field shows 3483 although no port was set, since that is the
// default.
TEST_F(ServerConfigTest, ShowsTheServerAndItsWakeOnLanSettings)
{
    server_->setUseWOL(ZVServer::kWakeOnRequestOnly);
    server_->setName(QStringLiteral("Study"));
    ZVServerConfig* screen = show();
    const auto& o = screen->outlets();
    EXPECT_EQ(screen->title(), QStringLiteral("Server Settings"));
    EXPECT_EQ(o.serverName->text(), QStringLiteral("Study"));
    EXPECT_EQ(o.url->text(), QStringLiteral("URL: ") + server_->urlIdentity());
    EXPECT_EQ(o.detectedMAC->text(), QStringLiteral("MAC: 00:1b:21:3a:4c:5d"));
    EXPECT_EQ(o.MAC->text(), QStringLiteral("00:1B:21:3A:4C:5D"));
    EXPECT_EQ(o.port->text(), QStringLiteral("3483"));
    EXPECT_FALSE(o.useWOL->isOn());
    EXPECT_TRUE(o.manualWOL->isOn());
    // Off: the address and port wait; the manual switch stays usable.
    EXPECT_FALSE(o.MAC->isEnabled());
    EXPECT_FALSE(o.port->isEnabled());
    EXPECT_TRUE(o.manualWOL->isEnabled());
    // The server reports a name of its own: it is not edited here.
    EXPECT_FALSE(o.serverName->isEnabled());
    EXPECT_EQ(o.scannerModeDesc->text(), QStringLiteral("Look for new and changed music"));
    EXPECT_TRUE(o.scannerProgress->isHidden());
    EXPECT_EQ(screen->bvBackgroundColor(), QColor(243, 247, 252));

    // The switch changes only its own bit: the request-only bit set above survives both taps. The
    // new value is in the stored record right after the tap, without leaving the screen.
    finger_->tap(o.useWOL);
    EXPECT_TRUE(o.MAC->isEnabled());
    EXPECT_TRUE(o.port->isEnabled());
    EXPECT_EQ(server_->useWOL(), ZVServer::kWakeOnLan | ZVServer::kWakeOnRequestOnly);
    EXPECT_EQ(storedRecord().value(QStringLiteral("useWOL")).toInt(), ZVServer::kWakeOnLan | ZVServer::kWakeOnRequestOnly);
    finger_->tap(o.useWOL);
    EXPECT_FALSE(o.MAC->isEnabled());
    EXPECT_EQ(server_->useWOL(), ZVServer::kWakeOnRequestOnly);
}

// The cases build on each other: 9 is stored first, and the five wrong forms after it must each
// raise the alert and leave 9 in place. Wake-on-LAN is switched on beforehand because the field is
// disabled without it.
TEST_F(ServerConfigTest, PortsTypedInEveryFormKeepTheStoredPortUnlessTheyAreOne)
{
    server_->setUseWOL(ZVServer::kWakeOnLan | ZVServer::kWakeOnRequestOnly);
    ZVServerConfig* screen = show();
    TextField* port = screen->outlets().port;
    // A number at the start is enough: "12abc" gives 12 and "+80" gives 80. An empty field is no
    // error but goes back to the default, 3483. The limits are tried from both sides, 65535
    // accepted and 65536 refused.
    const struct {
        const char* typed;
        int stored;
        bool alert;
    } cases[] = {
        // Every wrong form keeps the port stored before it (9), not the default.
        {"9", 9, false},          {"65536", 9, true},       {"-1", 9, true},      {"abc", 9, true},
        {"0", 9, true},           {"99999999999999999999", 9, true},
        {"65535", 65535, false},  {"12abc", 12, false},     {"+80", 80, false},   {"", 3483, false},
    };
    for (const auto& c : cases) {
        type(port, QString::fromUtf8(c.typed));
        port->pressReturn();
        const QString alert = takeAlert();
        EXPECT_EQ(!alert.isEmpty(), c.alert) << c.typed;
        if (c.alert) {
            EXPECT_EQ(alert, QStringLiteral("Illegal Input: A Port number has to be between 1 and 65535; an empty field means 3483"));
        }
        EXPECT_EQ(server_->WOLPort(), c.stored) << c.typed;
        // The expected port doubles as the fallback, so the comparison only tells something about
        // a record that holds a WOLPort.
        EXPECT_EQ(storedRecord().value(QStringLiteral("WOLPort")).toInt(c.stored), c.stored) << c.typed;
        EXPECT_FALSE(port->isEditing()) << c.typed;
        if (c.alert) {
            // After a refused entry the field shows the stored port again, not what was typed.
            EXPECT_EQ(port->text(), QString::number(c.stored)) << c.typed;
        }
    }
}

// As with the ports, each case starts from what the one before it stored, so all the refused forms
// must leave FF:01:02:03:04:05, the last accepted address.
TEST_F(ServerConfigTest, HardwareAddressesTypedInEveryFormAreKeptOnlyWhenTheyAreOne)
{
    server_->setUseWOL(ZVServer::kWakeOnLan | ZVServer::kWakeOnRequestOnly);
    ZVServerConfig* screen = show();
    TextField* mac = screen->outlets().MAC;
    // The value of each part decides, not its number of digits: "0ff" is 255 and fits a byte,
    // while "100" is 256 and does not. Accepted parts are padded to two digits and shown in upper
    // case; dashes, a leading space and five or seven parts are refused.
    const struct {
        const char* typed;
        const char* shown;  // what the field shows afterwards
        bool alert;
    } cases[] = {
        {"0:1:2:3:4:5", "00:01:02:03:04:05", false},
        {"aa:BB:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF", false},
        {"0ff:1:2:3:4:5", "FF:01:02:03:04:05", false},
        {"1:2:3:4:5", "FF:01:02:03:04:05", true},
        {"4G:1:2:3:4:5", "FF:01:02:03:04:05", true},
        {"100:1:2:3:4:5", "FF:01:02:03:04:05", true},
        {"::::::", "FF:01:02:03:04:05", true},
        {"12-34-56-78-9a-bc", "FF:01:02:03:04:05", true},
        {" 1:2:3:4:5:6", "FF:01:02:03:04:05", true},
        {"1:2:3:4:5:6:7", "FF:01:02:03:04:05", true},
        {"", "00:1B:21:3A:4C:5D", false},  // the detected address again
    };
    for (const auto& c : cases) {
        type(mac, QString::fromUtf8(c.typed));
        mac->pressReturn();
        const QString alert = takeAlert();
        EXPECT_EQ(!alert.isEmpty(), c.alert) << c.typed;
        if (c.alert) {
            EXPECT_EQ(alert, QStringLiteral("Illegal Input: A MAC address has to contain 6 hexadecimal digits separated by \":\"s"));
        }
        EXPECT_EQ(mac->text(), QString::fromUtf8(c.shown)) << c.typed;
        // The server may keep the address in lower case, so only its upper-case form is compared
        // with the field.
        EXPECT_EQ(server_->WOLMAC().toUpper(), QString::fromUtf8(c.shown)) << c.typed;
        // Ends an edit that Return may have left open and takes any alert this raises, so that the
        // next case begins with a closed field.
        mac->resignFirstResponder();
        takeAlert();
    }
}

// Two sinks on two ports tell the old settings from the new: a packet shows by where it arrives
// which port was used, and by its content which address.
TEST_F(ServerConfigTest, TheWakeUpCarriesTheAddressAndPortStillBeingTyped)
{
    // Where the packet went before; a port nobody listens on would stop the sends that follow.
    MagicPacketSink before;
    ASSERT_TRUE(before.listen());
    // Stored before the switch is turned on, so the first wake-up goes to this sink and is over
    // before the new port is typed.
    server_->setWOLPort(before.port());
    ZVServerConfig* screen = show();
    const auto& o = screen->outlets();
    finger_->tap(o.useWOL);  // on: a first wake-up, to the port stored before
    ASSERT_TRUE(woken(before, QStringLiteral("00:1b:21:3a:4c:5d")));
    // No Return is pressed here: tapping the address field next ends this edit, and that alone
    // must store the port.
    type(o.port, QString::number(sink_.port()));
    type(o.MAC, QStringLiteral("02:00:00:00:00:2a"));
    // Leaving with the address still in the field.
    nav_->pushViewController(new ViewController(), false);
    settle();
    // Exactly two packets with the typed address: an extra wake-up with the old address, sent when
    // the port edit ended, would break this.
    ASSERT_TRUE(woken(sink_, QStringLiteral("02:00:00:00:00:2a")));
    // Still the first wake-up's two packets: nothing more went to the old port.
    EXPECT_EQ(before.wakeups().size(), kSendsPerWakeUp);
    EXPECT_EQ(server_->WOLPort(), sink_.port());
    EXPECT_EQ(storedRecord().value(QStringLiteral("WOLMAC")).toString(), QStringLiteral("02:00:00:00:00:2a"));

    // A switch turned while an address is typed wakes with the typed one.
    nav_->popViewControllerAnimated(false);
    settle();
    finger_->tap(o.manualWOL);  // only on request: nothing sent
    type(o.MAC, QStringLiteral("02:00:00:00:00:2b"));
    // Forgets the packets from leaving the screen, so that only those caused by the next tap are
    // counted.
    sink_.clear();
    finger_->tap(o.manualWOL);  // automatic again: the typed address counts first
    ASSERT_TRUE(woken(sink_, QStringLiteral("02:00:00:00:00:2b")));
}

TEST_F(ServerConfigTest, LeavingWithoutAWakeOnLanChangeWakesNothingAndANameIsKept)
{
    server_->setWOLPort(sink_.port());
    // The packets of this wake-up must be waited for and cleared, or they would be mistaken for
    // some sent on leaving.
    server_->setUseWOL(ZVServer::kWakeOnLan);  // wakes the server at once
    ASSERT_TRUE(woken(sink_, QStringLiteral("00:1b:21:3a:4c:5d")));
    sink_.clear();
    std::unique_ptr<ZVServer> nameless = ZVServer::dummyServer(QStringLiteral("127.0.0.1:1"));
    // The listed server reports a name; one that does not may be named here.
    ZVServerConfig* screen = show();
    nav_->pushViewController(new ViewController(), false);
    settle();
    // Silence cannot be waited for as a condition, so a packet gets a fixed 50 ms to arrive before
    // the sink is checked.
    QTest::qWait(50);
    settle();
    EXPECT_TRUE(sink_.wakeups().isEmpty());
    (void)screen;

    nav_.reset();
    // Built by hand because show() works with server_ only. This server reports no name, so its
    // name field is enabled, and the name typed becomes both the configured and the displayed one.
    auto* named = qobject_cast<ZVServerConfig*>(nameless->activeConfigMenu());
    nav_.reset(new NavigationController(named));
    named->setParent(nav_.get());
    window_->setRootViewController(nav_.get());
    settle();
    TextField* name = named->outlets().serverName;
    EXPECT_TRUE(name->isEnabled());
    type(name, QStringLiteral("Attic"));
    name->pressReturn();
    EXPECT_EQ(nameless->configuredName(), QStringLiteral("Attic"));
    EXPECT_EQ(nameless->name(), QStringLiteral("Attic"));
}

// Follows one scan through its replies at 10 and 20 seconds. No mode is chosen, so the preselected
// one must send a plain rescan.
TEST_F(ServerConfigTest, ARescanIsFollowedToItsEndAndOnlyOnePollIsEverPending)
{
    // Supplies the text expected in the description label further down.
    app_.addGlobalDict(Dict{{QStringLiteral("SCANNING_NEW_FILES_PROGRESS"), QStringLiteral("Scanning new files")}});
    ZVServerConfig* screen = show();
    const auto& o = screen->outlets();
    tapOn(screen, o.scannerButton);
    ASSERT_TRUE(waitFor([&] { return double_.scan().isScanning(); }));
    EXPECT_EQ(double_.scan().runningKind(), QStringLiteral("rescan"));
    poll();  // 10 s in: the second step at 60%
    // poll() returns once the request has arrived, not its answer. An earlier answer may already
    // have set scanRunning(), so the elapsed time is what proves that the 10-second reply was
    // applied before the rest is checked.
    ASSERT_TRUE(waitFor([&] { return o.scannerElapsed->text() == QLatin1String("00:00:10"); }));
    EXPECT_TRUE(screen->scanRunning());
    EXPECT_EQ(o.scannerButton->currentTitle(), QStringLiteral("Abort scan"));
    EXPECT_FALSE(o.scannerProgress->isHidden());
    EXPECT_FALSE(o.scannerElapsed->isHidden());
    EXPECT_NEAR(o.scannerProgress->progress(), 0.6, 0.01);
    EXPECT_EQ(o.scannerDescription->text(), QStringLiteral("Scanning new files"));
    reveal(screen, o.scannerDescription);
    savePng(window_.get(), QStringLiteral("server-settings-scan"));
    // The next poll is armed although this one has been answered; without it the end of the scan
    // would never be noticed.
    EXPECT_EQ(Scheduler::instance().isPending(screen, ZVServerConfig::kPoll), true);
    poll();  // 20 s: done
    ASSERT_TRUE(waitFor([&] { return !screen->scanRunning(); }));
    EXPECT_TRUE(o.scannerProgress->isHidden());
    EXPECT_EQ(o.scannerButton->currentTitle(), QStringLiteral("Rescan"));
    EXPECT_FALSE(server_->doingFullRescan());
}

// The request for a full rescan changes hands: the screen holds it from the tap until a poll shows
// the scan, then the server object carries it as doingFullRescan().
TEST_F(ServerConfigTest, ClearAndRescanHandsTheFullRescanToTheServerOnceAndAbortStopsIt)
{
    ZVServerConfig* screen = show();
    const auto& o = screen->outlets();
    tapOn(screen, o.scannerMode, o.scannerMode->rectForSegmentAtIndex(1).center());
    EXPECT_EQ(o.scannerModeDesc->text(), QStringLiteral("Clear library and rescan everything"));
    tapOn(screen, o.scannerButton);
    EXPECT_TRUE(screen->fullRescan());
    ASSERT_TRUE(showsScan(screen));
    EXPECT_EQ(double_.scan().runningKind(), QStringLiteral("wipecache"));
    EXPECT_FALSE(screen->fullRescan());
    EXPECT_TRUE(server_->doingFullRescan());
    // The same button aborts while the screen knows of a running scan, which is why showsScan()
    // had to succeed first.
    tapOn(screen, o.scannerButton);  // abort
    ASSERT_TRUE(waitFor([&] { return double_.scan().aborts() == 1; }));
    // The abort may also miss the poll sent with it; then only the next one, a poll interval
    // later, shows that the scan is over.
    if (!waitFor([&] { return !screen->scanRunning(); }, 300))
        poll();
    ASSERT_TRUE(waitFor([&] { return !screen->scanRunning(); }));
    // Still one: the second tap aborted and did not start another scan.
    EXPECT_EQ(double_.scan().scansStarted(), 1);

    tapOn(screen, o.scannerMode, o.scannerMode->rectForSegmentAtIndex(2).center());
    tapOn(screen, o.scannerButton);
    ASSERT_TRUE(waitFor([&] { return double_.scan().runningKind() == QLatin1String("playlists"); }));
}

// The double's scan has a single step without an end, so the polls can be counted for as long as
// the test likes.
TEST_F(ServerConfigTest, AScanThatNeverEndsIsPolledEveryTenSecondsAndPollingStopsWhileAway)
{
    double_.scan().setSteps(QStringLiteral("rescan"), {{QStringLiteral("discovering_files"), ScanDouble::kForever}});
    ZVServerConfig* screen = show();
    tapOn(screen, screen->outlets().scannerButton);
    ASSERT_TRUE(showsScan(screen));
    // Counted only now, because showsScan() may have needed an extra poll.
    const int start = double_.scan().progressQueries();
    for (int i = 0; i < 6; ++i)
        poll();
    // The exact total matters: poll() accepts more than one request, so a second timer running
    // alongside would show only here.
    EXPECT_EQ(double_.scan().progressQueries(), start + 6);
    EXPECT_TRUE(screen->scanRunning());

    // A help screen counts as leaving: no polls until it is closed.
    tapOn(screen, screen->outlets().scannerHelp);
    settle();
    auto* help = qobject_cast<TextScreen*>(nav_->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), QStringLiteral("Rescan Music Library"));
    const int away = double_.scan().progressQueries();
    // Six poll intervals pass, then some real time for a stray request to reach the double.
    advance(60);
    QTest::qWait(50);
    settle();
    EXPECT_EQ(double_.scan().progressQueries(), away);
    EXPECT_FALSE(Scheduler::instance().isPending(screen, ZVServerConfig::kPoll));
    nav_->popViewControllerAnimated(false);
    // Closing the help polls at once: the clock is not moved, and exactly one request more than
    // before is expected.
    ASSERT_TRUE(waitFor([&] { return double_.scan().progressQueries() == away + 1; }));
}

// The replies are handed straight to the handler, so forms the double does not send can be tried
// too.
TEST_F(ServerConfigTest, ProgressRepliesWithoutWhatTheyShouldHoldLeaveTheScreenSound)
{
    ZVServerConfig* screen = show();
    const auto& o = screen->outlets();
    // The bar follows the last step listed: with a at 100 and b at "40" it stands at 0.4, not at
    // the average of 0.7. Numbers may come as text, and figures are held between 0 and 1, so 250
    // gives 1. The reply that is no dictionary comes after one that ended the scan, so ignoring it
    // leaves the screen not running.
    const struct {
        const char* reply;
        bool running;
        float progress;
    } cases[] = {
        {R"({"rescan":1,"totaltime":"00:01:00","steps":"a,b","a":100,"b":"40"})", true, 0.4f},
        {R"({"rescan":1})", true, 0.f},                        // no steps at all
        {R"({"rescan":"1","steps":""})", true, 0.f},           // an empty list of steps
        {R"({"rescan":1,"steps":",,"})", true, 0.f},
        {R"({"rescan":1,"steps":"b","b":-20})", true, 0.f},    // a negative figure counts as none
        {R"({"rescan":1,"steps":"b","b":"lots"})", true, 0.f},
        {R"({"rescan":1,"steps":"b","b":250})", true, 1.f},
        {R"({"steps":"b","b":50})", false, 1.f},                 // not running: hidden
        {R"("not a dictionary")", false, 1.f},                   // ignored
    };
    for (const auto& c : cases) {
        const Json::ParseResult parsed = Json::parse(QByteArray(c.reply));
        ASSERT_TRUE(parsed.ok) << c.reply;
        screen->_popScannerInfo(Dict{{QStringLiteral("data"), parsed.value}});
        EXPECT_EQ(screen->scanRunning(), c.running) << c.reply;
        // Without a scan the bar is hidden and its value is not compared, so the figures in the
        // last two rows have no effect.
        if (c.running) {
            EXPECT_FLOAT_EQ(o.scannerProgress->progress(), c.progress) << c.reply;
        }
        EXPECT_EQ(o.scannerProgress->isHidden(), !c.running) << c.reply;
    }
    screen->_popScannerInfo(Dict());  // no data at all: logged, nothing changed
    screen->_popScannerInfo(Dict::null());
    EXPECT_FALSE(screen->scanRunning());
}

// The class of screen is the same as in the other tests; only the navigation it sits in differs,
// and the colours and the help's inset follow from that.
TEST_F(ServerConfigTest, InsidePlayerManagementTheScreenIsDarkAndItsHelpFitsThePage)
{
    ZVServerConfig* screen = show(true);
    EXPECT_EQ(screen->bvBackgroundColor(), QColor(23, 59, 102));
    EXPECT_EQ(screen->view()->backgroundColor(), QColor(23, 59, 102));
    EXPECT_EQ(screen->outlets().url->textColor(), screen->bvLightTextColor());
    finger_->tap(screen->outlets().WOLHelp);
    settle();
    auto* help = qobject_cast<TextScreen*>(nav_->topViewController());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), QStringLiteral("Wake-On-LAN Help"));
    EXPECT_EQ(help->textView()->contentInset().bottom, 96);
    EXPECT_TRUE(help->text().startsWith(QStringLiteral("Wake-On-LAN is a feature")));
}

TEST_F(ServerConfigTest, TheKeyboardMovesTheEditedFieldClearAndBack)
{
    server_->setUseWOL(ZVServer::kWakeOnLan);
    ZVServerConfig* screen = show();
    TextField* port = screen->outlets().port;
    finger_->tap(port);
    ASSERT_EQ(screen->currentEdit(), port);
    // A keyboard of 216 points over the bottom of the window.
    const qreal h = window_->logicalSize().height();
    // Taken in window coordinates before the keyboard is announced, since the main view, and the
    // field with it, moves afterwards.
    const Rect field = port->convertRectToView(port->bounds(), nullptr);
    Keyboard::post(Keyboard::kWillShow, nullptr, Keyboard::userInfo(Size(320, 216), h, true));
    // The view moves up by what the keyboard covers, plus 2 points of space. In a window 480 high
    // the keyboard starts at 264, so a field ending at 300 needs 302 - 264 = 38. A field clear of
    // it gives 0.
    const qreal expected = std::max<qreal>(0, field.bottom() + 2 - (h - 216));
    EXPECT_NEAR(screen->keyboardOffset(), expected, 0.5);
    EXPECT_NEAR(screen->mainView()->frame().y(), -expected, 0.5);
    // Makes sure the field really was covered; with 0 the checks above would pass without any
    // movement.
    EXPECT_GT(expected, 0);
    Keyboard::post(Keyboard::kWillHide, nullptr, Keyboard::userInfo(Size(320, 216), h, false));
    EXPECT_NEAR(screen->mainView()->frame().y(), 0, 0.5);
    // Moving on to another field: that one is being edited now.
    finger_->tap(screen->outlets().MAC);
    EXPECT_EQ(screen->currentEdit(), screen->outlets().MAC);
}
