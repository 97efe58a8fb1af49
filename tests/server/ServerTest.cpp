// The server model and the server list: addresses, lookup, the current
// server, the list operations, the request entry points and the rows of the
// player-management tables.
#include "StreamTestSupport.h"

#include "AppDelegate.h"
#include "HostLookup.h"
#include "NotificationRecorder.h"

#include <QSemaphore>
#include <QThread>

#include <array>

namespace {

// Stands in for the local player: the test sets whether it plays, and the counter shows whether
// the server code disconnected it, and how often.
class FakeLocalPlayer : public LocalPlayerAccess {
public:
    bool playing = false;
    int disconnects = 0;
    bool isPlaying() const override { return playing; }
    void disconnect() override { ++disconnects; }
};

}  // namespace

TEST(ServerAddress, Normalisation)
{
    // A port counts when it is all digits and at most five long, so 12345 is kept. With 123456 or
    // 90a the text after the colon stays part of the host and :9000 is appended. A bare colon and
    // trailing slashes are dropped before the default port is added.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"192.168.1.2", "http://192.168.1.2:9000"},
        {"http://host", "http://host:9000"},
        {"host///", "http://host:9000"},
        {"host:", "http://host:9000"},
        {"host:9002", "http://host:9002"},
        {"host:12345", "http://host:12345"},
        {"host:123456", "http://host:123456:9000"},
        {"host:90a", "http://host:90a:9000"},
        // A user and password and a path are no part of the identity.
        {"http://user:pw@host:9001/", "http://host:9001"},
        {"user@host", "http://host:9000"},
        {"host/x", "http://host:9000"},
        {"host:9001/status.html?x=1", "http://host:9001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVServer::normalizeURL(c.in), c.out) << c.in.toStdString();
}

TEST(ServerAddress, HostForTheReachabilityTest)
{
    // Scheme, user, port and path are cut off and the rest is lowered to small letters, so that
    // one host does not get looked up under several spellings.
    EXPECT_EQ(ZVServer::reachabilityHost("http://User:Pw@My.Host:9000/path"), "my.host");
    EXPECT_EQ(ZVServer::reachabilityHost("my.host/path"), "my.host");
    EXPECT_EQ(ZVServer::reachabilityHost("10.0.0.1"), "10.0.0.1");
    EXPECT_TRUE(ZVServer::urlReachable("http://127.0.0.1:9000"));
    EXPECT_FALSE(ZVServer::urlReachable(""));
    // The main thread does not wait for the name; once its answer is in, it counts.
    ZVServer::urlReachable("http://no-such-host.invalid:9000");
    // The first call merely starts the lookup and its result is not checked. Names under .invalid
    // are reserved never to resolve, so the answer that arrives is a failure.
    ASSERT_TRUE(QTest::qWaitFor([] { return HostLookup::known("no-such-host.invalid").has_value(); }));
    EXPECT_FALSE(ZVServer::urlReachable("http://no-such-host.invalid:9000"));
    // Waits for that lookup to finish, so that none is still running when the next test starts.
    EXPECT_TRUE(settleHostLookups());  // that call asked for the name again
}

class ServerTest : public LoopbackTest {};

TEST_F(ServerTest, FindServerForgivesSchemeSlashAndDefaultPortOnly)
{
    // Without a port this becomes port 9000, so the two servers share an address and differ in the
    // port alone.
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1");
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9100");
    EXPECT_EQ(ZVServer::findServer("127.0.0.1"), a);
    EXPECT_EQ(ZVServer::findServer("http://127.0.0.1:9000"), a);
    EXPECT_EQ(ZVServer::findServer("http://127.0.0.1/"), a);
    EXPECT_EQ(ZVServer::findServer("127.0.0.1:9000/"), a);
    EXPECT_EQ(ZVServer::findServer("127.0.0.1:9100"), b);
    EXPECT_EQ(ZVServer::findServer("127.0.0.1:9001"), nullptr);
    // Both servers have this address; the search by IP ignores the port and returns the one listed
    // first. Unknown addresses and text that is no address give null.
    EXPECT_EQ(ZVServer::findServerByIP("127.0.0.1"), a);
    EXPECT_EQ(ZVServer::findServerByIP("0.0.0.0"), nullptr);
    EXPECT_EQ(ZVServer::findServerByIP("no address"), nullptr);
}

TEST_F(ServerTest, SameAddressGivesTheListedServerWithTheNewName)
{
    NotificationRecorder added("ZorvoServersServerAdded");
    ZVServer* first = open();
    // The scheme and the slash vanish in normalisation, so the address matches the listed server.
    // That object comes back with the new name, and no second "added" notice is posted.
    ZVServer* again = ZVServer::initWithURLString("http://" + double_.address() + "/", "Living Room");
    EXPECT_EQ(again, first);
    EXPECT_EQ(ZVServer::allServers().size(), 1);
    EXPECT_EQ(first->name(), "Living Room");
    EXPECT_EQ(added.seen.size(), 1);
    EXPECT_EQ(added.seen[0].object, first);
    // Both request addresses are built from the normalised identity, so the slash typed above does
    // not show up twice.
    EXPECT_EQ(first->url().toString(), "http://" + double_.address() + "/jsonrpc.js");
    EXPECT_EQ(first->cometURL().toString(), "http://" + double_.address() + "/cometd");
}

TEST_F(ServerTest, UserAndPasswordOfAnAddressGoToTheCredentialStore)
{
    // The %40 is an encoded @ sign, which would otherwise be taken for the separator before the
    // host. It is decoded before the password is kept, so the store holds "p@ss".
    ZVServer* s = ZVServer::initWithURLString("http://me:p%40ss@" + double_.address());
    EXPECT_EQ(s->urlIdentity(), "http://" + double_.address());
    ASSERT_TRUE(s->URLCredential().has_value());
    EXPECT_EQ(s->URLCredential()->user, "me");
    EXPECT_EQ(s->URLCredential()->password, "p@ss");
    // The credential is found again just under the same host, port and realm it was filed with, so
    // all three have to be filled in.
    ProtectionSpace space;
    space.host = "127.0.0.1";
    space.port = double_.httpPort();
    space.realm = "SqueezeCenter";
    const auto stored = CredentialStore::shared().defaultCredential(space);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->password, "p@ss");
}

