// The UDAP agent: packets built and read byte by byte, and a waiting player
// (the double) found, asked for its UUID and pointed at a server over real sockets.
#include "DiscoveryTestSupport.h"

#include "UdapDouble.h"
#include "ZVDiscoveryAccess.h"

#include <algorithm>

namespace {

const QString kOwn = "0a:0b:0c:0d:0e:0f";
const QString kRadio = "00:04:20:12:34:56";
QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

// Records what reaches a loopback port.
class Sink final {
public:
    Sink()
    {
        EXPECT_TRUE(socket.open(0, ipv4("127.0.0.1")));
        socket.setHandler([this](const UdpSocket::Datagram& d) { received.append(d.data); });
    }
    UdpSocket socket;
    QList<QByteArray> received;
};

}  // namespace

TEST(UdapPackets, SetDataPadsEachValueToItsSize)
{
    AppDelegate app;
    AppDelegate::install(&app);
    app.setMAC(kOwn);
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    const QByteArray p = udap.createSetData(kRadio, 1, {{"server_address", QByteArray(4, '\0')}, {"slimserver_address", ZVUDAP::parseIP("192.168.1.20")}});
    ASSERT_EQ(p.size(), 27 + 32 + 2 + 2 * (2 + 2 + 4));
    EXPECT_EQ(p.left(27), hex("0001000420123456" "00010a0b0c0d0e0f" "0001c00101" "00010001" "0006"));
    EXPECT_EQ(p.mid(27, 32), QByteArray(32, '\0'));
    EXPECT_EQ(p.mid(59), hex("0002" "00470004" "00000000" "004f0004" "c0a80114"));

    const QByteArray tooLong = udap.createSetData(kRadio, 1, {{"hostname", QByteArray(40, 'h')}});
    EXPECT_EQ(tooLong.mid(61), hex("00110021") + QByteArray(33, '\0'));
    const QByteArray shortOne = udap.createSetData(kRadio, 1, {{"hostname", "abc"}, {"no_such_parameter", "x"}});
    EXPECT_EQ(shortOne.mid(59), hex("0001" "00110021") + "abc" + QByteArray(30, '\0'));
    ZVUDAP::resetForTests();
    AppDelegate::install(nullptr);
}

TEST(UdapPackets, ParseIP)
{
    EXPECT_EQ(ZVUDAP::parseIP("192.168.1.20"), hex("c0a80114"));
    EXPECT_EQ(ZVUDAP::parseIP("192.168.1"), hex("00000000"));
    EXPECT_EQ(ZVUDAP::parseIP("10.x.300.7"), hex("0a002c07"));
    EXPECT_EQ(ZVUDAP::parseIP(""), hex("00000000"));
}

TEST(UdapPackets, ReadsHeadersOfEveryAddressType)
{
    struct Case {
        const char* header;  // the first 16 bytes
        QString dest, source;
    };
    const Case cases[] = {
        {"0000aabbccddeeff" "0001123456abcdef", "aabbccddeeff", "12:34:56:AB:CD:EF"},
        {"0001aabbccddeeff" "0002c0a8011400", "AA:BB:CC:DD:EE:FF", "192.168.1.20"},
        {"0002c0a801140000" "0001123456abcdef", "192.168.1.20", "12:34:56:AB:CD:EF"},
        {"0003aabbccddeeff" "0007123456abcdef", QString(), QString()},
    };
    for (const Case& c : cases) {
        const QByteArray packet = hex(c.header).leftJustified(16, '\0') + hex("0007c00100000100010009");
        const Dict d = UdapPacket::parse(packet);
        EXPECT_EQ(d.value("dest").toString(), c.dest) << c.header;
        EXPECT_EQ(d.value("source").toString(), c.source) << c.header;
        EXPECT_EQ(d.value("seqno").toInt(), 7);
        EXPECT_EQ(d.value("udapType").toInt(), 0xc001);
        EXPECT_EQ(d.value("uapClass").toString(), "00010001");
        EXPECT_EQ(d.value("uapMethod").toString(), "adv_discover");
        EXPECT_FALSE(d.contains("truncated"));
    }
}

