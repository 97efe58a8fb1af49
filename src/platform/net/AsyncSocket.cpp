/*
 * Turns the byte stream of a QTcpSocket into tagged reads and writes that complete in the order
 * they were queued. Socket signals drive two queues: serviceReads() answers the front read once
 * enough has arrived, and bytesWritten() matches confirmed bytes to the front write. Every way a
 * connection ends leads to lost(), which empties both queues and reports once per connection.
 */
#include "AsyncSocket.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

AsyncSocket::AsyncSocket(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    // Writes queued before the connection go out first, ahead of any that didConnect adds.
    connect(socket_, &QTcpSocket::connected, this, [this] {
        flushWrites();
        if (delegate_.didConnect)
            delegate_.didConnect(host_, port_);
        serviceReads();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &AsyncSocket::serviceReads);
    connect(socket_, &QTcpSocket::bytesWritten, this, &AsyncSocket::bytesWritten);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError code) {
        // The far end closing is an ordinary end, so it is reported without an error.
        if (code == QAbstractSocket::RemoteHostClosedError) {
            lost(std::nullopt);
            return;
        }
        lost(Error{QStringLiteral("QAbstractSocket"), int(code), socket_->errorString()});
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { lost(std::nullopt); });
}

AsyncSocket::~AsyncSocket()
{
    clearDelegate();
    socket_->disconnect(this);
    socket_->abort();
}

bool AsyncSocket::connectToHost(const QString& host, quint16 port, std::optional<Error>* error)
{
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        if (error)
            *error = Error{QStringLiteral("AsyncSocket"), 1, QStringLiteral("already connected or connecting")};
        return false;
    }
    host_ = host;
    port_ = port;
    // Cleared for each attempt, otherwise the loss of a second connection would go unreported.
    reportedLoss_ = false;
    socket_->connectToHost(host, port);
    return true;
}

void AsyncSocket::readDataToLength(qint64 length, long tag)
{
    reads_.push_back(Read{std::max<qint64>(0, length), tag});
    // Queued, so didRead is not called from inside this method, even when the bytes are already
    // there.
    QMetaObject::invokeMethod(this, &AsyncSocket::serviceReads, Qt::QueuedConnection);
}

void AsyncSocket::writeData(const QByteArray& data, long tag)
{
    writes_.push_back(Write{data, tag, 0, false});
    flushWrites();
}

void AsyncSocket::disconnect()
{
    reads_.clear();
    writes_.clear();
    // An unconnected socket emits no disconnected(), so the loss is reported directly.
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        lost(std::nullopt);
        return;
    }
    socket_->abort();  // reports through disconnected()
}

bool AsyncSocket::isConnected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

QString AsyncSocket::connectedHost() const
{
    const QHostAddress peer = socket_->peerAddress();
    bool ipv4 = false;
    const quint32 address = peer.toIPv4Address(&ipv4);
    return ipv4 ? QHostAddress(address).toString() : peer.toString();
}

void AsyncSocket::serviceReads()
{
    const QPointer<AsyncSocket> alive(this);
    while (alive && !reads_.empty() && socket_->state() == QAbstractSocket::ConnectedState) {
        const Read r = reads_.front();
        // Nothing is taken until the whole length is there: with 6 of 10 bytes arrived, the read
        // waits for the next readyRead.
        if (socket_->bytesAvailable() < r.length)
            return;
        reads_.pop_front();
        const QByteArray data = socket_->read(r.length);
        if (delegate_.didRead)
            delegate_.didRead(data, r.tag);
    }
}

void AsyncSocket::flushWrites()
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    for (Write& w : writes_) {
        if (w.handed)
            continue;
        // The socket keeps what it cannot send yet; completion is counted from what it reports written.
        w.handed = true;
        w.unconfirmed = socket_->write(w.data);
        // A failed write returns -1, which must not enter the count of outstanding bytes.
        if (w.unconfirmed < 0)
            w.unconfirmed = 0;
    }
}

void AsyncSocket::bytesWritten(qint64 n)
{
    const QPointer<AsyncSocket> alive(this);
    // One report may cover several writes: with 100 and 50 bytes outstanding, n = 120 completes
    // the first and leaves 30 for the second. The guard is tested each round because didWrite may
    // delete this object.
    while (alive && n > 0 && !writes_.empty() && writes_.front().handed) {
        Write& w = writes_.front();
        const qint64 used = std::min(n, w.unconfirmed);
        w.unconfirmed -= used;
        n -= used;
        if (w.unconfirmed > 0)
            return;
        const long tag = w.tag;
        writes_.pop_front();
        if (delegate_.didWrite)
            delegate_.didWrite(tag);
    }
}

void AsyncSocket::lost(const std::optional<Error>& error)
{
    if (reportedLoss_)
        return;
    // Set before the callbacks, so a second signal for the same loss is ignored.
    reportedLoss_ = true;
    reads_.clear();
    writes_.clear();
    const QPointer<AsyncSocket> alive(this);
    if (delegate_.willDisconnect)
        delegate_.willDisconnect(error);
    if (alive && delegate_.didDisconnect)
        delegate_.didDisconnect();
}
