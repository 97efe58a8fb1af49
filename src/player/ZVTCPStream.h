// ZVTCPStream: a reconnecting TCP client over the platform's socket pair,
// with a write queue. While a connection is not up, a watchdog tries again
// every 5 s until the owner disconnects. Subclasses give the address and read
// the bytes.
#pragma once

#include "ByteStream.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ZVTCPStream : public QObject {
    Q_OBJECT
public:
    enum State : int { NotConnected = 1, Connecting = 2, Connected = 3, Cancelled = 7 };
    static constexpr double kRetryInterval = 5.0;
    static constexpr qint64 kReadSize = 4096;

    explicit ZVTCPStream(QObject* parent = nullptr);
    ~ZVTCPStream() override;

    int sState() const { return sState_; }

    // Opens a new connection (closing the old one) when the host is reachable; else retries later.
    bool connectStream();
    // A retry later, unless the owner disconnected.
    void reconnectStream();
    // Closes the connection for good (until the next connect), with every pending retry.
    void disconnectStream() { disconnectStream(true); }

    // Queues the bytes (none: only flushes the queue) and writes what the connection takes;
    // answers whether anything was written.
    bool writeData(const std::optional<QByteArray>& bytes = std::nullopt);
    const QByteArray& dataWaiting() const { return dataWaiting_; }
    void setDataWaiting(const QByteArray& bytes) { dataWaiting_ = bytes; }

    virtual bool readData();
    virtual bool processData() { return true; }
    bool endEncounteredForStream(ByteStream::Side side);

protected:
    void disconnectStream(bool cancelDelayedCalls);
    void doReconnect();
    void closeStreams();
    void setState(int state) { sState_ = state; }
    bool isCancelled() const { return cancel_; }
    void setCancelled(bool cancel) { cancel_ = cancel; }
    ByteStream* stream() const { return stream_.data(); }
    QByteArray& readBuffer() { return data_; }

    // A new connection is about to open.
    virtual void streamWillOpen() {}
    virtual void streamOpenCompleted(ByteStream::Side side);
    virtual void streamErrorOccurred(ByteStream::Side side, const QString& error);
    virtual bool isReachable() const { return true; }
    virtual QString getHost() const { return QString(); }
    virtual quint16 getPort() const { return 0; }

private:
    void handleEvent(ByteStream& s, ByteStream::Side side, ByteStream::Event event);
    void armWatchdog();
    // The connection (this one, unless a handler has opened another) is gone.
    void connectionLost(const ByteStream* lost);

    QPointer<ByteStream> stream_;
    int sState_ = NotConnected;
    QByteArray dataWaiting_;
    QByteArray data_;
    bool cancel_ = false;
};
