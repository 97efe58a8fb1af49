/*
 * Opens a TCP connection, sends a request and reads the reply on one worker thread, with its waits
 * breakable from another thread. open() resolves the host and starts a non-blocking connect, the
 * first writeAll() waits for that connect to settle before sending, and read() hands out bytes
 * from a block that receive() fills. Waits poll their own descriptor together with cancelFd_,
 * which cancel() makes readable. The order is open(), writeAll(), read(), close(); apart from the
 * atomic cancel flag, the stream's state has no lock and belongs to the worker.
 */
#include "SocketReadStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::mutex resolverMutex;
// The caller holds resolverMutex while it uses the returned reference.
SocketReadStream::Resolver& resolverSlot()
{
    static SocketReadStream::Resolver resolver;
    return resolver;
}

// One lookup, shared by the stream that waits for it and the thread that asks.
struct Lookup {
    // Runs when the last holder of the shared pointer lets go. found is still set here only when
    // no stream took the addresses, as after a cancelled lookup.
    ~Lookup()
    {
        if (found)
            ::freeaddrinfo(found);
        if (doneFd >= 0)
            ::close(doneFd);
    }
    int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    bool done = false;
    int rc = EAI_FAIL;
    addrinfo* found = nullptr;
};
}

void SocketReadStream::setResolver(Resolver resolver)
{
    std::lock_guard l(resolverMutex);
    resolverSlot() = std::move(resolver);
}

SocketReadStream::SocketReadStream(const QString& host, uint16_t port)
    : host_(host), port_(port), cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SocketReadStream::~SocketReadStream()
{
    close();
    if (cancelFd_ >= 0)
        ::close(cancelFd_);
}