TEST(UdapPackets, AnswersAreReadWithinTheirBytes)
{
    const QByteArray head = UdapDouble::answerPacket(kRadio, QByteArray(6, '\0'), 1, 9, {});
    // Discovery fields: unknown codes skipped, a later field replaces an earlier one.
    Dict d = UdapPacket::parse(head + hex("0203616263" "0101ff" "02027879" "0c03" "776169"));
    EXPECT_EQ(d.value("ucp").toDict(), (Dict{{"name", "xy"}, {"device_status", "wai"}}));
    EXPECT_FALSE(d.contains("offset"));
    // A text that runs past the end is cut there; a code without its length byte is left out.
    d = UdapPacket::parse(head + hex("02026162" "0c0877616974"));
    EXPECT_EQ(d.value("ucp").toDict(), (Dict{{"name", "ab"}, {"device_status", "wait"}}));
    d = UdapPacket::parse(head + hex("03026162" "0c"));
    EXPECT_EQ(d.value("ucp").toDict(), (Dict{{"type", "ab"}}));
    // Text that is not UTF-8 leaves its field out.
    d = UdapPacket::parse(head + hex("0202c328"));
    EXPECT_TRUE(d.value("ucp").toDict().isEmpty());

    const QByteArray uuidHead = UdapDouble::answerPacket(kRadio, QByteArray(6, '\0'), 1, 11, {});
    d = UdapPacket::parse(uuidHead + hex("0004" "00" "0a0b0c0d"));
    EXPECT_EQ(d.value("uuid").toString(), "0A0B0C0D");
    d = UdapPacket::parse(uuidHead + hex("0010" "00" "0a0b"));  // part of a UUID is none
    EXPECT_FALSE(d.contains("uuid"));
    EXPECT_EQ(d.value("uapMethod").toString(), "get_uuid");

    const QByteArray dataHead = UdapDouble::answerPacket(kRadio, QByteArray(6, '\0'), 1, 5, {});
    d = UdapPacket::parse(dataHead + hex("0003" "00470004c0a80101" "00470002abcd" "004f0004c0a80114"));
    EXPECT_EQ(d.value("data").toDict(), (Dict{{"server_address", "c0a80101"}, {"slimserver_address", "c0a80114"}}));
    d = UdapPacket::parse(dataHead + hex("0000"));
    EXPECT_TRUE(d.value("data").toDict().isEmpty());
    d = UdapPacket::parse(dataHead + hex("0002" "00470004c0a80101" "004f0004c0a8"));
    EXPECT_EQ(d.value("data").toDict(), (Dict{{"server_address", "c0a80101"}}));

    // Short headers give what can be read; a request (flag 1) is not parsed further.
    d = UdapPacket::parse(hex("00010102030405"));
    EXPECT_EQ(d.value("destType").toInt(), 1);
    EXPECT_FALSE(d.contains("dest"));
    EXPECT_FALSE(d.contains("sourceType"));
    d = UdapPacket::parse(ZVUDAP::sharedUDAP().createGetUUID(kRadio, 1));
    EXPECT_EQ(d.value("udapFlag").toInt(), 1);
    EXPECT_FALSE(d.contains("uuid"));
    EXPECT_EQ(d.value("offset").toInt(), 27);
    // A method without a name.
    d = UdapPacket::parse(UdapDouble::answerPacket(kRadio, QByteArray(6, '\0'), 1, 10, {}));
    EXPECT_EQ(d.value("uapMethodId").toInt(), 10);
    EXPECT_FALSE(d.contains("uapMethod"));
    ZVUDAP::resetForTests();
}

class UdapTest : public DiscoveryLoopbackTest {
protected:
    void SetUp() override
    {
        DiscoveryLoopbackTest::SetUp();
        app_.setMAC(kOwn);
        ASSERT_TRUE(radio_.listen());
        ZVUDAP::setPort(radio_.port());
    }
    ZVPlayer* radio() const { return ZVPlayer::findPlayer(kRadio); }
    // An answer of the player with that MAC to the agent.
    void answer(const QString& mac, quint16 sequence, quint16 method, const QByteArray& data)
    {
        sendFrom("127.0.0.1", UdapDouble::answerPacket(mac, QByteArray(6, '\0'), sequence, method, data), ZVUDAP::sharedUDAP().localPort());
    }
    QByteArray waiting(const QString& type = "baby") const { return UdapDouble::discoveryFields("Radio", type, "7", "wait_slimserver"); }

    UdapDouble radio_{kRadio};
};