TEST_F(ServerTest, ServerMadeOnAStartUpThreadLivesOnTheMainThread)
{
    ZVServer* made = nullptr;
    ZVServer* unreachable = nullptr;
    // The lambda writes to local variables by reference, so the thread has to be finished before
    // they are read or the test returns.
    QThread* thread = QThread::create([&] {
        made = ZVServer::reachableServer(double_.address(), "Attic", true);
        unreachable = ZVServer::reachableServer("no-such-host.invalid", QString(), true);
    });
    thread->start();
    ASSERT_TRUE(waitFor([&] { return thread->isFinished(); }));
    delete thread;
    ASSERT_NE(made, nullptr);
    // A QObject belongs to the thread that creates it, and its events are delivered there. Left on
    // the worker, the server would get no events once that thread had ended.
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(made->manualServerConfig());
    EXPECT_EQ(made->name(), "Attic");
    EXPECT_EQ(ZVServer::currentServer(), made);
    // open() was not used here, so the fixture is told which server reach() and stream() should
    // follow.
    server_ = made;
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(stream()->thread(), QCoreApplication::instance()->thread());

    // An address whose name does not resolve gives null and leaves no entry behind: the list still
    // holds one server.
    EXPECT_EQ(unreachable, nullptr);
    EXPECT_EQ(ZVServer::allServers().size(), 1);
}

TEST_F(ServerTest, AddressOfANamedServerComesWithoutWaitingForTheName)
{
    QSemaphore go;
    // An answer remembered from before would give the address at once and bypass the blocked
    // resolver.
    HostLookup::forgetAll();
    HostLookup::setResolver([&](const QString&) {
        // Holds the lookup open until the test releases it. The resolver must therefore run off
        // the main thread, or this would block the test itself.
        go.acquire();
        HostLookup::Answer a;
        a.resolved = true;
        a.ipv4 = 0x0a000005u;
        return a;
    });
    server_ = ZVServer::initWithURLString("music.example:9999");
    // While the answer is pending the address is empty and the call returns at once, so a search
    // by IP cannot find this server yet.
    EXPECT_EQ(server_->IP(), "");
    EXPECT_EQ(ZVServer::findServerByIP("10.0.0.5"), nullptr);
    // More permits than one lookup needs, because the name may be asked for again and each run of
    // the resolver takes one.
    go.release(10);
    ASSERT_TRUE(waitFor([&] { return server_->IP() == "10.0.0.5"; }));
    EXPECT_EQ(ZVServer::findServerByIP("10.0.0.5"), server_);
    ZVServer::resetForTests();  // its stream goes before the resolver does
    // The resolver refers to the local semaphore, so no lookup may still be using it when this
    // function returns. It is then removed and its made-up answer forgotten, so that other tests
    // do not see it.
    ASSERT_TRUE(waitFor([] { return HostLookup::lookupsInFlight() == 0; }));
    HostLookup::setResolver({});
    HostLookup::forgetAll();
}

