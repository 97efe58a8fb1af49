// SocketReadStream: a TCP connection to a host and port for a worker
// thread: the request goes out whole on the write side, the reply is read
// on the read side, whatever has come at once (small reads are served from
// it). Connecting and every wait can be cancelled.
#pragma once

#include "ReadStream.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>

struct addrinfo;

class SocketReadStream final : public ReadStream {
public:
    SocketReadStream(const QString& host, uint16_t port);
    ~SocketReadStream() override;

    // Looks the host up and starts connecting; false when the host has no address, no socket
    // can be made, or it is cancelled meanwhile (a lookup that is slow to answer is left behind).
    bool open() override;
    // Waits until connected, then writes every byte; false when that fails or is cancelled.
    bool writeAll(const QByteArray& bytes);
    void close() override;
    bool hasBytesAvailable() override;
    int64_t read(char* buffer, int64_t maxBytes) override;
    void cancel() override;
    bool isCancelled() const override { return cancelled_.load(); }
    QString errorText() const override { return error_; }
    // Bytes already taken from the socket need no waiting.
    int eventDescriptor() const override { return aheadAt_ < aheadEnd_ ? -1 : fd_; }
    Event pendingEvent() override;

    // The name service, as getaddrinfo(); tests put a slow one in (none: the system's again).
    // It runs on a thread of its own.
    using Resolver = std::function<int(const char* host, const char* port, const addrinfo* hints, addrinfo** found)>;
    static void setResolver(Resolver resolver);

    static constexpr int kConnectTimeoutMs = 10000;
    // The most one read from the socket takes; reads asking for less are served from it.
    static constexpr int64_t kReadAhead = 256 << 10;

private:
    // The host's addresses (for freeaddrinfo()), or none with the error set.
    addrinfo* lookUp();
    // Waits for the events on the socket; false when cancelled, timed out or failed.
    bool waitFor(short events, int timeoutMs);
    // Up to the bytes asked into the buffer, waiting for at least one; as read().
    int64_t receive(char* buffer, int64_t maxBytes);

    const QString host_;
    const uint16_t port_;
    int fd_ = -1;
    int cancelFd_ = -1;
    std::atomic<bool> cancelled_{false};
    bool connected_ = false;
    QString error_;
    std::unique_ptr<char[]> ahead_;  // taken from the socket, not yet read
    int64_t aheadAt_ = 0;
    int64_t aheadEnd_ = 0;
};
