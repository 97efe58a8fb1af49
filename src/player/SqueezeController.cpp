/*
 * Carries the player's side of the SlimProto conversation: the socket delivers a two-byte length
 * and then a frame of that size, handleFrame() sorts it, and processSTRM() turns stream commands
 * into calls on the streamer. The streamer answers through notifications, which become status
 * events for the server, as does a one-second timer. socket_ and streamer_ are cut off from their
 * callbacks before they are let go, so that a late callback does not reach a client that has moved
 * on. initSingleton() must come before anything that connects, because it makes the socket that
 * connectToServer() uses untested.
 */
#include "SqueezeController.h"

#include "AsyncSocket.h"
#include "AudioStreamer.h"
#include "DeviceInfo.h"
#include "Log.h"
#include "NetworkUtilities.h"
#include "PacketUtilities.h"
#include "Scheduler.h"

#include <QCoreApplication>

#include <cmath>

using namespace SlimProtoPackets;

const QString SqueezeController::PLAYERCONNECTED = QStringLiteral("PLAYERCONNECTED");
const QString SqueezeController::PLAYERDISCONNECTED = QStringLiteral("PLAYERDISCONNECTED");
const QString SqueezeController::VOLUME_UPDATE = QStringLiteral("VOLUME_UPDATE");

namespace {
// The socket hands the tag back in didWrite once the bytes are written; of the three, the bye's
// tag alone is acted on there.
constexpr long kTagBye = 0;
constexpr long kTagHelo = 1;
constexpr long kTagStat = 2;
const QString kProgressTimer = QStringLiteral("updateProgress");
}

// The lock covers the test and the creation together, so two first calls from different threads
// cannot make two clients.
SqueezeController& SqueezeController::sharedSqueezeController()
{
    static std::mutex classLock;
    std::lock_guard l(classLock);
    static SqueezeController* shared = nullptr;
    if (!shared) {
        shared = new SqueezeController();  // lives for the process
        shared->disconnect();
    }
    return *shared;
}

SqueezeController::SqueezeController(QObject* parent) : QObject(parent) {}

// The notification handlers and the socket's delegate capture this, so both are cut off here,
// before the members they use are destroyed. The socket itself is freed by its unique_ptr after
// this body.
SqueezeController::~SqueezeController()
{
    observeStartNotifications(false);
    if (socket_)
        socket_->clearDelegate();
    destroyStreamer();
}

// Scheduler seconds as whole nanoseconds: 1.5 becomes 1500000000. connectionDate_, the jiffies and
// the resume moment of "u" must all come from this one clock, or their differences mean nothing.
uint64_t SqueezeController::nowNanos() const { return uint64_t(std::llround(Scheduler::instance().now() * 1e9)); }

bool SqueezeController::isPlaying() const { return streamer_ && streamer_->isPlaying(); }

void SqueezeController::observeStartNotifications(bool on)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removed first even when switching on: initSingleton() may run again on the same client, and
    // a second registration would handle each notification twice.
    center.removeObserver(this, VOLUME_UPDATE);
    center.removeObserver(this, AudioStreamer::BufferedNotification);
    if (!on)
        return;
    center.addObserver(this, VOLUME_UPDATE, nullptr, [this](const Notification& n) {
        const Value v = n.userInfo.value(QStringLiteral("volume"));
        // A volume that is missing or not a number is ignored; a fraction is cut, so 49.9 sets 49.
        if (streamer_ && (v.isInt() || v.isDouble()))
            streamer_->setVolume(int(v.toDouble()));
    });
    // Only this client's own streamer starts its output.
    center.addObserver(this, AudioStreamer::BufferedNotification, nullptr, [this](const Notification& n) {
        // Compared on delivery, not fixed at registration, because a failed stream has streamer_
        // replaced while this observer stays.
        if (streamer_ && n.object == streamer_)
            bufferedUpdate();
    });
}

