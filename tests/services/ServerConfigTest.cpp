// Saved server configurations and Wake-on-LAN: records matched by canonical
// hardware address, name and URL; applied, migrated and written back; magic
// packets sent to a loopback sink, only where they belong.
#include "../discovery/DiscoveryTestSupport.h"

#include "MagicPacketSink.h"
#include "NotificationRecorder.h"
#include "WakeOnLan.h"

namespace {

// The six raw bytes; as text the tests expect "00:1b:21:3a:4c:5d".
const QByteArray kMac = QByteArray::fromHex("001b213a4c5d");

// Counts the saves of the state file.
class CountingAppDelegate : public AppDelegate {
public:
    // Reports success without writing a file, so a test can tell from the count alone that a save
    // was asked for.
    bool storeAppData() override
    {
        ++saves;
        return true;
    }
    int saves = 0;
};

// Reads through the installed delegate, which in these tests is the fixture's counting_.
List records() { return AppDelegate::shared().getAppStateForKey("serverconfigs").toList(); }

}  // namespace

// The length is 6 + 16 * 6 = 102 bytes. Copy i of the address starts at 6 + 6 * i, so the last one
// covers bytes 96 to 101. An address that is not six bytes long gives an empty packet.
TEST(WakeOnLanPacket, IsSixTimesFFAndTheAddressSixteenTimes)
{
    const QByteArray p = WakeOnLan::magicPacket(kMac);
    ASSERT_EQ(p.size(), 102);
    EXPECT_EQ(p.left(6), QByteArray(6, char(0xff)));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.mid(6 + 6 * i, 6), kMac);
    EXPECT_TRUE(WakeOnLan::magicPacket(QByteArray(5, 'x')).isEmpty());
}

// Adds a delegate that counts saves and a sink that collects the magic packets. Tests point a
// server's WOLPort at the sink's port to see what it sends.
class ServerConfigTest : public DiscoveryLoopbackTest {
protected:
    void SetUp() override
    {
        AppDelegate::install(&counting_);
        DiscoveryLoopbackTest::SetUp();
        AppDelegate::install(&counting_);  // the fixture installed its own
        ASSERT_TRUE(sink_.listen());
    }
    // A server of the loopback address, not listed, with the hardware address and name given.
    std::unique_ptr<ZVServer> server(const QString& url, const QByteArray& mac, const QString& name = QString())
    {
        auto s = ZVServer::dummyServer(url);
        s->setMac(mac);
        if (!name.isEmpty())
            s->setName(name);
        return s;
    }
    // Waits for the total since the last clear() to be exactly n. Packets that arrive afterwards
    // go unnoticed, so a test that rules out extra ones calls settle() and counts again.
    bool wakeups(int n)
    {
        return until([&] { return sink_.datagrams().size() == n; });
    }

    CountingAppDelegate counting_;
    MagicPacketSink sink_;
};

TEST_F(ServerConfigTest, RecordsMatchByCanonicalAddressThenNameThenURL)
{
    struct Case {
        const char* what;
        QByteArray serverMac;
        QString serverName;
        Dict record;
        bool matches;
    };
    const QString url = "http://127.0.0.1:9000";
    // Two usable addresses decide alone, whatever name and URL say: "0:1B:21:3A:4C:5D" equals kMac
    // once the first group is padded and case ignored. If either side lacks one, two names decide,
    // and only if a name is missing too does the URL count. An empty or unreadable address is
    // treated as missing.
    const Case cases[] = {
        {"the same address written another way, elsewhere", kMac, "Study",
         Dict{{"MAC", "0:1B:21:3A:4C:5D"}, {"name", "Other"}, {"URL", "http://10.0.0.9:9000"}}, true},
        {"another address never matches", kMac, "Study", Dict{{"MAC", "00:1b:21:3a:4c:5e"}, {"name", "Study"}, {"URL", url}}, false},
        {"no address on either side: the name", QByteArray(), "Study", Dict{{"name", "Study"}, {"URL", "http://10.0.0.9:9000"}}, true},
        {"the record has no address: the name", kMac, "Study", Dict{{"name", "Study"}}, true},
        {"no address, no name: the URL", QByteArray(), QString(), Dict{{"URL", url}}, true},
        {"the server has no name: the URL", QByteArray(), QString(), Dict{{"name", "Other"}, {"URL", url}}, true},
        {"both named differently: the URL is not enough", QByteArray(), "Study", Dict{{"name", "Other"}, {"URL", url}}, false},
        {"two without address never match by it", QByteArray(), "Study", Dict{{"MAC", ""}, {"name", "Other"}, {"URL", "x"}}, false},
        {"an address that is none counts as none", QByteArray(), QString(), Dict{{"MAC", "zz"}, {"URL", url}}, true},
        {"not a record", kMac, "Study", Dict::null(), false},
    };
    for (const Case& c : cases) {
        auto s = server(url, c.serverMac, c.serverName);
        EXPECT_EQ(s->isConfigRecord(c.record), c.matches) << c.what;
    }
}

