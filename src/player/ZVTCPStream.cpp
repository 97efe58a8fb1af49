/*
 * Keeps at most one connection and drives it from the events of its stream. connectStream replaces
 * the stream and arms a timer that leads to doReconnect; a lost connection returns to the same
 * timer through connectionLost. Nothing here sets Connected or clears the cancel flag, so a
 * subclass must do both in its hooks with setState and setCancelled, or the timer keeps
 * reconnecting or never does.
 */
#include "ZVTCPStream.h"

#include "Log.h"
#include "Scheduler.h"

namespace {
const QString kWatchdog = QStringLiteral("reconnect");
}

ZVTCPStream::ZVTCPStream(QObject* parent) : QObject(parent) { dataWaiting_.reserve(4096); }

ZVTCPStream::~ZVTCPStream()
{
    // The pending retry captures this and must not outlive it.
    Scheduler::instance().cancelAll(this);
    closeStreams();
}

void ZVTCPStream::closeStreams()
{
    if (!stream_)
        return;
    stream_->close();
    // This can run inside the stream's own event handler, so deletion waits for the event loop.
    // Clearing the pointer at once makes later events from the stream count as unknown.
    stream_->deleteLater();
    stream_ = nullptr;
}

bool ZVTCPStream::connectStream()
{
    closeStreams();
    const QString host = getHost();
    if (!isReachable() || host.isEmpty() || getPort() == 0) {
        reconnectStream();
        return false;
    }
    auto* s = new ByteStream(host, getPort(), this);
    // Set before open(), so that an event raised while opening already passes the identity test in
    // handleEvent.
    stream_ = s;
    s->setHandler([this](ByteStream& from, ByteStream::Side side, ByteStream::Event event) { handleEvent(from, side, event); });
    setState(Connecting);
    streamWillOpen();
    s->open();
    // Also serves as the connect timeout: an attempt still in Connecting after 5 s is replaced.
    armWatchdog();
    return true;
}

void ZVTCPStream::reconnectStream()
{
    if (!cancel_)
        armWatchdog();
}

// One watchdog at a time: a later arming replaces the earlier one.
void ZVTCPStream::armWatchdog()
{
    Scheduler::instance().cancel(this, kWatchdog);
    Scheduler::instance().after(this, kWatchdog, kRetryInterval, [this] { doReconnect(); });
}

void ZVTCPStream::doReconnect()
{
    // A timer that fires once the state is Connected does nothing, so success need not cancel it.
    if ((sState_ != NotConnected && sState_ != Connecting) || cancel_)
        return;
    connectStream();
}

void ZVTCPStream::disconnectStream(bool cancelDelayedCalls)
{
    closeStreams();
    cancel_ = true;
    setState(Cancelled);
    if (cancelDelayedCalls)
        Scheduler::instance().cancelAll(this);
}

void ZVTCPStream::handleEvent(ByteStream& s, ByteStream::Side side, ByteStream::Event event)
{
    if (&s != stream_) {
        Log::line(QStringLiteral("Unknown Stream %1:%2").arg(s.host()).arg(s.port()));
        s.close();
        return;
    }
    switch (event) {
    case ByteStream::Event::OpenCompleted:
        streamOpenCompleted(side);
        return;
    case ByteStream::Event::HasBytesAvailable:
        if (side == ByteStream::Side::Input)
            readData();
        return;
    case ByteStream::Event::HasSpaceAvailable:
        if (side == ByteStream::Side::Output)
            writeData();
        return;
    case ByteStream::Event::ErrorOccurred:
        Log::line(QStringLiteral("stream error: %1").arg(s.errorText()));
        streamErrorOccurred(side, s.errorText());
        connectionLost(&s);
        return;
    case ByteStream::Event::EndEncountered:
        endEncounteredForStream(side);
        return;
    }
}

void ZVTCPStream::streamOpenCompleted(ByteStream::Side) {}

void ZVTCPStream::streamErrorOccurred(ByteStream::Side, const QString&) {}

bool ZVTCPStream::writeData(const std::optional<QByteArray>& bytes)
{
    // Bytes are queued even without a stream; the result is then false, but they remain for a
    // later write.
    if (bytes)
        dataWaiting_ += *bytes;
    if (dataWaiting_.isEmpty() || !stream_)
        return false;
    qint64 written = 0;
    // A connection may take less than given: what it leaves stays queued.
    while (!dataWaiting_.isEmpty()) {
        const qint64 n = stream_->write(dataWaiting_);
        if (n <= 0)
            break;
        dataWaiting_.remove(0, n);
        written += n;
    }
    return written > 0;
}

bool ZVTCPStream::readData()
{
    if (!stream_ || stream_->bytesAvailable() <= 0)
        return false;
    for (;;) {
        const QByteArray bytes = stream_->read(kReadSize);
        if (bytes.isEmpty() && data_.isEmpty())
            Log::line(QStringLiteral("NSStreamHasBytesAvailable: no buffer!"));
        data_ += bytes;
        // A short read means the input is drained. 5000 bytes arrive as 4096 and 904, and
        // processData runs once over all of them.
        if (bytes.size() < kReadSize) {
            processData();
            return true;
        }
    }
}

bool ZVTCPStream::endEncounteredForStream(ByteStream::Side side)
{
    if (side != ByteStream::Side::Input)
        return false;
    // Remembered because processData may open another stream, which connectionLost must then leave
    // alone.
    const ByteStream* ended = stream_;
    processData();
    connectionLost(ended);
    return true;
}

// Left in the connected state, the watchdog would never try again.
void ZVTCPStream::connectionLost(const ByteStream* lost)
{
    if (!lost || lost != stream_)
        return;
    closeStreams();
    // Cancelled is kept, so a late loss does not undo the owner's disconnect.
    if (sState_ == Connected || sState_ == Connecting)
        setState(NotConnected);
    reconnectStream();
}
