/*
 * Wraps one QTcpSocket as a stream with a status and a single handler. Socket signals update the
 * status and go out through report(), while errors and endings pass through finish(), which lets
 * only the first one count. The handler may close the stream during any event, so the status is
 * looked at again between consecutive reports.
 */
#include "ByteStream.h"

#include <QTcpSocket>

ByteStream::ByteStream(const QString& host, quint16 port, QObject* parent)
    : QObject(parent), host_(host), port_(port), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        status_ = Status::Open;
        report(Side::Input, Event::OpenCompleted);
        if (status_ != Status::Open)
            return;
        report(Side::Output, Event::OpenCompleted);
        if (status_ == Status::Open)
            report(Side::Output, Event::HasSpaceAvailable);
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        if (status_ == Status::Open || status_ == Status::AtEnd)
            report(Side::Input, Event::HasBytesAvailable);
    });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (status_ == Status::Open && hasSpaceAvailable())
            report(Side::Output, Event::HasSpaceAvailable);
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            finish(Status::AtEnd, Event::EndEncountered, QString());
        else
            finish(Status::Error, Event::ErrorOccurred, socket_->errorString());
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { finish(Status::AtEnd, Event::EndEncountered, QString()); });
}

ByteStream::~ByteStream()
{
    handler_ = nullptr;
    socket_->disconnect(this);
    socket_->abort();
}

void ByteStream::open()
{
    // A stream is used once: after an end, an error or close(), a new object is needed to connect
    // again.
    if (status_ != Status::NotOpen)
        return;
    status_ = Status::Opening;
    socket_->connectToHost(host_, port_);
}

void ByteStream::close()
{
    // Dropped first, so nothing that follows can reach the handler.
    handler_ = nullptr;
    if (status_ == Status::Closed)
        return;
    status_ = Status::Closed;
    socket_->disconnect(this);
    socket_->abort();
}

quint32 ByteStream::peerIPv4() const
{
    bool ok = false;
    const quint32 address = socket_->peerAddress().toIPv4Address(&ok);
    return ok ? address : 0;
}

qint64 ByteStream::bytesAvailable() const { return socket_->bytesAvailable(); }

QByteArray ByteStream::read(qint64 maxBytes) { return maxBytes > 0 ? socket_->read(maxBytes) : QByteArray(); }

// Counts bytes the socket still holds unsent against the capacity.
bool ByteStream::hasSpaceAvailable() const { return status_ == Status::Open && socket_->bytesToWrite() < capacity_; }

qint64 ByteStream::write(const QByteArray& bytes)
{
    if (status_ != Status::Open)
        return -1;
    const qint64 room = capacity_ - socket_->bytesToWrite();
    if (room <= 0 || bytes.isEmpty())
        return 0;
    // With a capacity of 1048576 and 1048000 bytes waiting, the room is 576, so a block of 1000 is
    // cut to 576 and the caller must offer the rest again.
    const qint64 n = std::min<qint64>(room, bytes.size());
    return socket_->write(bytes.constData(), n);
}

void ByteStream::report(Side side, Event event)
{
    if (!handler_)
        return;
    const Handler handler = handler_;  // the call may replace or drop it
    handler(*this, side, event);
}

void ByteStream::finish(Status status, Event event, const QString& error)
{
    // A remote close raises both errorOccurred and disconnected; the second finds a final status
    // and stops here.
    if (status_ == Status::Closed || status_ == Status::AtEnd || status_ == Status::Error)
        return;
    // What arrived before the end is still reported first.
    if (socket_->bytesAvailable() > 0 && status_ == Status::Open)
        report(Side::Input, Event::HasBytesAvailable);
    // The handler may have closed the stream during the report above, and Closed must not be
    // overwritten.
    if (status_ == Status::Closed)
        return;
    status_ = status;
    errorText_ = error;
    // Endings are reported on the input side only.
    report(Side::Input, event);
}
