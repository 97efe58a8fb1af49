// UDP datagrams over loopback and the interface networks the broadcasts go to.
#include "NetworkInterfaces.h"
#include "UdpSocket.h"

#include <QHostAddress>
#include <QTest>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Sends datagrams between UdpSocket objects on loopback and checks their data and sender, the sole
// hold on a bound port, and how interface networks are computed, parsed and replaced. Addresses
// are 32-bit numbers in host byte order, as toIPv4Address returns them; only the raw socket calls
// convert them. Sockets are opened on port 0, and localPort() then tells which port the system
// chose. Handlers are awaited with qWaitFor, which runs the event loop.
quint32 ipv4(const char* dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }
}

TEST(UdpSocket, DatagramsArriveWholeWithTheirSender)
{
    UdpSocket receiver;
    ASSERT_TRUE(receiver.open(0, ipv4("127.0.0.1")));
    QList<UdpSocket::Datagram> got;
    receiver.setHandler([&](const UdpSocket::Datagram& d) { got.append(d); });

    UdpSocket sender;
    // Another loopback address than the receiver's, so a mix-up of sender and receiver address
    // would show.
    ASSERT_TRUE(sender.open(0, ipv4("127.0.0.2")));
    // Larger than a 1500-byte Ethernet frame, to show that a big datagram arrives uncut and as one
    // call of the handler.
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
    // Both datagrams are sent before the event loop runs again, so the second may already be
    // waiting when the handler closes the socket on the first.
    sender.send("a", ipv4("127.0.0.1"), receiver.localPort());
    sender.send("b", ipv4("127.0.0.1"), receiver.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.isOpen(); }, 5000));
    // A closed socket refuses to send with -1 and reports port 0, not the port it had.
    EXPECT_EQ(receiver.send("x", ipv4("127.0.0.1"), 9), -1);
    EXPECT_EQ(receiver.localPort(), 0);
}

// Another program (or a second instance) must not take our replies: a socket
// asking for address reuse, as such a program would, cannot bind our port.
TEST(UdpSocket, APortIsOursAloneAndEachSocketHearsOnlyItsOwnDatagrams)
{
    const quint32 loopback = ipv4("127.0.0.1");
    UdpSocket a;
    UdpSocket b;
    ASSERT_TRUE(a.open(0, loopback));
    ASSERT_TRUE(b.open(0, loopback));
    EXPECT_NE(a.localPort(), b.localPort());

    // A plain system socket, because the test needs to set SO_REUSEADDR itself.
    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    const int on = 1;
    ASSERT_EQ(::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(a.localPort());
    at.sin_addr.s_addr = htonl(loopback);
    // On Linux two UDP sockets can share a port through SO_REUSEADDR only if both ask for it, so
    // this bind fails as long as UdpSocket does not set the option.
    EXPECT_NE(::bind(other, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0) << "another socket took our port";
    ::close(other);
    UdpSocket third;
    EXPECT_FALSE(third.open(a.localPort(), loopback));

    QList<QByteArray> heardByA;
    QList<QByteArray> heardByB;
    a.setHandler([&](const UdpSocket::Datagram& d) { heardByA.append(d.data); });
    b.setHandler([&](const UdpSocket::Datagram& d) { heardByB.append(d.data); });
    UdpSocket sender;
    ASSERT_TRUE(sender.open(0, loopback));
    sender.send("to a", loopback, a.localPort());
    sender.send("to b", loopback, b.localPort());
    // Counts both lists together: a datagram that reached the wrong socket also ends the wait and
    // then shows in the comparisons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heardByA.size() + heardByB.size() >= 2; }, 5000));
    EXPECT_EQ(heardByA, QList<QByteArray>{"to a"});
    EXPECT_EQ(heardByB, QList<QByteArray>{"to b"});
}

TEST(NetworkInterfaces, DirectedBroadcastAndTheStandInList)
{
    using NetworkInterfaces::Ipv4Network;
    EXPECT_EQ((Ipv4Network{ipv4("192.168.1.20"), ipv4("255.255.255.0")}.directedBroadcast()), ipv4("192.168.1.255"));
    EXPECT_EQ((Ipv4Network{ipv4("10.1.2.3"), ipv4("255.0.0.0")}.directedBroadcast()), ipv4("10.255.255.255"));
    // A full mask leaves no host bits, so the broadcast address is the address itself.
    EXPECT_EQ((Ipv4Network{ipv4("127.0.0.1"), 0xffffffff}.directedBroadcast()), ipv4("127.0.0.1"));

    // Five entries give two networks. Without a prefix the mask is full, blanks around an entry
    // are dropped, and a bad address or a prefix such as 33 or x costs that entry alone.
    EXPECT_EQ(NetworkInterfaces::parseNetworks("127.0.0.1, 192.168.1.20/24,bad,10.0.0.1/33,10.0.0.2/x"),
              (QList<Ipv4Network>{{ipv4("127.0.0.1"), 0xffffffff}, {ipv4("192.168.1.20"), ipv4("255.255.255.0")}}));

    NetworkInterfaces::overrideIPv4Networks(QList<Ipv4Network>{{ipv4("127.0.0.1"), 0xffffffff}});
    EXPECT_EQ(NetworkInterfaces::ipv4Networks()->size(), 1);
    // The override outlasts the call that set it; nullopt brings the real interfaces back, for the
    // check below and for later tests.
    NetworkInterfaces::overrideIPv4Networks(std::nullopt);
    const auto real = NetworkInterfaces::ipv4Networks();
    ASSERT_TRUE(real.has_value());
    EXPECT_TRUE(std::any_of(real->begin(), real->end(), [](const Ipv4Network& n) { return n.address == ipv4("127.0.0.1"); }))
        << "the loopback interface is listed";
}
