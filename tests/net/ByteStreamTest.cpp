// The socket pair on the run loop against a real loopback listener.
#include "ByteStream.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using Side = ByteStream::Side;
using Event = ByteStream::Event;

struct Events {
    QList<QPair<Side, Event>> seen;
    QByteArray read;
    ByteStream::Handler handler()
    {
        return [this](ByteStream& s, Side side, Event e) {
            seen.append({side, e});
            if (e == Event::HasBytesAvailable)
                read += s.read(1 << 20);
        };
    }
    bool has(Side side, Event e) const { return seen.contains(qMakePair(side, e)); }
};
}  // namespace

TEST(ByteStream, OpensReadsWritesAndReportsTheEnd)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ByteStream stream("127.0.0.1", server.serverPort());
    Events events;
    stream.setHandler(events.handler());
    stream.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.has(Side::Output, Event::HasSpaceAvailable); }, 5000));
    EXPECT_EQ(events.seen.mid(0, 3), (QList<QPair<Side, Event>>{{Side::Input, Event::OpenCompleted},
                                                                {Side::Output, Event::OpenCompleted},
                                                                {Side::Output, Event::HasSpaceAvailable}}));
    EXPECT_EQ(stream.status(), ByteStream::Status::Open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server.nextPendingConnection();

    EXPECT_EQ(stream.write("hello"), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 5; }, 5000));
    EXPECT_EQ(peer->readAll(), "hello");

    peer->write("last words");
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.has(Side::Input, Event::EndEncountered); }, 5000));
    EXPECT_EQ(events.read, "last words");  // what came before the end is read first
    EXPECT_EQ(stream.status(), ByteStream::Status::AtEnd);
    EXPECT_EQ(stream.write("x"), -1);
}

TEST(ByteStream, TakesNoMoreThanItsCapacity)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ByteStream stream("127.0.0.1", server.serverPort());
    Events events;
    stream.setHandler(events.handler());
    stream.setWriteCapacity(10);
    stream.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.status() == ByteStream::Status::Open; }, 5000));
    EXPECT_EQ(stream.write(QByteArray(25, 'a')), 10);
    EXPECT_FALSE(stream.hasSpaceAvailable());
    events.seen.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.has(Side::Output, Event::HasSpaceAvailable); }, 5000));
    EXPECT_TRUE(stream.hasSpaceAvailable());
}

TEST(ByteStream, RefusedConnectionIsAnErrorOnce)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ByteStream stream("127.0.0.1", port);
    Events events;
    stream.setHandler(events.handler());
    stream.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.status() == ByteStream::Status::Error; }, 5000));
    EXPECT_EQ(events.seen, (QList<QPair<Side, Event>>{{Side::Input, Event::ErrorOccurred}}));
    EXPECT_FALSE(stream.errorText().isEmpty());
}

TEST(ByteStream, ClosedStreamReportsNothingMore)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ByteStream stream("127.0.0.1", server.serverPort());
    Events events;
    stream.setHandler(events.handler());
    stream.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.status() == ByteStream::Status::Open && server.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server.nextPendingConnection();
    events.seen.clear();
    stream.close();
    peer->write("ignored");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(events.seen.isEmpty());
    EXPECT_EQ(stream.status(), ByteStream::Status::Closed);
}
