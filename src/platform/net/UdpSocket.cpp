/*
 * Wraps a QUdpSocket that open() creates and binds and close() gives up. Arriving datagrams come
 * through readyRead to readPending(), which empties the queue and calls the handler for each.
 * Opening again closes the former socket first, and a failed bind leaves none.
 */
#include "UdpSocket.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

UdpSocket::UdpSocket(QObject* parent) : QObject(parent) {}

UdpSocket::~UdpSocket() { close(); }

bool UdpSocket::open(quint16 port, quint32 address)
{
    close();
    socket_ = new QUdpSocket(this);
    const QHostAddress bindAddress = address ? QHostAddress(address) : QHostAddress(QHostAddress::AnyIPv4);
    // Never shared: with address reuse the kernel may hand out a port another
    // socket holds, and whichever bound last hears every datagram sent to it.
    if (!socket_->bind(bindAddress, port, QAbstractSocket::DontShareAddress)) {
        close();
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &UdpSocket::readPending);
    return true;
}

void UdpSocket::close()
{
    if (!socket_)
        return;
    // close() may be called by the handler, inside the socket's own readyRead signal, so the
    // socket is disconnected now but deleted only later from the event loop.
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

bool UdpSocket::isOpen() const { return socket_ && socket_->state() == QAbstractSocket::BoundState; }

quint16 UdpSocket::localPort() const { return socket_ ? socket_->localPort() : 0; }

qint64 UdpSocket::send(const QByteArray& bytes, quint32 address, quint16 port)
{
    if (!isOpen())
        return -1;
    return socket_->writeDatagram(bytes, QHostAddress(address), port);
}

void UdpSocket::readPending()
{
    QPointer<UdpSocket> self(this);
    // Looks at socket_ anew before each datagram, because the handler may have closed it.
    while (self && socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram(kMaxDatagram);
        if (!d.isValid())
            break;
        Datagram out;
        out.data = d.data();
        bool isIPv4 = false;
        const quint32 sender = d.senderAddress().toIPv4Address(&isIPv4);
        out.sender = isIPv4 ? sender : 0;
        out.senderPort = d.senderPort() < 0 ? 0 : quint16(d.senderPort());
        if (handler_)
            handler_(out);
    }
}

quint16 UdpSocket::portFromEnvironment(const char* name, quint16 fallback)
{
    bool ok = false;
    const uint port = qEnvironmentVariable(name).toUInt(&ok);
    // Text that is no number, 0 and values such as 70000 all give the fallback; the range check
    // comes before the cast, which would cut 70000 down to 4464.
    return ok && port >= 1 && port <= 65535 ? quint16(port) : fallback;
}