void SqueezeController::initSingleton(const QString& serverAddress, bool isLossless)
{
    observeStartNotifications(true);
    playoutMode_ = false;
    respondedToServer_ = false;
    connected_ = false;
    isLossless_ = isLossless;
    // The zero point of the jiffies in later status packets, and of the resume time in a "u"
    // command. A restart moves it.
    connectionDate_ = nowNanos();
    // The earlier connection goes first, so that no two talk to the server at once.
    if (socket_) {
        // With its delegate still set, the old socket's closing would run disconnected(), which
        // drops the streamer and posts PLAYERDISCONNECTED in the middle of a restart.
        socket_->clearDelegate();
        socket_->disconnect();
        socket_.release()->deleteLater();
    }
    socket_ = std::make_unique<AsyncSocket>();
    AsyncSocket::Delegate d;
    d.didConnect = [this](const QString&, quint16) {
        connected_ = true;
        // An earlier connection may have ended between a length and its frame. Left true, the flag
        // would make the first length of this connection be handled as a frame.
        onData_ = false;
        socket_->readDataToLength(2, 0);
    };
    d.didRead = [this](const QByteArray& data, long) {
        // Reads alternate: with onData_ false the bytes are a length, and a length of 28 asks for
        // 28 bytes next; with it true they are the frame itself. One read is asked for at a time,
        // so the two kinds cannot mix.
        if (!onData_) {
            onData_ = true;
            socket_->readDataToLength(PacketUtilities::unpackN2(data, 0), 0);
            return;
        }
        handleFrame(data);
        onData_ = false;
        // Handling the frame may have led to the socket being dropped, hence the test before
        // asking for the next length.
        if (socket_)
            socket_->readDataToLength(2, 0);
    };
    d.didWrite = [this](long tag) {
        if (tag == kTagBye)
            connected_ = false;
    };
    d.willDisconnect = [](const std::optional<AsyncSocket::Error>& error) {
        if (error)
            Log::line(QStringLiteral("Squeezeplay socket will disconnect. Error domain %1, code %2 (%3).")
                          .arg(error->domain)
                          .arg(error->code)
                          .arg(error->description));
        else
            Log::line(QStringLiteral("SqueezePlay socket will disconnect. No error."));
    };
    d.didDisconnect = [this] { disconnected(); };
    socket_->setDelegate(std::move(d));
    serverName_ = serverAddress;
    // Keeps a streamer that already exists, so a restart does not by itself end what it is doing.
    createStreamer();
    generateHello();
}

void SqueezeController::connectToServer()
{
    Log::line(QStringLiteral("connecting to server :%1").arg(serverName_));
    socket_->connectToHost(serverName_, serverPort_);
}

void SqueezeController::generateHello()
{
    // connected_ turns true in didConnect, so on a fresh start the hello is handed to the socket
    // when the connection need not be up yet.
    if (!connected_)
        connectToServer();
    sendMessage(helo(NetworkUtilities::getMacAddressForAdaptor(), NetworkUtilities::getUUIDforDevice(), isLossless_,
                     DeviceInfo::idiom() == DeviceInfo::Idiom::Tablet),
                kTagHelo);
}

void SqueezeController::generateBye()
{
    if (connected_)
        sendMessage(bye(), kTagBye);
}

void SqueezeController::sendMessage(const QByteArray& bytes, long tag)
{
    // Without a socket the bytes are dropped silently, which is what happens to status events
    // raised while disconnected() takes the streamer down.
    if (socket_)
        socket_->writeData(bytes, tag);
}

void SqueezeController::generateStatus(const QByteArray& event, bool withTimestamp)
{
    // This mutex is not recursive: nothing called while it is held may ask for another status, or
    // the thread would wait for itself.
    std::lock_guard l(statusLock_);
    Status s;
    s.event = event;
    if (streamer_) {
        s.bufferSize = streamer_->audioBufferSize();
        s.bufferFullness = streamer_->audioBufferFillSize();
        s.bytesReceived = streamer_->bytesReceived();
        s.progress = float(streamer_->progress());
    }
    const uint64_t now = nowNanos();
    // Milliseconds since connectionDate_: 2500000000 ns give 2500. A clock behind the start gives
    // 0 instead of a huge unsigned difference, and the 32-bit value wraps after about 49.7 days.
    outjifs_ = uint32_t((now > connectionDate_ ? now - connectionDate_ : 0) / 1000000);
    s.jiffies = uint32_t(outjifs_);
    // For "t" the replay gain field holds the server's own timestamp, which goes back unchanged so
    // that the server can match the answer to its question.
    s.serverTimestamp = withTimestamp ? replayGain_ : 0;
    sendMessage(stat(s), kTagStat);
}

void SqueezeController::handleFrame(const QByteArray& frame)
{
    const std::optional<QByteArray> op = opcode(frame);
    if (!op) {
        Log::line(QStringLiteral("A server frame of %1 bytes, too short for its opcode: ignored").arg(frame.size()));
        return;
    }
    if (*op == "strm") {
        QString why;
        const std::optional<Strm> strm = parseStrm(frame, &why);
        if (!strm) {
            Log::line(QStringLiteral("A malformed strm frame (%1): ignored").arg(why));
            return;
        }
        processSTRM(*strm);
    }
    // Sent after the events that processSTRM() raised itself, with the frame's opcode as the
    // event. Frames of other opcodes get just this answer; a malformed strm gets none.
    generateStatus(*op);
}

