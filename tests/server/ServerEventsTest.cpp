// The connection error state and the server events: the fixed messages, the
// evaluation from the network's state, registration by bit mask and the
// information the current-server and error-state events carry.
#include "StreamTestSupport.h"

#include "HostLookup.h"
#include "NotificationRecorder.h"
#include "ServerAnnounce.h"
#include "ServerEvents.h"

namespace {

// Checks how the connection error state is derived and how server events reach their listeners.
// The Listener turns each callback into a name and keeps the notification, which shows what a
// registration mask lets through, while NotificationRecorder watches the postings themselves. The
// fixture replaces the network's state, so that an evaluation depends only on the values a test
// sets and on the current server. Events leave a server in two ways: instance calls for one
// server, and static calls for the current-server and error-state events.
class Listener : public QObject, public ServerAnnounce {
public:
    // Filled together with seen, so the same index in both lists describes the same event.
    QStringList heard;
    QList<Notification> seen;

    void notifyPlayersCheckNumber(const Notification& n) override { note("playersCheckNumber", n); }
    void notifyServerChange(const Notification& n) override { note("serverChange", n); }
    void notifyServerAdded(const Notification& n) override { note("serverAdded", n); }
    void notifyServerRemoved(const Notification& n) override { note("serverRemoved", n); }
    void notifyCacheInvalidated(const Notification& n) override { note("cacheInvalidated", n); }
    void notifyServerNameChanged(const Notification& n) override { note("serverNameChanged", n); }
    void notifyServerErrorChanged(const Notification& n) override { note("serverErrorChanged", n); }
    void notifyServerStreamConnected(const Notification& n) override { note("serverStreamConnected", n); }

private:
    void note(const QString& what, const Notification& n)
    {
        heard.append(what);
        seen.append(n);
    }
};

}  // namespace

class ServerEventsTest : public LoopbackTest {
protected:
    // The override is static and would outlive the test, so it is cleared here for the tests that
    // follow.
    void TearDown() override
    {
        Reachability::overrideNetworkStatus(std::nullopt);
        LoopbackTest::TearDown();
    }
    static void network(bool internet, bool localWiFi) { Reachability::overrideNetworkStatus(Reachability::NetworkStatus{internet, localWiFi}); }
};

TEST(ConnectionError, MessagesOfEveryState)
{
    // The index is the state number, so the order of the entries matters.
    const QString messages[] = {
        "No Error",
        "Cannot Connect To Server.\nPlease check server availability or see help for Server setup information",
        "No network connection.\nPlease enable Wi-Fi or internet connection",
        "No Server connected.\nYou may need to enable Wi-Fi to find local servers or configure a remote server",
        "No Server connected.\nYou are on a local network, if you configured an internet server, you need to activate an internet connection",
        "Cannot connect to server.\nIf you configured an internet server, please enable internet connection",
        "Error communicating with server\nPlease check server availability or see help for Server setup information",
    };
    for (int state = 0; state <= 6; ++state)
        EXPECT_EQ(ZVServer::errorMessage(state), messages[state]) << state;
    // Numbers outside 0 to 6 give a null string, not the "No Error" of state 0.
    EXPECT_TRUE(ZVServer::errorMessage(7).isNull());
    EXPECT_TRUE(ZVServer::errorMessage(-1).isNull());
}

TEST_F(ServerEventsTest, StateIsStoredAndNeverPosted)
{
    NotificationRecorder all;
    EXPECT_EQ(ZVServer::errorState(), 0);
    EXPECT_EQ(ZVServer::currentError(), "No Error");
    ZVServer::setErrorState(6);
    EXPECT_EQ(ZVServer::errorState(), 6);
    EXPECT_TRUE(ZVServer::currentError().startsWith("Error communicating with server\n"));
    // The setter takes a number that has no message; only the text turns null.
    ZVServer::setErrorState(9);
    EXPECT_TRUE(ZVServer::currentError().isNull());
    // No server is current here, so the local network alone leads to state 4, which replaces the
    // stored 9.
    network(false, true);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 4);
    EXPECT_TRUE(all.seen.isEmpty());
}

// With no current server the local Wi-Fi decides: internet stays on in both steps, and switching
// Wi-Fi off moves the state from 4 to 3.
TEST_F(ServerEventsTest, EvaluationWithoutACurrentServerLooksAtTheLocalNetwork)
{
    network(true, true);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 4);
    EXPECT_TRUE(ZVServer::currentError().startsWith("No Server connected.\nYou are on a local network"));
    network(true, false);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 3);
}

TEST_F(ServerEventsTest, EvaluationWithAReachableCurrentServerIsCannotConnect)
{
    open();
    // The server sits on the loopback address, which counts as reachable even with both networks
    // off, hence state 1.
    network(false, false);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 1);
}

TEST_F(ServerEventsTest, EvaluationWithAnUnreachableCurrentServerAsksForTheInternet)
{
    open("no-such-host.invalid");
    ASSERT_EQ(ZVServer::currentServer(), server_);
    // Looked up when the server was made; the evaluation waits for nothing.
    ASSERT_TRUE(waitFor([] { return HostLookup::known("no-such-host.invalid").has_value(); }));
    network(true, true);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 1);
    // The host is as unreachable as before; only the loss of the internet turns state 1 into 5.
    network(false, true);
    ZVServer::evaluateConnectionError();
    EXPECT_EQ(ZVServer::errorState(), 5);
    EXPECT_EQ(ZVServer::currentError(), "Cannot connect to server.\nIf you configured an internet server, please enable internet connection");
}

