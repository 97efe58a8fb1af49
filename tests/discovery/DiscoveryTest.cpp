// Server discovery: the request, the replies read by position, the cycle
// schedule, the subnet test, and the double's responder over real sockets.
#include "DiscoveryTestSupport.h"

#include "Captures.h"
#include "ZVDiscoveryAccess.h"
#include "ZVPlayerHooks.h"

namespace {

// Each value follows its four-letter tag and one length byte, so reply("Study", "9000") gives E,
// NAME, 05, Study, JSON, 04, 9000: 20 bytes. A single length byte holds at most 255, so longer
// values must not be passed in.
QByteArray reply(const QByteArray& name, const QByteArray& port)
{
    return "ENAME" + QByteArray(1, char(name.size())) + name + "JSON" + QByteArray(1, char(port.size())) + port;
}

}  // namespace

TEST(DiscoveryRequest, IsTheEighteenBytesOfTheProtocol)
{
    const QByteArray r = DiscoveryPacket::request();
    EXPECT_EQ(r.size(), 18);
    // The length 18 has to be given, because the literal holds zero bytes: without it the array
    // would end after "elPAD".
    EXPECT_EQ(r, QByteArray("elPAD\0NAME\0JSON\0\0\0", 18));
}

TEST(DiscoveryReply, ReadByPosition)
{
    struct Case {
        const char* what;
        QByteArray datagram;
        bool taken;
        QString name;
        quint16 port;
        bool logged;  // ignored with a reason
    };
    // 200 is above 127, so a parser that read the length byte as a signed char would see -56 and
    // lose the name.
    const QByteArray longName(200, 'x');
    // The rows fall into three groups: replies that are taken, datagrams that are no reply of this
    // form and are dropped without a reason, and datagrams that begin like a reply but break off
    // or carry a bad port, which must give a reason. "009000" is refused although its value would
    // fit, and 65536 would become 0 if it were squeezed into a quint16.
    const Case cases[] = {
        {"the captured reply", Captures::bytes("discovery/e-reply.bin"), true, "vm", 9000, false},
        {"name and port", reply("Study", "9000"), true, "Study", 9000, false},
        {"a name of 200 bytes", reply(longName, "9002"), true, QString(longName), 9002, false},
        {"a name that is not UTF-8", reply("\xff\xfe", "9000"), true, QString(), 9000, false},
        {"a request", DiscoveryPacket::request(), false, {}, 0, false},
        {"the old reply form", Captures::bytes("discovery/d-reply.bin"), false, {}, 0, false},
        {"empty", QByteArray(), false, {}, 0, false},
        {"only the letter", QByteArray("E"), false, {}, 0, true},
        {"name length past the end", QByteArray("ENAME\x09Study"), false, {}, 0, true},
        {"port length past the end", reply("Study", "9000").chopped(1), false, {}, 0, true},
        {"no port entry", QByteArray("ENAME\x05Study"), false, {}, 0, true},
        {"port 0", reply("Study", "0"), false, {}, 0, true},
        {"port 65536", reply("Study", "65536"), false, {}, 0, true},
        {"port with letters", reply("Study", "90a0"), false, {}, 0, true},
        {"port with a sign", reply("Study", "-9000"), false, {}, 0, true},
        {"port with a blank", reply("Study", " 9000"), false, {}, 0, true},
        {"empty port", reply("Study", ""), false, {}, 0, true},
        {"port of six digits", reply("Study", "009000"), false, {}, 0, true},
    };
    for (const Case& c : cases) {
        QString reason;
        const auto r = DiscoveryPacket::parseReply(c.datagram, &reason);
        // This stops the whole test at the first wrong verdict; the lines below read the result
        // only when there is one.
        ASSERT_EQ(r.has_value(), c.taken) << c.what;
        EXPECT_EQ(!reason.isEmpty(), c.logged) << c.what << ": " << reason.toStdString();
        if (!r)
            continue;
        EXPECT_EQ(r->name, c.name) << c.what;
        // Qt compares a null and an empty QString as equal, so the line above cannot tell them
        // apart. A name that is not UTF-8 must come back null, while the reply itself still counts
        // because its port is good.
        EXPECT_EQ(r->name.isNull(), c.name.isNull()) << c.what;
        EXPECT_EQ(r->port, c.port) << c.what;
    }
}

TEST(DiscoveryDoubleAnswers, LikeTheCapturedServer)
{
    DiscoveryDouble d;
    // The double is asked directly here, with no socket open, so a mismatch can only come from how
    // it builds its answer.
    EXPECT_EQ(d.answer(Captures::bytes("discovery/e-request.bin")), Captures::bytes("discovery/e-reply.bin"));
    EXPECT_EQ(d.answer(Captures::bytes("discovery/d-request.bin")), Captures::bytes("discovery/d-reply.bin"));
    // Unknown tags are left out; what the discoverer asks comes back in its order.
    EXPECT_EQ(d.answer(DiscoveryPacket::request()), reply("vm", "9000"));
}

