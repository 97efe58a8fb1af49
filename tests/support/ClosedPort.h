// ClosedPort: a loopback port that refuses connections and that no other process takes
// meanwhile: bound, never listening, until released for a server of the test's own.
#pragma once

#include <QHostAddress>
#include <QTcpSocket>

class ClosedPort {
public:
    ClosedPort() { socket_.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket_.localPort(); }
    // Just before the test's own server listens there.
    void release() { socket_.close(); }

private:
    QTcpSocket socket_;
};