TEST_F(ServerTest, FirstServerBecomesCurrentAndAChangeIsAnnounced)
{
    NotificationRecorder changed("ZorvoServersCurrentServerChanged");
    // The list was empty, so this server becomes current and posts the one notice counted below;
    // the second is merely listed.
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1:9101");
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9102");
    FakeLocalPlayer local;
    // Set after the first server became current, so the counter starts with the change to the
    // second one.
    ZVServer::setLocalPlayer(&local);
    EXPECT_EQ(ZVServer::currentServer(), a);
    EXPECT_TRUE(ZVServer::wantsLocalPlayer());
    ASSERT_EQ(changed.seen.size(), 1);
    // No previous server: no entries at all.
    EXPECT_EQ(changed.seen[0].object, nullptr);
    EXPECT_TRUE(changed.seen[0].userInfo.isEmpty());
    EXPECT_TRUE(changed.seen[0].objects.isEmpty());

    local.playing = true;
    ZVServer::setCurrentServer(b);
    ASSERT_EQ(changed.seen.size(), 2);
    EXPECT_EQ(changed.seen[1].object, a);
    EXPECT_EQ(changed.seen[1].objects.value("oldServer"), a);
    EXPECT_EQ(changed.seen[1].objects.value("newServer"), b);
    EXPECT_EQ(changed.seen[1].userInfo.value("notificationName").toString(), "ZorvoServersCurrentServerChanged");
    EXPECT_EQ(local.disconnects, 1);  // even while it plays

    // Choosing the server that is already current posts nothing.
    ZVServer::setCurrentServer(b);
    EXPECT_EQ(changed.seen.size(), 2);

    ZVServer::setCurrentServer(nullptr);
    EXPECT_FALSE(ZVServer::wantsLocalPlayer());
    ASSERT_EQ(changed.seen.size(), 3);
    // With no current server left there is no "newServer" key at all, rather than one holding
    // null.
    EXPECT_EQ(changed.seen[2].objects.keys(), QList<QString>{"oldServer"});
}

TEST_F(ServerTest, RememberedServerNameTakesOverAWhileItsStreamIsOpening)
{
    // Must be set before the servers are made, as the name is compared while each one is being
    // listed.
    AppDelegate::shared().addAppState(QStringLiteral("Kitchen"), "server_name");
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1:9103", "Garage");
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9104", "Kitchen");
    // "Garage" became current by being first; "Kitchen" matches the remembered name and takes its
    // place.
    EXPECT_EQ(ZVServer::currentServer(), b);
    ZVServer* c = ZVServer::initWithURLString("127.0.0.1:9105", "Kitchen");
    EXPECT_EQ(ZVServer::currentServer(), b);  // the current one already has that name
    EXPECT_NE(a, c);
    // The application state is shared, so a name left here could steer the choice of server in
    // another test.
    AppDelegate::shared().removeAppStateForKey("server_name");
}

TEST_F(ServerTest, DisconnectingAllSparesAPlayingLocalPlayer)
{
    ZVServer* a = open();
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9106");
    FakeLocalPlayer local;
    ZVServer::setLocalPlayer(&local);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));

    // Closing the others leaves both the current server's stream and the local player alone.
    ZVServer::disconnectNonCurrentServers(true);
    EXPECT_EQ(b->notificationStream()->sState(), ZVNotificationStream::Closed);
    EXPECT_EQ(a->notificationStream()->sState(), ZVNotificationStream::Subscribed);
    EXPECT_EQ(local.disconnects, 0);

    local.playing = true;
    // All streams close, yet the player that is playing keeps its connection. Once it is idle, the
    // second call disconnects it, even though the streams are closed already.
    ZVServer::disconnectAllServers(true);
    EXPECT_EQ(a->notificationStream()->sState(), ZVNotificationStream::Closed);
    EXPECT_EQ(local.disconnects, 0);
    local.playing = false;
    ZVServer::disconnectAllServers(false);
    EXPECT_EQ(local.disconnects, 1);

    ZVServer::connectAllServers();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Nothing serves port 9106, so this stream gets no further than its opening, while the one on
    // the loopback server is subscribed again.
    EXPECT_EQ(b->notificationStream()->sState(), ZVNotificationStream::Opened);
}

