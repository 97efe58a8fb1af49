// AsyncSocket: a TCP client on the run loop for a hand-built protocol:
// connect, read exactly N bytes, write a block, each with a tag; reports
// connected, read done, write done (once every byte is out), will
// disconnect (with the error, if any) and disconnected. Reads and writes
// queue up, also before the connection is made.
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class QTcpSocket;

class AsyncSocket final : public QObject {
    Q_OBJECT
public:
    struct Error {
        QString domain;
        int code = 0;
        QString description;
    };
    struct Delegate {
        std::function<void(const QString& host, quint16 port)> didConnect;
        std::function<void(const QByteArray& data, long tag)> didRead;
        std::function<void(long tag)> didWrite;
        std::function<void(const std::optional<Error>& error)> willDisconnect;
        std::function<void()> didDisconnect;
    };

    explicit AsyncSocket(QObject* parent = nullptr);
    ~AsyncSocket() override;

    void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    // No callback follows, not even for a disconnection.
    void clearDelegate() { delegate_ = Delegate(); }

    // False (and the error) when a connection is already being made.
    bool connectToHost(const QString& host, quint16 port, std::optional<Error>* error = nullptr);
    void readDataToLength(qint64 length, long tag);
    void writeData(const QByteArray& data, long tag);
    // Drops the connection now; the delegate hears it unless cleared.
    void disconnect();
    bool isConnected() const;
    // The dotted address of the far end; empty before the connection.
    QString connectedHost() const;

private:
    void serviceReads();
    void flushWrites();
    void bytesWritten(qint64 n);
    void lost(const std::optional<Error>& error);

    QTcpSocket* socket_;  // child
    Delegate delegate_;
    struct Read {
        qint64 length;
        long tag;
    };
    struct Write {
        QByteArray data;
        long tag;
        qint64 unconfirmed;  // bytes handed to the socket and not yet written
        bool handed;
    };
    std::deque<Read> reads_;
    std::deque<Write> writes_;
    QString host_;
    quint16 port_ = 0;
    bool reportedLoss_ = false;
};
