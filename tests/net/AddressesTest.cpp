// Hardware addresses, the ARP table, the interface list and reachability.
#include "ArpTable.h"
#include "HostLookup.h"
#include "HostLookupsSettled.h"
#include "MacAddress.h"
#include "NetworkInterfaces.h"

#include <QNetworkInterface>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

// The parsed form is six raw bytes. Groups may have one or two hex digits in either case,
// separated by colons or hyphens; toText() writes two lower-case digits and colons.
TEST(MacAddress, ParsesAndWritesTheStandardForm)
{
    EXPECT_EQ(MacAddress::parse("02:00:00:00:00:01"), QByteArray::fromHex("020000000001"));
    // Single digits are padded on the left: 0, 1B, 2c, 3, 44, 5 become 00 1b 2c 03 44 05.
    EXPECT_EQ(MacAddress::parse("0:1B:2c:3:44:5"), QByteArray::fromHex("001b2c034405"));
    EXPECT_EQ(MacAddress::parse("00-1B-2C-03-44-05"), QByteArray::fromHex("001b2c034405"));
    // Five groups, seven groups, a group of three digits and digits that are not hex all give an
    // empty array, the sign of failure.
    for (const char* bad : {"", "00:11:22:33:44", "00:11:22:33:44:55:66", "001:11:22:33:44:55", "zz:11:22:33:44:55"})
        EXPECT_TRUE(MacAddress::parse(bad).isEmpty()) << bad;
    EXPECT_EQ(MacAddress::toText(QByteArray::fromHex("001b2c034405")), "00:1b:2c:03:44:05");
    EXPECT_EQ(MacAddress::toUpperText(QByteArray::fromHex("001b2c034405")), "00:1B:2C:03:44:05");
    // Five bytes are no hardware address, so the text is empty rather than shortened.
    EXPECT_TRUE(MacAddress::toText(QByteArray(5, 'a')).isEmpty());
}

TEST(ArpTable, FindsOnlyCompleteEntries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("arp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
            "192.168.1.1      0x1         0x2         aa:bb:cc:dd:ee:ff     *        eth0\n"
            "192.168.1.7      0x1         0x0         00:00:00:00:00:00     *        eth0\n"
            "192.168.1.9      0x1         0x6         02:00:00:00:00:01     *        wlan0\n"
            "garbage line\n");
    // Closed first, so that buffered text is on disk when the table is read by path.
    f.close();
    EXPECT_EQ(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.1"), path), QByteArray::fromHex("aabbccddeeff"));
    EXPECT_EQ(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.9"), path), QByteArray::fromHex("020000000001"));
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.7"), path).isEmpty());
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("10.0.0.1"), path).isEmpty());
    // Zero is also what parseIPv4() returns for bad text, so it must match no entry.
    EXPECT_TRUE(ArpTable::hardwareAddressFor(0, path).isEmpty());
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.1"), dir.filePath("missing")).isEmpty());
}

TEST(NetworkInterfaces, OwnAddressIsARealInterfaceOrTheChosenOne)
{
    const NetworkInterfaces::OwnAddress own = NetworkInterfaces::ownHardwareAddress();
    // The result depends on the machine; one without a suitable interface gives no name, and there
    // is nothing to check.
    if (!own.interfaceName.isEmpty()) {
        const QNetworkInterface itf = QNetworkInterface::interfaceFromName(own.interfaceName);
        EXPECT_FALSE(itf.flags() & QNetworkInterface::IsLoopBack);
        EXPECT_TRUE(itf.flags() & QNetworkInterface::IsUp);
        EXPECT_EQ(own.hardwareAddress.size(), 6);
        EXPECT_NE(own.hardwareAddress, QByteArray(6, '\0'));
    }
    NetworkInterfaces::setPreferredInterface("no-such-interface");
    // A preferred interface that does not exist gives no address; there is no fallback to another
    // one.
    EXPECT_TRUE(NetworkInterfaces::ownHardwareAddress().hardwareAddress.isEmpty());
    // The preference persists between calls and would otherwise reach later tests.
    NetworkInterfaces::setPreferredInterface(QString());
}