TEST_F(ServerTest, ConnectingAllLeavesAConnectedStreamAlone)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // The state alone would not show a quick reconnect; an unchanged handshake count does.
    const int handshakes = double_.cometd().handshakes();
    ZVServer::connectAllServers();
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
    EXPECT_EQ(double_.cometd().handshakes(), handshakes);
}

TEST_F(ServerTest, RequestsAreRefusedUntilTheStreamIsSubscribed)
{
    open();
    QObject target;
    const MessageAction action{"got", [](const Dict&) {}};
    // Before the subscription is up, both entry points return -1 in place of a request id, so
    // callers have to check for it.
    EXPECT_EQ(server_->requestCometCMD(List{"play"}, nullptr, &target, action, {}, {}), -1);
    EXPECT_EQ(server_->requestCometSubscription(List{"status"}, "/slim/playerstatus", nullptr, &target, action, {}), -1);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));

    const int id = server_->requestCometCMD(List{"play"}, nullptr, &target, action, {}, {});
    EXPECT_GT(id, 0);
    // A reference into the record, valid until the next request is added, as the list may then
    // move its entries. It is used up before the unsubscribe call below.
    const CometCall& call = requests_.comet.last().call;
    EXPECT_EQ(call.kind, CometCall::Request);
    EXPECT_TRUE(call.channel.isEmpty());
    EXPECT_EQ(call.target, &target);

    // Ending a subscription drops the target's notifiers of its response channel.
    const QString response = server_->responseChannel("/slim/menustatus", nullptr);
    // The client id comes first, so that answers go to this client; with no player given, no
    // player part is added.
    EXPECT_EQ(response, "/" + server_->clientId() + "/slim/menustatus");
    stream()->addNotifierChannel(response, 0, &target, action);
    const int before = stream()->notifierCount();
    // Ending a subscription is itself a request with its own id. It removes the one notifier added
    // above and nothing more, hence the count of one less.
    EXPECT_GT(server_->unsubscribeCometSubscription(List{"menustatus"}, "/slim/menustatus", nullptr, &target), 0);
    EXPECT_EQ(stream()->notifierCount(), before - 1);
    EXPECT_EQ(requests_.comet.last().call.kind, CometCall::Unsubscribe);

    server_->requestCMD(List{"rescan"}, nullptr, &target, {}, {});
    EXPECT_EQ(requests_.jsonrpc.last().fragment, Value(List{"rescan"}));

    // With no road installed the request classes' own road sends it.
    ZVServer::setRequests(nullptr);
    // The id keeps rising although the road changed, because the counter belongs to the server and
    // not to the way a request is sent.
    EXPECT_GT(server_->requestCometCMD(List{"play"}, nullptr, &target, action, {}, {}), id);
    EXPECT_TRUE(waitFor([&] { return !double_.cometd().messages("/slim/request").isEmpty(); }));
}

TEST_F(ServerTest, RequestIdsCountPerServer)
{
    ZVServer* a = ZVServer::initWithURLString("127.0.0.1:9107");
    ZVServer* b = ZVServer::initWithURLString("127.0.0.1:9108");
    // Each server starts at 1, so an id identifies a request just together with its server.
    EXPECT_EQ(a->newRequestID(), 1);
    EXPECT_EQ(a->newRequestID(), 2);
    EXPECT_EQ(b->newRequestID(), 1);
}

TEST_F(ServerTest, NamesAndTheirAnnouncements)
{
    NotificationRecorder renamed("ZorvoServersServerNameChanged");
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9109");
    // Without a name the host is shown, without its port, and hasName() tells this fallback from a
    // real name.
    EXPECT_EQ(s->name(), "127.0.0.1");
    EXPECT_FALSE(s->hasName());
    s->setConfiguredName("Den");
    EXPECT_EQ(s->name(), "Den");
    EXPECT_EQ(renamed.seen.size(), 1);
    s->setName("Study");
    EXPECT_EQ(s->name(), "Study");
    // A name set through setName() clears the configured one, and since the shown name changes
    // from Den to Study it is announced.
    EXPECT_TRUE(s->configuredName().isEmpty());
    EXPECT_EQ(renamed.seen.size(), 2);
    // Notices follow the name that is shown: the same name again changes nothing.
    s->setName("Study");
    s->setConfiguredName("Other");  // a given name wins: nothing shown changes
    EXPECT_EQ(renamed.seen.size(), 2);
    EXPECT_EQ(ZVServer::findServerByName("Study"), s);
}