TEST_F(UdapTest, DiscoveryIsBroadcastEvery17SecondsWithTheNextSequenceNumber)
{
    Sink sink;
    ZVUDAP::setPort(sink.socket.localPort());
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    EXPECT_FALSE(udap.isRunning());
    udap.callDiscoveryIfSuspended();
    ASSERT_TRUE(until([&] { return sink.received.size() == 1; }));
    EXPECT_EQ(sink.received[0], hex("0101000000000000" "00010a0b0c0d0e0f" "0001c00101" "00010001" "0009"));
    udap.callDiscoveryIfSuspended();  // running: nothing
    clock_->advance(ZVUDAP::kRediscovery);
    ASSERT_TRUE(until([&] { return sink.received.size() == 2; }));
    EXPECT_EQ(sink.received[1].mid(16, 2), hex("0002"));
    settle();
    EXPECT_EQ(sink.received.size(), 2);

    udap.suspendUDAP();
    EXPECT_FALSE(udap.isRunning());
    EXPECT_EQ(udap.localPort(), 0);
    clock_->advance(60);
    udap.callDiscoveryIfSuspended();
    ASSERT_TRUE(until([&] { return sink.received.size() == 3; }));
    EXPECT_EQ(sink.received[2].mid(16, 2), hex("0003"));
}

TEST_F(UdapTest, AWaitingPlayerIsListedAskedForItsUUIDOnceAndPointedAtAServer)
{
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    udap.callDiscovery();
    ASSERT_TRUE(until([&] { return radio() && !radio()->uuid().isEmpty(); }));
    EXPECT_EQ(radio()->server(), nullptr);
    EXPECT_EQ(radio()->name(), "Squeezebox Radio");
    EXPECT_EQ(radio()->model(), "baby");
    EXPECT_EQ(radio()->uuid(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(ZVPlayer::unconRows(), 1);
    EXPECT_EQ(radio_.lastRequester(), kOwn);

    clock_->advance(ZVUDAP::kRediscovery);
    ASSERT_TRUE(until([&] { return radio_.requests(UdapPacket::AdvDiscover) == 2; }));
    settle();
    EXPECT_EQ(radio_.requests(UdapPacket::GetUUID), 1) << "the UUID is known: not asked again";

    // What the player model's hand-over sends: one packet, three times; the
    // player then connects to that server over SlimProto.
    radio_.setSlimProtoPort(double_.slimproto().port());
    QList<quint32> pointedAt;
    const QObject listening;  // goes before the list it fills: the player outlives this test's body
    QObject::connect(&radio_, &UdapDouble::pointedAt, &listening, [&](quint32 a) { pointedAt << a; });
    const QByteArray p = udap.createSetData(kRadio, 1, {{"server_address", QByteArray(4, '\0')}, {"slimserver_address", ZVUDAP::parseIP("127.0.0.1")}});
    for (int i = 0; i < 3; ++i)
        udap.sendPacket(p);
    ASSERT_TRUE(until([&] { return radio_.setDataPackets() == 3; }));
    EXPECT_EQ(radio_.slimserverAddress(), hex("7f000001"));
    EXPECT_EQ(radio_.serverAddress(), hex("00000000"));
    EXPECT_EQ(pointedAt.value(0), ipv4("127.0.0.1"));
    ASSERT_TRUE(until([&] { return double_.slimproto().helos().size() == 1; }));
    EXPECT_EQ(double_.slimproto().helos().first().mac, kRadio);
    settle();
    EXPECT_EQ(double_.slimproto().connectionsAccepted(), 1);
    EXPECT_EQ(ZVPlayer::unconRows(), 1) << "set-data answers change nothing";
}

TEST_F(UdapTest, OnlyPlayersOfTheKnownTypesThatWaitForAServerAreTaken)
{
    radio_.setVanished(true);
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    udap.callDiscovery();
    struct Case {
        const char* mac;
        QByteArray fields;
        bool listed;
    };
    const Case cases[] = {
        {"00:04:20:00:00:01", UdapDouble::discoveryFields("A", "baby", "7", "wait_slimserver"), true},
        {"00:04:20:00:00:02", UdapDouble::discoveryFields("B", "fab4", "7", "wait_slimserver"), true},
        {"00:04:20:00:00:03", UdapDouble::discoveryFields("C", "squeezebox", "4", "wait_slimserver"), true},
        {"00:04:20:00:00:04", UdapDouble::discoveryFields("D", "receiver", "7", "wait_slimserver"), false},
        {"00:04:20:00:00:05", UdapDouble::discoveryFields("E", "baby", "7", "connected"), false},
    };
    for (const Case& c : cases)
        answer(c.mac, 1, UdapPacket::AdvDiscover, c.fields);
    ASSERT_TRUE(until([&] { return ZVPlayer::unconRows() == 3; }));
    settle();
    for (const Case& c : cases)
        EXPECT_EQ(ZVPlayer::findPlayer(c.mac) != nullptr, c.listed) << c.mac;
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:03")->model(), "squeezebox2");

    // A zero UUID means none.
    answer("00:04:20:00:00:01", 1, UdapPacket::GetUUID, hex("0010") + QByteArray(17, '\0'));
    answer("00:04:20:00:00:02", 1, UdapPacket::GetUUID, hex("000200") + hex("abcd"));
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer("00:04:20:00:00:02")->uuid() == "ABCD"; }));
    EXPECT_TRUE(ZVPlayer::findPlayer("00:04:20:00:00:01")->uuid().isEmpty());
}