void SqueezeController::postLater(const QString& name)
{
    // Queued, so observers run from the event loop and not inside a socket callback; they may
    // restart or disconnect this client there. The name is copied, so the post does not depend on
    // the client still existing.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [name] { NotificationCenter::defaultCenter().post(name); },
                              Qt::QueuedConnection);
}

void SqueezeController::processSTRM(const Strm& s)
{
    if (!respondedToServer_) {
        postLater(PLAYERCONNECTED);
        respondedToServer_ = true;
    }
    serverCommand_ = s.command;
    // The fields are stored before the second switch acts, because "u" reads replayGain_ as its
    // resume time and the status for "t" sends it back. An "s" leaves replayGain_ as it was.
    switch (s.command) {
    case 'a':
    case 'p':
    case 't':
    case 'u':
        replayGain_ = s.replayGain;
        break;
    case 's':
        serverIp_ = s.serverIp;
        streamPort_ = s.serverPort;
        break;
    default:
        break;
    }
    switch (s.command) {
    case 's':
        startStream(s);
        break;
    case 'p':
        if (streamer_) {
            streamer_->pause();
            // A stream whose output has not started yet waits for "u" once primed.
            autostart_ = false;
        }
        generateStatus("STMp");
        break;
    case 'u':
        if (streamer_) {
            // Not primed yet: its output starts once it is.
            const int state = streamer_->state();
            if (state == AudioStreamer::Starting || state == AudioStreamer::WaitingForData ||
                state == AudioStreamer::FlushingEOF)
                autostart_ = true;
            if (replayGain_ == 0) {
                streamer_->unpause();
            } else {
                // The moment to resume, on the clock the jiffies count on; output starts at once either way.
                const uint64_t at = connectionDate_ + uint64_t(replayGain_) * 1000000;
                // With connectionDate_ at 2000000000 and a field of 5000 ms the moment is
                // 7000000000; if the clock already shows 8000000000, 0 is passed, meaning no
                // moment to wait for.
                streamer_->playBufferWithTime(at > nowNanos() ? at : 0);
            }
        }
        generateStatus("STMr");
        break;
    case 'q':
        if (streamer_)
            streamer_->stop();
        generateStatus("STMf");
        break;
    case 'f':
        if (streamer_)
            streamer_->stop();
        generateStatus("STMf");
        generateStatus("STMp");
        break;
    case 't':
        generateStatus("STMt", true);
        break;
    case 'a':
        break;
    default:
        Log::line(QStringLiteral("Confused"));
    }
}

void SqueezeController::startStream(const Strm& s)
{
    // An address whose top byte is zero counts as not given, and the stream is then fetched from
    // the host the control connection uses.
    const QString host = (s.serverIp >> 24) == 0 ? serverName_
                                                 : QStringLiteral("%1.%2.%3.%4")
                                                       .arg(s.serverIp >> 24)
                                                       .arg((s.serverIp >> 16) & 0xFF)
                                                       .arg((s.serverIp >> 8) & 0xFF)
                                                       .arg(s.serverIp & 0xFF);
    // These two go out before the streamer is given the new stream, so their buffer figures still
    // belong to the old one.
    generateStatus("STMc");
    generateStatus("STMf");
    // Otherwise an old stream that had just played out could still send its "STMu" after the new
    // one was announced.
    playoutMode_ = false;
    // Such a start still replaces what plays; its streamer then fails to open it, and the
    // failure is told as any other.
    if (s.serverPort == 0 || s.request.isEmpty())
        Log::line(QStringLiteral("A stream start that cannot be opened: %1:%2, a request of %3 bytes")
                      .arg(host)
                      .arg(s.serverPort)
                      .arg(s.request.size()));
    else
        Log::line(QStringLiteral("Stream from %1:%2").arg(host).arg(s.serverPort));
    generateStatus("STMh");
    // Usually finds the streamer that is already there, which is then given the new port, host,
    // request and reader. All four must be set before start().
    createStreamer();
    streamer_->setPort(s.serverPort);
    streamer_->setHost(host);
    streamer_->setRequest(QString::fromLatin1(s.request));
    streamer_->createFileReader(s.frame);
    // With '0' or '2' the output waits for the server's "u"; with other values bufferedUpdate()
    // starts it. autostart_ is set before start(), so a buffered notification finds the right
    // value however early it comes.
    if (s.autostart == '0' || s.autostart == '2') {
        autostart_ = false;
        streamer_->start();
        return;
    }
    autostart_ = true;
    streamer_->start();
    generateStatus("STMt");
}