TEST_F(ServerTest, HardwareAddressText)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9110");
    // Parts of one digit are padded and capitals lowered: 0 becomes 00, 2c stays, 5 becomes 05.
    // The text and the six raw bytes come from the same stored value.
    s->setMAC("0:1B:2c:3:44:5");
    EXPECT_EQ(s->MAC(), "00:1b:2c:03:44:05");
    EXPECT_EQ(s->mac(), QByteArray::fromHex("001b2c034405"));
    // Text that cannot be read as an address leaves the earlier one in place.
    s->setMAC("not a mac");
    EXPECT_EQ(s->MAC(), "00:1b:2c:03:44:05");
    s->setIP("10.1.2.3");
    // The first part lands in the highest byte: 10, 1, 2, 3 give 0a, 01, 02, 03.
    EXPECT_EQ(s->ip(), 0x0a010203u);
    s->clearIP();
    // With the explicit address cleared, the one from the server's URL shows again.
    EXPECT_EQ(s->IP(), "127.0.0.1");
}

TEST_F(ServerTest, AnswersOfALocalServer)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9111");
    EXPECT_TRUE(s->hasMyMusic());
    EXPECT_EQ(s->getZorvoMenuItems(), 159);
    // Each known item answers with a single bit of its own, and an id without a replacement gives
    // 0.
    EXPECT_EQ(s->menuItemReplaceZOrvo("myMusicNewMusic"), 32);
    EXPECT_EQ(s->menuItemReplaceZOrvo("podcast"), 256);
    EXPECT_EQ(s->menuItemReplaceZOrvo("myMusicMusicFolder"), 64);
    EXPECT_EQ(s->menuItemReplaceZOrvo("radios"), 0);
    EXPECT_TRUE(s->menuItemIgnoreList().contains("settingsPlayerNameChange"));
    Dict gallery{{"id", "opmlappgallery"}, {"text", "x"}};
    // Changes the node it is given, chosen by "id": the gallery gets a fixed text, and a node with
    // another id keeps its own.
    s->updateNodeforZorvo(gallery);
    EXPECT_EQ(gallery.value("text").toString(), "App Gallery");
    Dict other{{"id", "radios"}, {"text", "x"}};
    s->updateNodeforZorvo(other);
    EXPECT_EQ(other.value("text").toString(), "x");
    EXPECT_EQ(s->activeConfigMenu(), nullptr);
}

TEST_F(ServerTest, ServerDataIsKeptPerServerAndKey)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9112");
    ZVServer::setServerData(5, s, "volume");
    EXPECT_EQ(ZVServer::getServerDataForServer(s, "volume").toInt(), 5);
    // A key that was never set gives a null value, which is distinct from a stored 0.
    EXPECT_TRUE(ZVServer::getServerDataForServer(s, "other").isNull());
    EXPECT_EQ(ZVServer::serversInfo().size(), 1);
}

TEST_F(ServerTest, NotSeenBeforeDuringTheFirstTwoMinutes)
{
    ZVServer* s = ZVServer::initWithURLString("127.0.0.1:9113");
    // The limit is 120 seconds: 119.9 is still below it, and 0.2 more makes 120.1. The fixture's
    // clock is moved by hand, so nothing is waited for.
    clock_->advance(119.9);
    EXPECT_FALSE(s->seenBefore());
    clock_->advance(0.2);
    EXPECT_TRUE(s->seenBefore());
}

// --- Rows of the player-management tables --------------------------------------------

class RowsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        a_ = ZVServer::initWithURLString("127.0.0.1:9121");
        b_ = ZVServer::initWithURLString("127.0.0.1:9122");
        c_ = ZVServer::initWithURLString("127.0.0.1:9123");
        // The current server is left out of the rows by default; with none set, all three get
        // theirs.
        ZVServer::setCurrentServer(nullptr);
        // Players are opaque handles here: only their order and number count.
        ZVServer::setPlayerModel({[this](const ZVServer* s) {
                                      // Two players for the first server, none for the second, one
                                      // for the third: this covers a group with several players,
                                      // an empty one and one whose first player is also its last.
                                      if (s == a_)
                                          return QList<ZVPlayer*>{player(0), player(1)};
                                      if (s == c_)
                                          return QList<ZVPlayer*>{player(2)};
                                      return QList<ZVPlayer*>{};
                                  },
                                  nullptr});
    }
    // Turns the address of an array element into a handle that is distinct and not null. There is
    // no player behind it, so the code under test may compare and count these pointers but must
    // not follow them.
    ZVPlayer* player(int i) { return reinterpret_cast<ZVPlayer*>(&handles_[size_t(i)]); }
    ZVServer *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
    std::array<int, 3> handles_{};
};

TEST_F(RowsTest, ThreeServersMapToNineRows)
{
    // Four rows for the first server (heading, two players, closing row), one for the empty
    // second, three for the third, and one more at the end: 4 + 1 + 3 + 1 = 9.
    EXPECT_EQ(ZVServer::rows(), 9);
    const struct {
        int row;
        // The first number is the server's place in the list, the second the kind of row, the
        // third the player. A heading is 8 and a player 2. 4096 is added on the last player, 4098,
        // and on the heading of a server without players, 4104; alone it is the closing row. Rows
        // from 8 on, past the end included, give 2147483647.
        IndexPath path;
    } cases[] = {
        {0, {0, 8}},    {1, {0, 2, 0}}, {2, {0, 4098, 1}}, {3, {0, 4096}},     {4, {1, 4104}},
        {5, {2, 8}},    {6, {2, 4098, 0}}, {7, {2, 4096}}, {8, {2147483647, 0}}, {20, {2147483647, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZVServer::indexPath4Row(c.row), c.path) << c.row;
        // The way back is checked for headings and players; closing rows and the end row are left
        // out.
        if (c.path.size() == 3 || c.path[1] == 8 || c.path[1] == 4104) {
            EXPECT_EQ(ZVServer::row4IndexPath(c.path), c.row) << c.row;
        }
    }
    EXPECT_EQ(ZVServer::server4IndexPath({1, 4104}), b_);
    // A place beyond the list gives null, as does a path too short to name a row. The player
    // lookup does the same for a position past the last player or a path that names none.
    EXPECT_EQ(ZVServer::server4IndexPath({3, 8}), nullptr);
    EXPECT_EQ(ZVServer::server4IndexPath({1}), nullptr);
    EXPECT_EQ(ZVServer::player4IndexPath({0, 4098, 1}), player(1));
    EXPECT_EQ(ZVServer::player4IndexPath({0, 2, 2}), nullptr);
    EXPECT_EQ(ZVServer::player4IndexPath({0, 8}), nullptr);
    EXPECT_TRUE(ZVServer::indexPath4Row(0, std::nullopt, false).isEmpty());
}

TEST_F(RowsTest, CurrentServerIsSkippedUnlessIncluded)
{
    ZVServer::setCurrentServer(a_);
    // The first server's four rows drop out: 9 - 4 = 5. The places move up as well, so the second
    // server is now at 0.
    EXPECT_EQ(ZVServer::rows(), 5);
    EXPECT_EQ(ZVServer::indexPath4Row(0), (IndexPath{0, 4104}));
    EXPECT_EQ(ZVServer::rowsInSelection(ZVServer::allServers(), true), 9);
    EXPECT_EQ(ZVServer::indexPath4Row(1, ZVServer::allServers(), true), (IndexPath{0, 2, 0}));
    EXPECT_EQ(a_->indexPath(), (IndexPath{0, 8}));
    // These paths count places in the full list, so the second server stays at 1 here although the
    // shortened rows show it at 0.
    EXPECT_EQ(b_->indexPath(), (IndexPath{1, 4104}));
    // True gives the last player's position, 1 of 0 and 1, and false the first. A server without
    // players has no position to add, so its path ends at the heading.
    EXPECT_EQ(a_->indexPath4PlayerPos(true), (IndexPath{0, 8, 1}));
    EXPECT_EQ(a_->indexPath4PlayerPos(false), (IndexPath{0, 8, 0}));
    EXPECT_EQ(b_->indexPath4PlayerPos(true), (IndexPath{1, 4104}));
}
