// The asynchronous socket of the player protocol: reads of exactly N bytes
// whatever the pieces they arrive in, a write reported once all of it is
// out (however many pieces the socket took it in), and one report of a
// connection lost or never made.
#include "AsyncSocket.h"
#include "ClosedPort.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

TEST(AsyncSocket, ReadsExactLengthsAndReportsAWriteOnceItIsAllOut)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AsyncSocket socket;
    QList<QByteArray> reads;
    QList<long> writes;
    bool connected = false;
    AsyncSocket::Delegate d;
    d.didConnect = [&](const QString&, quint16) { connected = true; };
    d.didRead = [&](const QByteArray& data, long tag) {
        reads << data;
        if (tag == 1)
            socket.readDataToLength(3, 2);
    };
    d.didWrite = [&](long tag) { writes << tag; };
    socket.setDelegate(std::move(d));
    // Queued before the connection is made.
    const QByteArray big(32 << 20, 'w');
    socket.writeData(big, 7);
    socket.readDataToLength(2, 1);
    ASSERT_TRUE(socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort()));
    // Waits on conditions, with room for a loaded machine.
    constexpr int kPatience = 20000;
    ASSERT_TRUE(server.waitForNewConnection(kPatience));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected; }, kPatience));
    peer->write("a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesToWrite() == 0; }, kPatience));
    QTest::qWait(20);
    EXPECT_TRUE(reads.isEmpty());  // one byte of two
    peer->write("bcde");
    qint64 received = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        received += peer->readAll().size();
        return received == big.size() && !writes.isEmpty();
    }, kPatience));
    EXPECT_EQ(writes, QList<long>{7});
    EXPECT_EQ(reads, (QList<QByteArray>{"ab", "cde"}));
}

TEST(AsyncSocket, AConnectionNeverMadeIsReportedOnce)
{
    const ClosedPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    AsyncSocket socket;
    int will = 0, did = 0;
    AsyncSocket::Delegate d;
    d.willDisconnect = [&](const std::optional<AsyncSocket::Error>& e) {
        ++will;
        EXPECT_TRUE(e.has_value());
    };
    d.didDisconnect = [&] { ++did; };
    socket.setDelegate(std::move(d));
    ASSERT_TRUE(socket.connectToHost(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return did == 1; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(will, 1);
    EXPECT_EQ(did, 1);
}
