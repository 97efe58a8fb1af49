// UdpSocket: a plain IPv4 UDP socket on the run loop with broadcast allowed.
// Unbound sockets take any free port, so replies come back to the port the
// datagrams leave from; no other socket can share a port one of ours holds. Every arriving datagram goes to the handler with its
// sender; nothing larger than one datagram is ever read.
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QUdpSocket;

class UdpSocket final : public QObject {
    Q_OBJECT
public:
    struct Datagram {
        QByteArray data;
        quint32 sender = 0;  // IPv4 in host order; 0 when the sender is not IPv4
        quint16 senderPort = 0;
    };
    using Handler = std::function<void(const Datagram& datagram)>;

    static constexpr qsizetype kMaxDatagram = 65535;

    explicit UdpSocket(QObject* parent = nullptr);
    ~UdpSocket() override;

    // Binds to the address (0: any) and port (0: any free one) for this socket
    // alone; false on failure, a port already taken included.
    bool open(quint16 port = 0, quint32 address = 0);
    void close();
    bool isOpen() const;
    quint16 localPort() const;

    // The handler may close the socket; it must not delete it from inside a call.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // The number of bytes sent, -1 when the socket is closed or the send failed.
    qint64 send(const QByteArray& bytes, quint32 address, quint16 port);

    // A port named by an environment variable (1 to 65535), else the fallback.
    static quint16 portFromEnvironment(const char* name, quint16 fallback);

private:
    void readPending();

    QUdpSocket* socket_ = nullptr;  // owned as a child
    Handler handler_;
};