TEST(Reachability, LoopbackResolvesAndAnInvalidNameDoesNot)
{
    EXPECT_TRUE(Reachability::isHostReachable("127.0.0.1"));
    EXPECT_TRUE(Reachability::isHostReachable("localhost"));
    EXPECT_FALSE(Reachability::isHostReachable(""));
    // Off the main thread the answer is waited for.
    bool invalidReachable = true;
    std::thread worker([&] { invalidReachable = Reachability::isHostReachable("no-such-host.invalid"); });
    // join() also orders the worker's write before the read of invalidReachable below.
    worker.join();
    EXPECT_FALSE(invalidReachable);
    EXPECT_FALSE(Reachability::isHostReachable("no-such-host.invalid"));  // known now
    EXPECT_EQ(HostLookup::ipv4("127.0.0.1"), 0x7f000001u);
    EXPECT_EQ(HostLookup::ipv4("::1"), 0u);
    EXPECT_EQ(HostLookup::ipv4Text(0x0a000001u), "10.0.0.1");
    // 300 does not fit in an octet, so the whole text is refused.
    EXPECT_EQ(HostLookup::parseIPv4("300.1.1.1"), 0u);
    // Asked again on the main thread, the failed name is looked up anew in the
    // background: nothing of it may outlive the test.
    EXPECT_TRUE(settleHostLookups());
}

// The main thread never waits for a name: while the resolver is stuck it
// goes on, and the answer, once there, is kept for the run.
TEST(HostLookup, MainThreadNeverWaitsAndTheAnswerIsKept)
{
    // Starts with no permits, so every lookup blocks in the resolver until the test releases one.
    QSemaphore go;
    int asked = 0;
    // Drops answers kept from earlier tests, which would otherwise bypass the resolver.
    HostLookup::forgetAll();
    HostLookup::setResolver([&](const QString& host) {
        ++asked;
        go.acquire();
        HostLookup::Answer a;
        // An exact comparison in lower case, although the name is first asked as "Music.Example":
        // it resolves only because names are folded before the lookup.
        a.resolved = host == "music.example";
        a.ipv4 = a.resolved ? 0x0a000005u : 0;
        return a;
    });
    Reachability::overrideNetworkStatus(Reachability::NetworkStatus{true, true});

    EXPECT_EQ(HostLookup::ipv4("Music.Example"), 0u);  // not known yet
    // While the answer is outstanding a name counts as reachable; only a failed lookup makes it
    // unreachable.
    EXPECT_TRUE(Reachability::isHostReachable("music.example"));
    EXPECT_FALSE(HostLookup::known("music.example").has_value());
    QObject context;
    QList<quint32> heard;
    HostLookup::lookup("music.example", &context, [&](const HostLookup::Answer& a) { heard.append(a.ipv4); });
    EXPECT_EQ(HostLookup::lookupsInFlight(), 1);  // one lookup for all who asked

    go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QList<quint32>{0x0a000005u});
    EXPECT_EQ(HostLookup::ipv4("music.example"), 0x0a000005u);
    // ipv4(), isHostReachable() and lookup() all asked for the name, in two spellings, and shared
    // one call of the resolver.
    EXPECT_EQ(asked, 1);

    // A name that does not resolve is not reachable once answered; a context
    // that went away hears nothing.
    go.release(2);
    auto gone = std::make_unique<QObject>();
    bool called = false;
    HostLookup::lookup("nothing.example", gone.get(), [&](const HostLookup::Answer&) { called = true; });
    // Destroyed before qWaitFor() runs the event loop again, so the answer finds its context gone.
    gone.reset();
    // The callback never comes, so the end of the lookup is read from the count in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HostLookup::lookupsInFlight() == 0; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(Reachability::isHostReachable("nothing.example"));

    go.release(100);  // background refreshes of the failed name
    // The resolver holds references to go and asked on this stack, so every lookup must finish
    // before it is replaced and the test returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HostLookup::lookupsInFlight() == 0; }));
    HostLookup::setResolver({});
    HostLookup::forgetAll();
    Reachability::overrideNetworkStatus(std::nullopt);
}