void SqueezeController::createStreamer()
{
    if (streamer_)
        return;
    streamer_ = new AudioStreamer();
    streamer_->setVolume(-1);
    // The timer lives as long as the streamer: destroyStreamer() cancels it, and the early return
    // above keeps a second one from being asked for.
    Scheduler::instance().every(this, kProgressTimer, 1.0, [this] { updateProgress(); });
    NotificationCenter::defaultCenter().addObserver(this, AudioStreamer::ASStatusChangedNotification, streamer_,
                                                    [this](const Notification& n) {
        playbackStateChanged(n.userInfo.value(QStringLiteral("state")).toInt(),
                             n.userInfo.value(QStringLiteral("stopReason")).toInt(),
                             uint32_t(n.userInfo.value(QStringLiteral("stream")).toInt()));
    });
}

void SqueezeController::destroyStreamer()
{
    if (!streamer_)
        return;
    // The observer was registered for this very streamer, so it is removed while the pointer is
    // still at hand. streamer_ is then cleared before the deletion is queued, so code that runs in
    // between sees no streamer.
    NotificationCenter::defaultCenter().removeObserver(this, AudioStreamer::ASStatusChangedNotification, streamer_);
    Scheduler::instance().cancel(this, kProgressTimer);
    // Its own notification may be what brought us here: it goes at the next pass.
    AudioStreamer* gone = streamer_;
    streamer_ = nullptr;
    gone->deleteLater();
}

void SqueezeController::playbackStateChanged(int state, int stopReason, uint32_t stream)
{
    if (!streamer_)
        return;
    // Read as the streamer is now: a change of a stream it has replaced since (a "q" and an
    // "s" in one write, an "s" while one plays) is not reported, for the server would take
    // that stream's end for the end of the new one.
    if (stream != streamer_->streamNumber())
        return;
    // Each change as it happened, so that a quick stream is still reported step by step; a
    // stream that failed is a failure also when its clean-up came first.
    const bool stopped = state == AudioStreamer::Stopping || state == AudioStreamer::Stopped;
    const bool failed = (stopped && stopReason == AudioStreamer::StoppingError) ||
                        (state == AudioStreamer::Idle && streamer_->lastFailure() != 0);
    if (failed) {
        // createStreamer() does nothing while a streamer exists, so the failed one must go first.
        // Both reports then carry the figures of the fresh streamer.
        destroyStreamer();
        createStreamer();
        generateStatus("STMn");
        generateStatus("STMd");
    } else if (state == AudioStreamer::Idle) {
        // Idle without a failure means that the stream has played out: "STMd" goes now, and the
        // flag lets the next progress tick add "STMu".
        playoutMode_ = true;
        generateStatus("STMd");
    } else if (state == AudioStreamer::Playing) {
        generateStatus("STMe");
        generateStatus("STMs");
    }
}

void SqueezeController::bufferedUpdate()
{
    // The server hears that the buffer is primed whether or not output starts here; without
    // autostart it is the server's turn to send "u".
    generateStatus("STMl");
    if (autostart_ && streamer_)
        streamer_->playBufferWithTime(0);
}

void SqueezeController::updateProgress()
{
    if (!streamer_)
        return;
    if (streamer_->isPlaying()) {
        generateStatus("STMt");
    } else if (streamer_->isPaused()) {
        generateStatus("STMp");
    } else if (streamer_->isIdle() && playoutMode_) {
        generateStatus("STMu");
        // Cleared at once so that "STMu" goes out a single time per finished stream, although the
        // streamer stays idle on later ticks.
        playoutMode_ = false;
    }
}

void SqueezeController::disconnected()
{
    if (socket_) {
        // This runs inside the socket's own callback, so the socket cannot be deleted on the spot.
        // socket_ is empty before the streamer stops, so events from that stop are not written to
        // a closed connection.
        socket_->clearDelegate();
        socket_.release()->deleteLater();
    }
    connected_ = false;
    respondedToServer_ = false;
    if (streamer_)
        streamer_->stop();
    destroyStreamer();
    observeStartNotifications(false);
    postLater(PLAYERDISCONNECTED);
}

void SqueezeController::disconnect()
{
    if (streamer_) {
        streamer_->stop();
        streamer_->killTask();
    }
    destroyStreamer();
    if (socket_) {
        // Clearing the delegate first is what keeps this deliberate close from running
        // disconnected() and posting PLAYERDISCONNECTED.
        socket_->clearDelegate();
        socket_->disconnect();
        socket_.release()->deleteLater();
    }
    connected_ = false;
    respondedToServer_ = false;
    observeStartNotifications(false);
}