TEST_F(UdapTest, AWaitingPlayerWhoseLastFieldIsCutAndWhoseSequenceNumbersDifferIsListed)
{
    // Its name comes last and is cut; its answers carry another sequence number than asked.
    radio_.setName("Kitchen");
    radio_.setNameCutBy(5);
    radio_.setSequenceOffset(41);
    ZVUDAP::sharedUDAP().callDiscovery();
    ASSERT_TRUE(until([&] { return radio() && !radio()->uuid().isEmpty(); }));
    EXPECT_EQ(radio()->name(), "Kitchen");
    EXPECT_EQ(radio()->model(), "baby");
    EXPECT_EQ(radio()->uuid(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(radio_.requests(UdapPacket::GetUUID), 1);
}

TEST_F(UdapTest, AnswersCutShortOrToAnyDiscoveryListTheirPlayer)
{
    radio_.setVanished(true);
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    udap.callDiscovery();  // sequence number 1
    const auto field = [](quint8 code, const QByteArray& text, int declared) { return QByteArray(1, char(code)) + char(declared) + text; };
    const QByteArray waitingBaby = field(3, "baby", 4) + field(12, "wait_slimserver", 15);
    // The last field declares more than the packet holds: it is cut at the end.
    answer("00:04:20:00:00:01", 1, UdapPacket::AdvDiscover, waitingBaby + field(2, "Kitchen", 20));
    // Cut right after a field's code: that field is left out.
    answer("00:04:20:00:00:02", 1, UdapPacket::AdvDiscover, field(2, "Hall", 4) + waitingBaby + QByteArray(1, char(10)));
    // An answer to a discovery this agent did not send (another sequence number).
    answer("00:04:20:00:00:03", 42, UdapPacket::AdvDiscover, field(2, "Den", 3) + waitingBaby);
    // A status cut short is no longer the status of a waiting player.
    answer("00:04:20:00:00:04", 1, UdapPacket::AdvDiscover, field(3, "baby", 4) + field(12, "wait_slim", 15));
    ASSERT_TRUE(until([&] { return ZVPlayer::unconRows() == 3; }));
    settle();
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:01")->name(), "Kitchen");
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:02")->name(), "Hall");
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:03")->name(), "Den");
    EXPECT_EQ(ZVPlayer::findPlayer("00:04:20:00:00:04"), nullptr);

    // A UUID answer of a listed player is taken whatever its sequence number.
    answer("00:04:20:00:00:03", 7, UdapPacket::GetUUID, hex("000200abcd"));
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer("00:04:20:00:00:03")->uuid() == "ABCD"; }));
}