// Starts the double's responder and points the discoverer at it. Tests create their discoverer
// only after this set-up, since its first request goes out at once.
class DiscoveryTest : public DiscoveryLoopbackTest {
protected:
    void SetUp() override
    {
        DiscoveryLoopbackTest::SetUp();
        // The responder has to be started before its port is read for the next line.
        ASSERT_TRUE(double_.startDiscovery());
        ZVServerDiscoverer::setPort(responder_.port());
    }
    QString doubleURL() const { return QStringLiteral("http://%1").arg(double_.address()); }

    // The base class part is constructed first, so double_ already exists when this reference is
    // bound to it.
    DiscoveryDouble& responder_ = double_.discovery();
};

TEST_F(DiscoveryTest, AReplyBecomesAServerAndTheNextOneFindsIt)
{
    // Construction alone triggers the first cycle: the server is found below without the clock
    // being advanced.
    ZVServerDiscoverer discoverer;
    ASSERT_TRUE(until([&] { return ZVServer::findServer(doubleURL()) != nullptr; }));
    ZVServer* found = ZVServer::findServer(doubleURL());
    EXPECT_EQ(found->givenName(), "vm");
    EXPECT_EQ(ZVServer::currentServer(), found);
    ASSERT_EQ(responder_.requests().size(), 1);
    EXPECT_EQ(responder_.requests().first(), DiscoveryPacket::request());

    // Replies come from 127.0.0.1, an address of this very machine: a local server, taken as any other.
    responder_.setName("Study");
    // One interval later the second request goes out. The reply comes from the same address under
    // a new name, so the listed server is renamed and no second one is added.
    clock_->advance(ZVServerDiscoverer::interval());
    ASSERT_TRUE(until([&] { return found->givenName() == "Study"; }));
    EXPECT_EQ(ZVServer::allServers().size(), 1);
    EXPECT_TRUE(until([&] { return found->hasSubscription(); })) << "the server found is connected";
}

TEST_F(DiscoveryTest, CyclesComeFasterUntilConnectedAndSlowDownWhileConnected)
{
    // Without replies no server is found and connected, which would change the interval and spoil
    // the count below.
    responder_.setSilent(true);
    ZVServerDiscoverer discoverer;
    // The first value is read after construction, when the first cycle has already run. Each
    // advance then fires exactly one more cycle, and the wait grows by a second until it stays at
    // 6.
    QList<double> intervals{ZVServerDiscoverer::interval()};
    for (int i = 0; i < 5; ++i) {
        clock_->advance(ZVServerDiscoverer::interval());
        intervals << ZVServerDiscoverer::interval();
    }
    EXPECT_EQ(intervals, (QList<double>{2, 3, 4, 5, 6, 6}));
    // One request from construction and five from the loop.
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 6; }));
    EXPECT_TRUE(discoverer.isRunning());

    ZVServer* server = open();
    ASSERT_TRUE(until([&] { return server->notificationStream()->isConnected(); }));
    // The interval is looked at after a cycle has run with the connection up. This cycle sends the
    // seventh request.
    clock_->advance(ZVServerDiscoverer::interval());
    EXPECT_EQ(ZVServerDiscoverer::interval(), 29);

    server->notificationStream()->disconnect(true);
    // The wait of 29 seconds set while connected has to run out first; the eighth request then
    // goes out and the interval drops to 6, not back to 2.
    clock_->advance(29);
    EXPECT_EQ(ZVServerDiscoverer::interval(), 6) << "after a lost connection the count does not start again";

    // A restart sends at once and leaves one cycle armed.
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 8; }));
    // The discoverer is still running here, yet the call sends the ninth request without any clock
    // advance.
    discoverer.callIfSuspended();
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 9; }));
    EXPECT_TRUE(discoverer.isRunning());
    // If the restart had left the old timer armed beside the new one, both would fire within these
    // 6 seconds and the count would reach 11.
    clock_->advance(6);
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 10; }));
    settle();
    EXPECT_EQ(responder_.requests().size(), 10) << "exactly one timer was armed";

    discoverer.cancel();
    EXPECT_FALSE(discoverer.isRunning());
    // Port 0 shows that the socket is closed, not merely that the timer has stopped.
    EXPECT_EQ(discoverer.localPort(), 0);
}

TEST_F(DiscoveryTest, RemembersTheBroadcastAddressForTheSubnetTest)
{
    EXPECT_FALSE(ZVServerDiscoverer::isOnSubnet(QUrl("http://study.local:9000"))) << "nothing known before the first cycle";
    // 127.0.0.255 and 127.0.0.127 stay on this machine; only the first ends in 255.
    // The test is loose: 10.0.0.7 would pass too, as all its bits lie within 127.0.0.255.
    NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{
        {ipv4("127.0.0.20"), ipv4("255.255.255.0")}, {ipv4("127.0.0.100"), ipv4("255.255.255.128")}});
    ZVServerDiscoverer discoverer;
    EXPECT_EQ(ZVServerDiscoverer::localBroadcastAddress(), ipv4("127.0.0.255"));

    struct Case {
        const char* url;
        bool onSubnet;
    };
    for (const Case& c : {Case{"http://study.local:9000", true}, Case{"http://127.0.0.7:9000", true},
                          Case{"http://192.168.1.7:9000", false}, Case{"http://music.example.org:9000", false},
                          Case{"http://127.0.1.7:9000", false}})
        EXPECT_EQ(ZVServerDiscoverer::isOnSubnet(QUrl(c.url)), c.onSubnet) << c.url;

    // The player model asks the same test unless a layer above answers it.
    ZVPlayerHooks hooks;
    EXPECT_TRUE(hooks.isOnSubnet(*ZVServer::dummyServer("127.0.0.9:9000")));
    EXPECT_FALSE(hooks.isOnSubnet(*ZVServer::dummyServer("10.1.1.1:9000")));
}