TEST_F(ServerConfigTest, ARecordIsAppliedAndWrittenBackInItsPlace)
{
    const Dict other{{"name", "Kitchen"}, {"URL", "http://10.0.0.8:9000"}, {"useWOL", 0}};
    // The matching record stands second and has an old URL, so the test can see both that it is
    // found by address and that it keeps its place.
    counting_.addAppState(List{other, Dict{{"MAC", "0:1b:21:3a:4c:5d"}, {"URL", "http://10.0.0.9:9000"}, {"configuredName", "Den"},
                                           {"WOLPort", 7}, {"WOLMAC", "00:1B:21:3A:4C:5D"}, {"manualConfig", true}, {"useWOL", 272}}},
                          "serverconfigs");
    NotificationRecorder names("ZorvoServersServerNameChanged");
    auto s = server("127.0.0.1:9000", kMac);
    s->loadConfigData();
    EXPECT_EQ(s->configuredName(), "Den");
    EXPECT_EQ(s->name(), "Den");
    EXPECT_EQ(s->WOLPort(), 7);
    EXPECT_EQ(s->useWOL(), 272);
    EXPECT_TRUE(s->manualServerConfig());
    EXPECT_EQ(s->WOLMAC(), "00:1b:21:3a:4c:5d") << "the configured address equals the found one: none is kept";
    EXPECT_GE(names.count(), 1);

    // The server moved to another address: its record is replaced, not doubled.
    const int saves = counting_.saves;
    // Storing must find the record by address again, as its URL no longer fits. The foreign record
    // before it has to stay untouched.
    s->storeConfigData();
    const List after = records();
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(after.at(0).toDict().same(other));
    const Dict mine = after.at(1).toDict();
    EXPECT_EQ(mine.value("URL").toString(), "http://127.0.0.1:9000");
    EXPECT_EQ(mine.value("MAC").toString(), "00:1b:21:3a:4c:5d");
    EXPECT_EQ(mine.value("WOLMAC").toString(), "00:1b:21:3a:4c:5d") << "the found address stands in for a configured one";
    EXPECT_EQ(mine.value("WOLPort").toInt(), 7);
    EXPECT_EQ(mine.value("configuredName").toString(), "Den");
    EXPECT_FALSE(mine.contains("name")) << "no name given: none written";
    EXPECT_EQ(counting_.saves, saves + 1) << "saved at once";
}

TEST_F(ServerConfigTest, InvalidPortsAndAddressesKeepWhatIsStored)
{
    auto s = server("127.0.0.1:9000", kMac);
    ASSERT_TRUE(s->setWOLPort(9));
    // The values lie on both sides of the valid range 1 to 65535, with 0 and 65536 right at its
    // edges. A refused port returns false and leaves the 9 set above.
    for (int bad : {0, -1, 65536, 100000}) {
        EXPECT_FALSE(s->setWOLPort(bad)) << bad;
        EXPECT_EQ(s->WOLPort(), 9) << bad;
    }
    EXPECT_TRUE(s->setWOLPort(65535));

    s->setWOLMAC("0:1b:21:3a:4c:5e");
    EXPECT_EQ(s->WOLMAC(), "00:1b:21:3a:4c:5e");
    // Five groups, a digit that is not hexadecimal, a plain word and an empty text. The first of
    // them already drops the configured address ending in 5e, and the found one ending in 5d shows
    // again.
    for (const char* bad : {"00:1b:21:3a:4c", "4G:1b:21:3a:4c:5e", "nonsense", ""}) {
        s->setWOLMAC(bad);
        EXPECT_EQ(s->WOLMAC(), "00:1b:21:3a:4c:5d") << bad << ": none configured, the found one is used";
    }

    // A stored port that is no port leaves the default.
    counting_.addAppState(List{Dict{{"MAC", "00:1b:21:3a:4c:5d"}, {"WOLPort", 0}}}, "serverconfigs");
    auto t = server("127.0.0.1:9000", kMac);
    t->loadConfigData();
    EXPECT_EQ(t->WOLPort(), 3483);
}