TEST_F(UdapTest, AnswersOfNoAddressablePlayerAreLoggedAndIgnored)
{
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    udap.callDiscovery();
    ASSERT_TRUE(until([&] { return radio() != nullptr; }));
    const int players = int(ZVPlayer::allPlayers().size());

    answer(kOwn, 1, UdapPacket::AdvDiscover, waiting());  // our own address
    // From an IPv4 source: a player no packet could be addressed to.
    QByteArray fromIp = UdapDouble::answerPacket("00:04:20:00:00:0c", QByteArray(6, '\0'), 1, UdapPacket::AdvDiscover, waiting());
    fromIp.replace(8, 6, hex("0002c0a80105"));
    sendFrom("127.0.0.1", fromIp, udap.localPort());
    answer("00:04:20:00:00:0a", 1, UdapPacket::GetUUID, hex("000200abcd"));  // a player not listed
    sendFrom("127.0.0.1", hex("00010203"), udap.localPort());                  // no header at all
    ASSERT_TRUE(until([&] { return logs_.filter("UDAP:").size() == 3; }));
    EXPECT_EQ(logs_.filter("own address").size(), 1);
    EXPECT_EQ(logs_.filter("without a MAC source").size(), 1);
    EXPECT_EQ(logs_.filter("no longer listed").size(), 1);
    EXPECT_EQ(ZVPlayer::allPlayers().size(), players);

    // Our own requests coming back are no answers.
    logs_.clear();
    sendFrom("127.0.0.1", udap.createAdvancedDiscover(QString(), 1), udap.localPort());
    settle();
    EXPECT_TRUE(logs_.filter("UDAP").isEmpty());
}

TEST_F(UdapTest, APlayerThatVanishesMidSetUpAgesOut)
{
    // Heard once, then switched off: its UUID query and set-up go unanswered.
    radio_.setVanished(true);
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    udap.callDiscovery();
    answer(kRadio, 1, UdapPacket::AdvDiscover, waiting());
    ASSERT_TRUE(until([&] { return radio() != nullptr && radio_.requests(UdapPacket::GetUUID) == 1; }));
    for (int i = 0; i < 3; ++i)
        udap.sendPacket(udap.createSetData(kRadio, 1, {{"slimserver_address", ZVUDAP::parseIP("127.0.0.1")}}));
    ASSERT_TRUE(until([&] { return radio_.setDataPackets() == 3; }));

    for (int i = 0; i < 7; ++i)
        clock_->advance(ZVUDAP::kRediscovery);  // 119 s: still listed
    ASSERT_NE(radio(), nullptr);
    clock_->advance(ZVUDAP::kRediscovery);  // 136 s
    EXPECT_EQ(radio(), nullptr);
    EXPECT_EQ(ZVPlayer::unconRows(), 0);

    // Its late answer finds nothing to change.
    logs_.clear();
    answer(kRadio, 1, UdapPacket::GetUUID, hex("000200abcd"));
    ASSERT_TRUE(until([&] { return !logs_.filter("UDAP: UUID answer").isEmpty(); }));
    EXPECT_EQ(radio(), nullptr);
}

TEST_F(UdapTest, AFloodOfWaitingPlayersIsBounded)
{
    ZVUDAP& udap = ZVUDAP::sharedUDAP();
    radio_.setVanished(true);
    udap.callDiscovery();
    // One answer heard before the next goes out: a burst of datagrams may be dropped by a loaded machine.
    for (int i = 0; i < ZVUDAP::kMaxWaitingPlayers + 20; ++i) {
        answer(QStringLiteral("02:00:00:00:%1:%2").arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0')), 1,
               UdapPacket::AdvDiscover, waiting());
        const int listed = std::min(i + 1, ZVUDAP::kMaxWaitingPlayers);
        const qsizetype refused = std::max(0, i + 1 - ZVUDAP::kMaxWaitingPlayers);
        ASSERT_TRUE(until([&] { return ZVPlayer::unconRows() == listed && logs_.filter("players wait already").size() == refused; })) << i;
    }
    EXPECT_EQ(ZVPlayer::unconRows(), ZVUDAP::kMaxWaitingPlayers);
    // A player already listed is still heard.
    answer("02:00:00:00:00:00", 1, UdapPacket::GetUUID, hex("000200abcd"));
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer("02:00:00:00:00:00")->uuid() == "ABCD"; }));
}

TEST_F(UdapTest, StartUpAndTheSleepMachineStartAndStopIt)
{
    ZVUdapAccess access;
    EXPECT_FALSE(access.isDiscovering());
    access.callDiscoveryIfSuspended();
    EXPECT_TRUE(access.isDiscovering());
    ASSERT_TRUE(until([&] { return radio() != nullptr; }));
    access.suspendDiscovery();
    EXPECT_FALSE(access.isDiscovering());
    access.callDiscoveryIfSuspended();
    ASSERT_TRUE(until([&] { return radio_.requests(UdapPacket::AdvDiscover) == 2; }));
}
