// The socket pair on the run loop against a real loopback listener.
#include "ByteStream.h"
#include "ClosedPort.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
using Side = ByteStream::Side;
using Event = ByteStream::Event;

// Drives a ByteStream against a QTcpServer on loopback and checks the order of its events, its
// status and the byte counts it returns. The handler appends each event to a list and drains the
// input as soon as bytes are reported. A test therefore spins the event loop with qWaitFor until
// the list or the status shows what it expects. The handler keeps a pointer to its recorder, so
// the recorder must not be copied or moved while a stream still calls it.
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

// A stream to a loopback listener, its events recorded; each test opens it.
class ByteStreamToListener : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No port is given, so the system picks a free one; the stream can be built only after
        // this, when serverPort() is known.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        stream_ = std::make_unique<ByteStream>("127.0.0.1", server_.serverPort());
        stream_->setHandler(events_.handler());
    }

    QTcpServer server_;
    std::unique_ptr<ByteStream> stream_;
    Events events_;
};
}  // namespace

TEST_F(ByteStreamToListener, OpensReadsWritesAndReportsTheEnd)
{
    stream_->open();
    // Waits for the last of the three opening events, so the first three entries are complete when
    // their order is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.has(Side::Output, Event::HasSpaceAvailable); }, 5000));
    EXPECT_EQ(events_.seen.mid(0, 3), (QList<QPair<Side, Event>>{{Side::Input, Event::OpenCompleted},
                                                                 {Side::Output, Event::OpenCompleted},
                                                                 {Side::Output, Event::HasSpaceAvailable}}));
    EXPECT_EQ(stream_->status(), ByteStream::Status::Open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server_.nextPendingConnection();

    // The 5 counts the bytes the stream has taken, not those delivered; the peer's side is awaited
    // separately.
    EXPECT_EQ(stream_->write("hello"), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 5; }, 5000));
    EXPECT_EQ(peer->readAll(), "hello");

    // disconnectFromHost sends the pending bytes before it closes, so the data precedes the end on
    // the wire.
    peer->write("last words");
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.has(Side::Input, Event::EndEncountered); }, 5000));
    EXPECT_EQ(events_.read, "last words");  // what came before the end is read first
    EXPECT_EQ(stream_->status(), ByteStream::Status::AtEnd);
    // The end was reported on the input side, yet writing is refused as well, with -1 rather than
    // a count of 0.
    EXPECT_EQ(stream_->write("x"), -1);
}

TEST_F(ByteStreamToListener, TakesNoMoreThanItsCapacity)
{
    stream_->setWriteCapacity(10);
    stream_->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream_->status() == ByteStream::Status::Open; }, 5000));
    // Of 25 bytes offered 10 are taken; the other 15 stay with the caller, who has to wait for
    // space and offer them again.
    EXPECT_EQ(stream_->write(QByteArray(25, 'a')), 10);
    EXPECT_FALSE(stream_->hasSpaceAvailable());
    // Opening may already have recorded a HasSpaceAvailable, which would end the next wait before
    // the buffer has drained.
    events_.seen.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.has(Side::Output, Event::HasSpaceAvailable); }, 5000));
    EXPECT_TRUE(stream_->hasSpaceAvailable());
}

TEST(ByteStream, RefusedConnectionIsAnErrorOnce)
{
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    ByteStream stream("127.0.0.1", closed.port());
    Events events;
    stream.setHandler(events.handler());
    stream.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.status() == ByteStream::Status::Error; }, 5000));
    // The whole list is compared: no OpenCompleted, and no second error for the output side.
    EXPECT_EQ(events.seen, (QList<QPair<Side, Event>>{{Side::Input, Event::ErrorOccurred}}));
    EXPECT_FALSE(stream.errorText().isEmpty());
}

TEST_F(ByteStreamToListener, ClosedStreamReportsNothingMore)
{
    stream_->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream_->status() == ByteStream::Status::Open && server_.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server_.nextPendingConnection();
    events_.seen.clear();
    stream_->close();
    peer->write("ignored");
    // Seeing the peer unconnected shows that the close got through, and the event loop has run
    // meanwhile, so a late event had its chance to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(events_.seen.isEmpty());
    EXPECT_EQ(stream_->status(), ByteStream::Status::Closed);
}