TEST_F(ServerConfigTest, TheOldSingleAddressBecomesTheRecordOfItsServer)
{
    counting_.addAppState("0:1B:21:3A:4C:5D", "WOLMAC");
    // Its hardware address differs from the old entry, so loading must neither use up the entry
    // nor turn on waking.
    auto other = server("127.0.0.2:9000", QByteArray::fromHex("020000000009"));
    other->loadConfigData();
    EXPECT_TRUE(counting_.getAppStateForKey("WOLMAC").isString()) << "another server leaves it";
    EXPECT_EQ(other->useWOL(), 0);

    auto s = server("127.0.0.1:9000", kMac);
    s->loadConfigData();
    EXPECT_EQ(s->useWOL() & ZVServer::kWakeOnLan, ZVServer::kWakeOnLan);
    // The old entry is removed once its server has taken it over, so it cannot be migrated a
    // second time; the setting now lives in the one new record.
    EXPECT_TRUE(counting_.getAppStateForKey("WOLMAC").isNull());
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().at(0).toDict().value("useWOL").toInt(), 256);
}

TEST_F(ServerConfigTest, MagicPacketsGoToOwnBroadcastAddressesAndTheServerOnly)
{
    struct Case {
        int useWOL;
        bool automatic, explicitly;
    };
    // 256 turns waking on. 272 is 256 + 16, where the 16 rules out automatic wake-ups and leaves
    // those asked for. Without the 256 nothing is sent, as 16 and 0 show.
    for (const Case& c : {Case{256, true, true}, Case{272, false, true}, Case{16, false, false}, Case{0, false, false}}) {
        sink_.clear();
        auto s = server("127.0.0.1:9000", kMac);
        // The port has to be set before useWOL, because the change itself may send a packet at
        // once.
        s->setWOLPort(sink_.port());
        s->setUseWOL(c.useWOL);  // a change sends one unasked wake-up
        s->doWOL(false);
        s->doWOL(true);
        // Each wake-up sends two packets, one to broadcast and one to the server. For 256 the
        // change, doWOL(false) and doWOL(true) all send: 2 * (2 + 1) = 6. For 272 only doWOL(true)
        // does: 2 * (0 + 1) = 2.
        const int expected = 2 * (2 * int(c.automatic) + int(c.explicitly));
        if (expected) {
            ASSERT_TRUE(wakeups(expected)) << c.useWOL;
        }
        // Gives surplus packets time to arrive. Where none are expected this is the only wait, so
        // without it the check would pass too early.
        settle();
        EXPECT_EQ(sink_.datagrams().size(), expected) << c.useWOL;
        for (const QString& w : sink_.wakeups())
            EXPECT_EQ(w, "00:1b:21:3a:4c:5d");
    }

    // An unknown server address is left out; without any address nothing goes.
    sink_.clear();
    auto unresolved = server("127.0.0.1:9000", kMac);
    unresolved->setIp(0);
    unresolved->setWOLPort(sink_.port());
    unresolved->setUseWOL(256);
    // Only the broadcast packet is left of the usual two. The server without a hardware address
    // must then add nothing, so the final count is still 1.
    ASSERT_TRUE(wakeups(1));
    auto noAddress = server("127.0.0.1:9000", QByteArray());
    noAddress->setWOLPort(sink_.port());
    noAddress->setUseWOL(256);
    noAddress->doWOL(true);
    settle();
    EXPECT_EQ(sink_.datagrams().size(), 1);
}

TEST_F(ServerConfigTest, EveryDiscoveryCycleWakesTheServersThatWakeAutomatically)
{
    ZVServer* automatic = open();
    automatic->setMac(kMac);
    automatic->setWOLPort(sink_.port());
    ZVServer* manual = ZVServer::initWithURLString("127.0.0.1:1");
    manual->setMac(QByteArray::fromHex("020000000002"));
    manual->setWOLPort(sink_.port());
    manual->setUseWOL(272);
    // This change sends the first two packets; the 272 set on the other server sends none.
    automatic->setUseWOL(256);
    ASSERT_TRUE(wakeups(2));

    ASSERT_TRUE(double_.startDiscovery());
    // Must come before the discoverer is made, because its first cycle starts with it and wakes
    // the server again: 2 + 2 = 4. One interval later the next cycle brings the total to 6.
    ZVServerDiscoverer::setPort(double_.discovery().port());
    ZVServerDiscoverer discoverer;
    ASSERT_TRUE(wakeups(4));
    clock_->advance(ZVServerDiscoverer::interval());
    ASSERT_TRUE(wakeups(6));
    settle();
    // All six carry the automatic server's address, so none of them came from the one set to 272.
    EXPECT_EQ(sink_.wakeups().count("00:1b:21:3a:4c:5d"), 6);
}
