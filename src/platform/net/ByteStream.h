// ByteStream: a socket pair (an input and an output side) to a host and port
// on the run loop, reporting the events a hand-built protocol needs: open,
// bytes available, space available, error, end.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;

class ByteStream final : public QObject {
    Q_OBJECT
public:
    enum class Side { Input, Output };
    enum class Event { OpenCompleted, HasBytesAvailable, HasSpaceAvailable, ErrorOccurred, EndEncountered };
    enum class Status { NotOpen, Opening, Open, AtEnd, Closed, Error };
    using Handler = std::function<void(ByteStream& stream, Side side, Event event)>;

    // What the output side takes before a write is cut short.
    static constexpr qint64 kDefaultWriteCapacity = 1 << 20;

    ByteStream(const QString& host, quint16 port, QObject* parent = nullptr);
    ~ByteStream() override;

    // The handler is called on the run loop; it may close the stream, but must
    // not delete it from inside a call (use deleteLater()).
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void open();
    // Closes both sides; no further events are reported.
    void close();

    Status status() const { return status_; }
    QString errorText() const { return errorText_; }
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    // The IPv4 address connected to; 0 before the open completed or for IPv6.
    quint32 peerIPv4() const;

    qint64 bytesAvailable() const;
    // Up to maxBytes of what has arrived; empty when nothing has.
    QByteArray read(qint64 maxBytes);

    bool hasSpaceAvailable() const;
    // The number of bytes the output side took (possibly fewer than given), -1 when closed.
    qint64 write(const QByteArray& bytes);
    void setWriteCapacity(qint64 bytes) { capacity_ = bytes > 0 ? bytes : kDefaultWriteCapacity; }

private:
    void report(Side side, Event event);
    void finish(Status status, Event event, const QString& error);

    QString host_;
    quint16 port_;
    QTcpSocket* socket_;  // owned as a child
    Handler handler_;
    Status status_ = Status::NotOpen;
    QString errorText_;
    qint64 capacity_ = kDefaultWriteCapacity;
};