TEST_F(DiscoveryTest, MalformedRepliesAreLoggedAndChangeNothing)
{
    // In order: a port above 65535, a name said to be 0x30 = 48 bytes long with only 5 there, a
    // port said to be 4 bytes long with 2 left, and a plain request.
    responder_.setRawReplies({reply("Study", "99999"), QByteArray("ENAME\x30Study"), reply("Study", "9000").chopped(2),
                              DiscoveryPacket::request()});
    ZVServerDiscoverer discoverer;
    ASSERT_TRUE(until([&] { return logs_.filter("Discovery: reply from 127.0.0.1 ignored").size() == 3; }));
    // Gives a fourth log line or a wrongly added server time to show up before the counts are
    // checked.
    settle();
    EXPECT_TRUE(ZVServer::allServers().isEmpty());
    EXPECT_EQ(logs_.filter("Discovery:").size(), 3) << "a request that comes back is no reply: nothing to log";
}

TEST_F(DiscoveryTest, AFloodOfRepliesNeitherGrowsTheListWithoutBoundNorTheLog)
{
    ZVServerDiscoverer discoverer;
    ASSERT_TRUE(until([&] { return ZVServer::allServers().size() == 1; }));
    ZVServer* real = ZVServer::allServers().first();
    // The real server must be connected before the flood, so that it does not count among the
    // unconnected ones.
    ASSERT_TRUE(until([&] { return real->hasSubscription(); }));

    // New names from one sender: still one server, named by the last reply.
    for (int i = 0; i < 50; ++i)
        sendFrom("127.0.0.1", reply("Name " + QByteArray::number(i), QByteArray::number(double_.httpPort())), discoverer.localPort());
    // All fifty replies carry the double's own HTTP port, so sender and port together name the
    // server already listed.
    ASSERT_TRUE(until([&] { return real->givenName() == "Name 49"; }));
    EXPECT_EQ(ZVServer::allServers().size(), 1);

    // Ever new senders that never answer a connection: a bounded number is tried.
    for (int i = 2; i < 60; ++i)
        sendFrom(QByteArray("127.0.1." + QByteArray::number(i)).constData(), reply("Ghost", "9"), discoverer.localPort());
    ASSERT_TRUE(until([&] { return ZVServer::allServers().size() == 1 + ZVServerDiscoverer::kMaxUnconnectedServers; }));
    settle();
    EXPECT_EQ(ZVServer::allServers().size(), 1 + ZVServerDiscoverer::kMaxUnconnectedServers);
    // Refusals go on after the budget is spent, but without further log lines until the next
    // cycle.
    EXPECT_EQ(logs_.filter("have not connected yet").size(), ZVServerDiscoverer::kLogBudget);
    EXPECT_EQ(ZVServer::currentServer(), real);

    // The next cycle logs again; a server already listed is still found.
    logs_.clear();
    clock_->advance(ZVServerDiscoverer::interval());
    // A datagram on a loopback flooded by other tests is lost now and then; a server answers again.
    bool found = false;
    // Sending again does no harm: the rename gives the same name and the unlisted sender is
    // refused once more.
    for (int attempt = 0; attempt < 5 && !found; ++attempt) {
        sendFrom("127.0.1.2", reply("Ghost 2", "9"), discoverer.localPort());
        sendFrom("127.0.1.99", reply("Ghost", "9"), discoverer.localPort());
        found = until([&] {
            const ZVServer* ghost = ZVServer::findServer("127.0.1.2:9");
            return ghost && ghost->givenName() == "Ghost 2" && !logs_.filter("127.0.1.99").isEmpty();
        }, 1000);
    }
    EXPECT_TRUE(found);
}

TEST_F(DiscoveryTest, StartUpMakesTheDiscovererAndTheSleepMachineStopsAndRestartsIt)
{
    ZVServerDiscoveryAccess access;
    EXPECT_FALSE(access.isDiscovering());
    access.startDiscovery();  // made: the first cycle at once
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 1; }));
    // Kept to show below that stopping does not destroy the discoverer.
    ZVServerDiscoverer* made = access.discoverer();
    EXPECT_TRUE(access.isDiscovering());
    access.stopDiscovery();
    EXPECT_FALSE(access.isDiscovering());
    access.startDiscovery();  // the same discoverer, restarted
    EXPECT_EQ(access.discoverer(), made);
    // The clock is not advanced in this test, so the second request comes from the restart itself
    // and not from a timer.
    ASSERT_TRUE(until([&] { return responder_.requests().size() == 2; }));
    EXPECT_TRUE(access.isDiscovering());
}