TEST_F(ServerEventsTest, TargetHearsOnlyTheEventsOfItsMask)
{
    Listener listener;
    ZVServer::registerServerNotifier(&listener, ServerEvent::CurrentServerChanged | ServerEvent::ServerStreamConnected);
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1:9201");  // added, and made current
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9202");
    // One event for two servers: both additions fall outside the mask, and the second server does
    // not displace the first as current.
    EXPECT_EQ(listener.heard, QStringList{"serverChange"});

    // Three bits are launched, but only the stream event is in the listener's mask.
    b->launchNotifications(ServerEvent::ServerStreamConnected | ServerEvent::ServerNameChanged | ServerEvent::PlayersCheckNumber);
    ZVServer::setCurrentServer(b);
    EXPECT_EQ(listener.heard, (QStringList{"serverChange", "serverStreamConnected", "serverChange"}));
    EXPECT_EQ(listener.seen[1].object, b);
    // The change event carries the server that was current before, here a, not the new one.
    EXPECT_EQ(listener.seen[2].object, a);

    ZVServer::unregisterNotifiersForTarget(&listener);
    ZVServer::setCurrentServer(a);
    a->launchNotifications(ServerEvent::ServerStreamConnected);
    // Both calls above raise events of the old mask, so a count still at 3 proves the target was
    // removed.
    EXPECT_EQ(listener.heard.size(), 3);
}

// Registrations add up instead of merging: the shared bit is in both and is heard twice, while
// ServerAdded is only in the second and is heard once.
TEST_F(ServerEventsTest, RegisteringABitTwiceHearsItTwice)
{
    Listener listener;
    ZVServer::registerServerNotifier(&listener, ServerEvent::ServerInvalidCache);
    ZVServer::registerServerNotifier(&listener, ServerEvent::ServerInvalidCache | ServerEvent::ServerAdded);
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9203");
    s->flushCache();
    EXPECT_EQ(listener.heard, (QStringList{"serverAdded", "cacheInvalidated", "cacheInvalidated"}));
}

TEST_F(ServerEventsTest, ATargetThatIsGoneIsSkipped)
{
    auto listener = std::make_unique<Listener>();
    ZVServer::registerServerNotifier(listener.get(), ServerEvent::ServerNameChanged);
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9204");
    // The target is destroyed without being unregistered, so its registration is still there when
    // the rename raises the event.
    listener.reset();
    s->setName("Cellar");  // must not reach the destroyed target
    EXPECT_EQ(s->name(), "Cellar");
}

TEST_F(ServerEventsTest, InstanceEventsArePostedInTheirOrder)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9205");
    // Created after the server, so the event of its real addition is not recorded.
    NotificationRecorder all;
    // With every bit set, only the six instance events are posted; the current-server and
    // error-state events are missing because the static call launches those.
    s->launchNotifications(0xffffffffu);
    EXPECT_EQ(all.names(), (QStringList{"ZorvoServersServerAdded", "ZorvoServersServerRemoved", "ZorvoServersServerInvalidCache",
                                        "ZorvoServersServerNameChanged", "ZorvoServersServerStreamConnected",
                                        "ZorvoPlayersCheckNumber"}));
    for (const Notification& n : all.seen) {
        EXPECT_EQ(n.object, s);
        EXPECT_TRUE(n.userInfo.isNull() || n.userInfo.isEmpty());
    }
}

TEST_F(ServerEventsTest, ErrorStateEventFollowsTheServerChangeWithTheState)
{
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1:9206");
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9207");
    ZVServer::setErrorState(5);
    NotificationRecorder all;
    // The state is not passed in: the event reads the stored 5, which therefore has to be set
    // before the launch.
    ZVServer::launchNotifications(ServerEvent::CurrentServerChanged | ServerEvent::ErrorState, a, b);
    ASSERT_EQ(all.names(), (QStringList{"ZorvoServersCurrentServerChanged", "ZorvoServersErrorState"}));
    const Notification& error = all.seen[1];
    EXPECT_EQ(error.object, a);
    EXPECT_EQ(error.userInfo.value("errorState"), Value(5));
    // The state travels as a number, not as its text.
    EXPECT_TRUE(error.userInfo.value("errorState").isNumber());
    EXPECT_EQ(error.userInfo.value("notificationName").toString(), "ZorvoServersErrorState");

    all.seen.clear();
    // The first server argument becomes the event's object, and null is allowed there.
    ZVServer::launchNotifications(ServerEvent::ErrorState, nullptr, b);
    ASSERT_EQ(all.names(), QStringList{"ZorvoServersErrorState"});
    EXPECT_EQ(all.seen[0].object, nullptr);

    all.seen.clear();
    ZVServer::launchNotifications(ServerEvent::ServerAdded, a, b);  // no instance events from the class side
    EXPECT_TRUE(all.seen.isEmpty());
}

TEST_F(ServerEventsTest, NamedNotificationCarriesItsDictionary)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9208");
    NotificationRecorder all;
    const Dict info{{"notificationName", "ZorvoServersServerNameChanged"}, {"extra", 3}};
    s->_launchNotificationsDelayed(info);
    // Without a notificationName there is nothing to post under, so this call adds no second
    // entry.
    s->_launchNotificationsDelayed(Dict{{"extra", 3}});
    // Checked with no wait in between: the notification is posted during the call itself, and the
    // whole dictionary travels along as its user info.
    ASSERT_EQ(all.names(), QStringList{"ZorvoServersServerNameChanged"});
    EXPECT_EQ(all.seen[0].object, s);
    EXPECT_EQ(all.seen[0].userInfo.value("extra"), Value(3));
}
