// Hardware addresses, the ARP table, the interface list and reachability.
#include "ArpTable.h"
#include "HostLookup.h"
#include "MacAddress.h"
#include "NetworkInterfaces.h"

#include <QNetworkInterface>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MacAddress, ParsesAndWritesTheStandardForm)
{
    EXPECT_EQ(MacAddress::parse("02:00:00:00:00:01"), QByteArray::fromHex("020000000001"));
    EXPECT_EQ(MacAddress::parse("0:1B:2c:3:44:5"), QByteArray::fromHex("001b2c034405"));
    EXPECT_EQ(MacAddress::parse("00-1B-2C-03-44-05"), QByteArray::fromHex("001b2c034405"));
    for (const char* bad : {"", "00:11:22:33:44", "00:11:22:33:44:55:66", "001:11:22:33:44:55", "zz:11:22:33:44:55"})
        EXPECT_TRUE(MacAddress::parse(bad).isEmpty()) << bad;
    EXPECT_EQ(MacAddress::toText(QByteArray::fromHex("001b2c034405")), "00:1b:2c:03:44:05");
    EXPECT_EQ(MacAddress::toUpperText(QByteArray::fromHex("001b2c034405")), "00:1B:2C:03:44:05");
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
    f.close();
    EXPECT_EQ(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.1"), path), QByteArray::fromHex("aabbccddeeff"));
    EXPECT_EQ(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.9"), path), QByteArray::fromHex("020000000001"));
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.7"), path).isEmpty());
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("10.0.0.1"), path).isEmpty());
    EXPECT_TRUE(ArpTable::hardwareAddressFor(0, path).isEmpty());
    EXPECT_TRUE(ArpTable::hardwareAddressFor(HostLookup::parseIPv4("192.168.1.1"), dir.filePath("missing")).isEmpty());
}

TEST(NetworkInterfaces, OwnAddressIsARealInterfaceOrTheChosenOne)
{
    const NetworkInterfaces::OwnAddress own = NetworkInterfaces::ownHardwareAddress();
    if (!own.interfaceName.isEmpty()) {
        const QNetworkInterface itf = QNetworkInterface::interfaceFromName(own.interfaceName);
        EXPECT_FALSE(itf.flags() & QNetworkInterface::IsLoopBack);
        EXPECT_TRUE(itf.flags() & QNetworkInterface::IsUp);
        EXPECT_EQ(own.hardwareAddress.size(), 6);
        EXPECT_NE(own.hardwareAddress, QByteArray(6, '\0'));
    }
    NetworkInterfaces::setPreferredInterface("no-such-interface");
    EXPECT_TRUE(NetworkInterfaces::ownHardwareAddress().hardwareAddress.isEmpty());
    NetworkInterfaces::setPreferredInterface(QString());
}

TEST(Reachability, LoopbackResolvesAndAnInvalidNameDoesNot)
{
    EXPECT_TRUE(Reachability::isHostReachable("127.0.0.1"));
    EXPECT_TRUE(Reachability::isHostReachable("localhost"));
    EXPECT_FALSE(Reachability::isHostReachable("no-such-host.invalid"));
    EXPECT_FALSE(Reachability::isHostReachable(""));
    EXPECT_EQ(HostLookup::ipv4("127.0.0.1"), 0x7f000001u);
    EXPECT_EQ(HostLookup::ipv4("::1"), 0u);
    EXPECT_EQ(HostLookup::ipv4Text(0x0a000001u), "10.0.0.1");
    EXPECT_EQ(HostLookup::parseIPv4("300.1.1.1"), 0u);
}