addrinfo* SocketReadStream::lookUp()
{
    const QByteArray host = host_.toUtf8();
    const QByteArray port = QByteArray::number(port_);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* numeric = nullptr;
    // An address text needs no name service.
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &numeric) == 0 && numeric)
        return numeric;
    // Copied under the lock and called without it, so a slow lookup does not hold up setResolver()
    // or another stream.
    Resolver resolver;
    {
        std::lock_guard l(resolverMutex);
        resolver = resolverSlot();
    }
    if (!resolver)
        resolver = [](const char* host, const char* port, const addrinfo* hints, addrinfo** found) {
            return ::getaddrinfo(host, port, hints, found);
        };
    auto lookup = std::make_shared<Lookup>();
    if (lookup->doneFd < 0) {
        error_ = QStringLiteral("no address for %1: %2").arg(host_, QString::fromUtf8(std::strerror(errno)));
        return nullptr;
    }
    // On a thread of its own, so that a stop need not wait for the name service: a lookup
    // left behind ends by itself and its answer goes with the last of its owners.
    hints.ai_flags = AI_NUMERICSERV;
    // Everything is captured by value and nothing through this, because the detached thread may
    // outlive both this call and the stream.
    std::thread([lookup, resolver, host, port, hints] {
        addrinfo* found = nullptr;
        const int rc = resolver(host.constData(), port.constData(), &hints, &found);
        // The result is stored under the mutex before doneFd is written, so the waiting side finds
        // it complete once poll() wakes. The captured pointer keeps doneFd open until the write is
        // over.
        std::lock_guard l(lookup->mutex);
        lookup->rc = rc;
        lookup->found = found;
        lookup->done = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(lookup->doneFd, &one, sizeof one);
    }).detach();
    for (;;) {
        pollfd fds[2] = {{lookup->doneFd, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // Cancelling wins even if the answer came at the same moment; the addresses are then freed
        // by ~Lookup().
        if (cancelled_ || fds[1].revents || n < 0) {
            error_ = QStringLiteral("cancelled");
            return nullptr;
        }
        std::lock_guard l(lookup->mutex);
        if (!lookup->done)
            continue;
        if (lookup->rc != 0 || !lookup->found) {
            error_ = QStringLiteral("no address for %1: %2").arg(host_, QString::fromUtf8(gai_strerror(lookup->rc)));
            return nullptr;
        }
        // Taking the pointer out leaves null behind, so ~Lookup() does not free the list that
        // open() still walks and frees itself.
        return std::exchange(lookup->found, nullptr);
    }
}

bool SocketReadStream::open()
{
    // cancelled_ is never reset, so a cancelled stream cannot be opened again.
    if (fd_ >= 0 || cancelled_)
        return false;
    addrinfo* found = lookUp();
    if (!found)
        return false;
    // Takes the first address whose connect succeeds or gets under way. EINPROGRESS counts as
    // under way; a refusal that arrives later is reported by writeAll().
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            fd_ = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
        error_ = QStringLiteral("cannot connect to %1:%2: %3").arg(host_).arg(port_).arg(QString::fromUtf8(std::strerror(errno)));
        return false;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool SocketReadStream::waitFor(short events, int timeoutMs)
{
    for (;;) {
        // Checked on each pass, so a cancel that came before the poll is noticed without waiting.
        if (cancelled_ || fd_ < 0)
            return false;
        pollfd fds[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // Only a timeout sets the error text here. A timeout of -1, as receive() passes, waits
        // without limit.
        if (n <= 0) {
            if (n == 0)
                error_ = QStringLiteral("timed out");
            return false;
        }
        if (fds[1].revents || cancelled_)
            return false;
        // Also reached when poll reports POLLERR or POLLHUP; the caller's next socket call finds
        // out what happened.
        return true;
    }
}

bool SocketReadStream::writeAll(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    if (!connected_) {
        if (!waitFor(POLLOUT, kConnectTimeoutMs)) {
            if (error_.isEmpty())
                error_ = QStringLiteral("not connected");
            return false;
        }
        // Writable means only that the connect has settled, either way; SO_ERROR tells success (0)
        // from failure.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            error_ = QStringLiteral("cannot connect to %1:%2: %3").arg(host_).arg(port_).arg(QString::fromUtf8(std::strerror(soError)));
            return false;
        }
        connected_ = true;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send() may take only part: if 65536 of 100000 bytes go out, done is 65536 and the next
        // pass offers the other 34464. MSG_NOSIGNAL turns a connection closed by the peer into an
        // error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, kConnectTimeoutMs))
                return false;
            continue;
        }
        error_ = QString::fromUtf8(std::strerror(errno));
        return false;
    }
    return true;
}

void SocketReadStream::close()
{
    // May be called repeatedly, and the destructor does so again. cancelFd_ stays open until
    // destruction, so that cancel() still has its descriptor after a close.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    aheadAt_ = aheadEnd_ = 0;
    setDone();
}

bool SocketReadStream::hasBytesAvailable()
{
    if (fd_ < 0 || cancelled_)
        return false;
    if (aheadAt_ < aheadEnd_)
        return true;
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0;
}

int64_t SocketReadStream::read(char* buffer, int64_t maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (fd_ < 0 || cancelled_)
        return -1;
    // The socket is touched only when the block is used up, which keeps the bytes in order. Large
    // reads then go straight to the caller's buffer and save a copy.
    if (aheadAt_ == aheadEnd_) {
        if (maxBytes >= kReadAhead)
            return receive(buffer, maxBytes);
        if (!ahead_)
            ahead_ = std::make_unique_for_overwrite<char[]>(size_t(kReadAhead));  // only what was received is read
        const int64_t n = receive(ahead_.get(), kReadAhead);
        if (n <= 0)
            return n;
        aheadAt_ = 0;
        aheadEnd_ = n;
    }
    // Hands out what is there and does not wait to fill the buffer: with 10000 bytes in the block,
    // reads of 4096 return 4096, 4096 and 1808.
    const int64_t n = std::min(maxBytes, aheadEnd_ - aheadAt_);
    std::memcpy(buffer, ahead_.get() + aheadAt_, size_t(n));
    aheadAt_ += n;
    return n;
}

int64_t SocketReadStream::receive(char* buffer, int64_t maxBytes)
{
    for (;;) {
        if (fd_ < 0 || cancelled_)
            return -1;
        // Tries the socket before waiting, so beforeWaiting() runs only when no data is there. A
        // result of 0 is the peer's end of stream.
        const ssize_t n = ::recv(fd_, buffer, size_t(maxBytes), 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error_ = QString::fromUtf8(std::strerror(errno));
            return -1;
        }
        beforeWaiting();
        if (!waitFor(POLLIN, -1))
            return -1;
    }
}

void SocketReadStream::cancel()
{
    // The flag is set before the write, so a thread woken by the descriptor already sees it.
    // Nothing reads cancelFd_, so it stays readable and ends later polls at once too.
    cancelled_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(cancelFd_, &one, sizeof one);
}

ReadStream::Event SocketReadStream::pendingEvent()
{
    if (fd_ < 0 || cancelled_)
        return Event::ErrorOccurred;
    if (aheadAt_ < aheadEnd_)
        return Event::HasBytesAvailable;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) == 0 && n > 0)
        return Event::HasBytesAvailable;
    // FIONREAD gives 0 both for an empty socket and for one at its end. Peeking at one byte tells
    // them apart and leaves the byte for read().
    char byte;
    const ssize_t r = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0)
        return Event::HasBytesAvailable;
    if (r == 0)
        return Event::EndEncountered;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return Event::HasBytesAvailable;  // nothing after all; a reader's pass finds that out
    error_ = QString::fromUtf8(std::strerror(errno));
    return Event::ErrorOccurred;
}
