// UDP datagrams over loopback and the interface networks the broadcasts go to.
#include "NetworkInterfaces.h"
#include "UdpSocket.h"

#include <QHostAddress>
#include <QTest>

#include <gtest/gtest.h>

namespace {
quint32 ipv4(const char* dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }
}

TEST(UdpSocket, DatagramsArriveWholeWithTheirSender)
{
    UdpSocket receiver;
    ASSERT_TRUE(receiver.open(0, ipv4("127.0.0.1")));
    QList<UdpSocket::Datagram> got;
    receiver.setHandler([&](const UdpSocket::Datagram& d) { got.append(d); });

    UdpSocket sender;
    ASSERT_TRUE(sender.open(0, ipv4("127.0.0.2")));
    const QByteArray big(9000, 'x');
    EXPECT_EQ(sender.send("one", ipv4("127.0.0.1"), receiver.localPort()), 3);
    EXPECT_EQ(sender.send(big, ipv4("127.0.0.1"), receiver.localPort()), big.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 5000));
    EXPECT_EQ(got[0].data, "one");
    EXPECT_EQ(got[0].sender, ipv4("127.0.0.2"));
    EXPECT_EQ(got[0].senderPort, sender.localPort());
    EXPECT_EQ(got[1].data, big);

    // A handler that closes the socket ends the reading there.
    receiver.setHandler([&](const UdpSocket::Datagram&) { receiver.close(); });
    sender.send("a", ipv4("127.0.0.1"), receiver.localPort());
    sender.send("b", ipv4("127.0.0.1"), receiver.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.isOpen(); }, 5000));
    EXPECT_EQ(receiver.send("x", ipv4("127.0.0.1"), 9), -1);
    EXPECT_EQ(receiver.localPort(), 0);
}

TEST(NetworkInterfaces, DirectedBroadcastAndTheStandInList)
{
    using NetworkInterfaces::Ipv4Network;
    EXPECT_EQ((Ipv4Network{ipv4("192.168.1.20"), ipv4("255.255.255.0")}.directedBroadcast()), ipv4("192.168.1.255"));
    EXPECT_EQ((Ipv4Network{ipv4("10.1.2.3"), ipv4("255.0.0.0")}.directedBroadcast()), ipv4("10.255.255.255"));
    EXPECT_EQ((Ipv4Network{ipv4("127.0.0.1"), 0xffffffff}.directedBroadcast()), ipv4("127.0.0.1"));

    EXPECT_EQ(NetworkInterfaces::parseNetworks("127.0.0.1, 192.168.1.20/24,bad,10.0.0.1/33,10.0.0.2/x"),
              (QList<Ipv4Network>{{ipv4("127.0.0.1"), 0xffffffff}, {ipv4("192.168.1.20"), ipv4("255.255.255.0")}}));

    NetworkInterfaces::overrideIPv4Networks(QList<Ipv4Network>{{ipv4("127.0.0.1"), 0xffffffff}});
    EXPECT_EQ(NetworkInterfaces::ipv4Networks()->size(), 1);
    NetworkInterfaces::overrideIPv4Networks(std::nullopt);
    const auto real = NetworkInterfaces::ipv4Networks();
    ASSERT_TRUE(real.has_value());
    EXPECT_TRUE(std::any_of(real->begin(), real->end(), [](const Ipv4Network& n) { return n.address == ipv4("127.0.0.1"); }))
        << "the loopback interface is listed";
}
