/*
 * Holds a streaming connection to the server open and passes the messages arriving on it to
 * registered notifiers. createStream opens the socket and handleEvent drives the rest: free space
 * sends the handshake, whose reply leads through processHandshake and processSubscription to the
 * Subscribed state. Incoming bytes go to parser_, which calls back replyHeader, message and
 * replyFinished. A lost connection goes to reconnect, which waits as the server's advice and the
 * back-off say before createStream runs again. A heartbeat reopens a connection gone silent, and a
 * 401 or 407 reply makes findCredentials look for a login first.
 */
#include "ZVNotificationStream.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "DictionaryZorvo.h"
#include "Json.h"
#include "Log.h"
#include "MacAddress.h"
#include "NetworkInterfaces.h"
#include "Scheduler.h"
#include "ZVServer.h"

#include <algorithm>

namespace {
// Timers are known to the scheduler by this stream and one of these names, so arming, cancelling
// and asking for a pending one must use the same name.
const QString kDoReconnect = QStringLiteral("doReconnect");
const QString kOpeningTimeout = QStringLiteral("openingTimeout");
const QString kFindCredentials = QStringLiteral("findCredentials");
const QString kHeartbeat = QStringLiteral("heartbeat");
const QString kDefaultRealm = QStringLiteral("SqueezeCenter");

void deleteLaterStream(ByteStream* s)
{
    if (!s)
        return;
    s->close();
    s->deleteLater();  // its socket may still be inside a callback
}

QString orNull(const QString& s) { return s.isEmpty() ? QStringLiteral("(null)") : s; }

QString appVersion() { return QStringLiteral(KALVEX_VERSION); }
}

ZVNotificationStream::ZVNotificationStream(ZVServer* server)
    : QObject(nullptr), server_(server), stream_(nullptr, &deleteLaterStream)
{
    // createStream calls into the server at once, so the server must already be able to give its
    // address here.
    createStream(false);
}

ZVNotificationStream::~ZVNotificationStream() { tearDownConnection(); }

void ZVNotificationStream::setState(int state)
{
    if (sState_ == state)
        return;
    sState_ = state;
    // Only a subscription counts as success. It resets the back-off, and noteAttemptFailed then no
    // longer counts the later loss of this connection as a failed attempt. Both are done before
    // the signal, so slots find them settled.
    if (state == Subscribed) {
        subscribedThisAttempt_ = true;
        backoff_.reset();
    }
    Q_EMIT stateChanged(state);
}

// --- Opening, closing, reconnecting -----------------------------------------------

void ZVNotificationStream::tearDownConnection()
{
    // Clears what belongs to one connection. advice_, credentials_ and the back-off stay, because
    // the next opening needs them.
    stopHeartbeat();
    dropConnectionNotifiers();
    stream_.reset();
    parser_.clear();
    // Bytes and messages of the old connection never go out on a new one.
    dataWaiting_.clear();
    requestsWaiting_ = List();
    sentCredential_.reset();
}

void ZVNotificationStream::createStream(bool onlyIfStale)
{
    // The flag is set by each heartbeat and cleared by traffic, so a set flag means nothing has
    // arrived since the last beat. With onlyIfStale a connection that is alive, or an app that
    // should be sleeping, is left as it is.
    if (onlyIfStale && !(heartbeatFlag_ && !AppDelegate::shared().shouldBeSleeping()))
        return;
    // Opening lifts an earlier disconnect(); until then cancel_ blocks the retries.
    cancel_ = false;
    server_->setHasSubscription(false);
    heartbeatFlag_ = false;
    tearDownConnection();
    // This opening is the retry any armed one was waiting to make.
    Scheduler::instance().cancel(this, kDoReconnect);
    // A new attempt begins: it may be counted as failed once, until it reaches Subscribed.
    attemptFailed_ = false;
    subscribedThisAttempt_ = false;
    server_->clearIP();

    const QUrl url = server_->url();
    const QString host = url.host();
    const int port = url.port(9000);
    if (host.isEmpty() || port <= 0 || port > 65535) {
        Log::line(QStringLiteral("Cannot open a stream to %1").arg(server_->urlIdentity()));
        reconnect();
        return;
    }
    stream_.reset(new ByteStream(host, quint16(port), this));
    stream_->setHandler([this](ByteStream& s, ByteStream::Side side, ByteStream::Event event) { handleEvent(s, side, event); });
    stream_->open();
    // Opened means the opening has begun, not that the socket is connected. The state lasts until
    // writeHandshake moves it on, which is what openingTimedOut checks.
    setState(Opened);
    // Starts over unless the handshake is written in time.
    Scheduler::instance().cancel(this, kOpeningTimeout);
    Scheduler::instance().after(this, kOpeningTimeout, kOpenTimeout, [this] { openingTimedOut(); });
}

void ZVNotificationStream::openingTimedOut()
{
    // Past Opened the handshake is written and the timer has no more to do. This timer is also
    // what retries a first connection that breaks before any handshake reply: reconnect() has no
    // advice to follow then and leaves the state at Opened.
    if (sState_ != Opened || cancel_)
        return;
    noteAttemptFailed();
    // No server advice applies here, so the wait is the back-off's alone. Without one, doReconnect
    // can run directly, since it accepts Opened as well as WaitingToReconnect.
    const double wait = backoff_.delay(0);
    if (wait <= 0) {
        doReconnect();
        return;
    }
    setState(WaitingToReconnect);
    Scheduler::instance().cancel(this, kDoReconnect);
    Scheduler::instance().after(this, kDoReconnect, wait, [this] { doReconnect(); });
}

void ZVNotificationStream::noteAttemptFailed()
{
    // One broken connection can bring an error, an end and a timeout. Counting only the first
    // keeps the back-off from growing several steps for a single attempt.
    if (attemptFailed_ || subscribedThisAttempt_)
        return;
    attemptFailed_ = true;
    backoff_.attemptFailed();
}

void ZVNotificationStream::disconnect(bool cancelDelayed)
{
    tearDownConnection();
    // Timers left running when cancelDelayed is false find cancel_ set and do nothing:
    // openingTimedOut and doReconnect both check it.
    cancel_ = true;
    backoff_.reset();
    setState(Closed);
    if (cancelDelayed)
        Scheduler::instance().cancelAll(this);
}

bool ZVNotificationStream::isConnected() const
{
    // Tells of the socket only: it can be true before the handshake is answered or the
    // subscription made.
    return stream_ && stream_->status() == ByteStream::Status::Open && !cancel_;
}

void ZVNotificationStream::reconnect()
{
    // The failure is counted even when no retry follows below, so that a later retry by the
    // opening timer is spaced too.
    noteAttemptFailed();
    if (advice_.isNull())
        return;
    // Both words lead to the same full reopening with a new handshake. Any other advice, or none,
    // arms no retry here.
    const QString how = stringForKey(advice_, QStringLiteral("reconnect"));
    if (how != QLatin1String("handshake") && how != QLatin1String("retry"))
        return;
    // The interval is in milliseconds and the back-off takes seconds: 5000 is passed on as 5.0, a
    // missing interval as 10.0, and zero or less as 0.001.
    const Value interval = intNumForKey(advice_, QStringLiteral("interval"));
    int64_t ms = interval.isNull() ? 10000 : interval.toInt();
    if (ms <= 0)
        ms = 1;
    setState(WaitingToReconnect);
    // Read after the state change, because a slot called by it may have disconnected the stream.
    if (cancel_)
        return;
    Scheduler& scheduler = Scheduler::instance();
    // One wait at a time: a second event of the same failed attempt does not add another.
    if (scheduler.isPending(this, kDoReconnect))
        return;
    // The advised wait replaces the opening's guard, which could otherwise fire in the middle of
    // it.
    scheduler.cancel(this, kOpeningTimeout);
    scheduler.after(this, kDoReconnect, backoff_.delay(double(ms) / 1000.0), [this] { doReconnect(); });
}

void ZVNotificationStream::doReconnect()
{
    // In any later state a newer connection is already being set up or running, and a late timer
    // must not tear it down.
    if ((sState_ != WaitingToReconnect && sState_ != Opened) || cancel_)
        return;
    Scheduler::instance().cancel(this, kDoReconnect);
    Scheduler::instance().cancel(this, kOpeningTimeout);
    createStream(false);
}

void ZVNotificationStream::retryReconnect()
{
    if (sState_ == Opened && !cancel_)
        createStream(false);
}

// --- Stream events -------------------------------------------------------------------

void ZVNotificationStream::handleEvent(ByteStream& stream, ByteStream::Side side, ByteStream::Event event)
{
    // A replaced stream is closed at once but deleted later, so it can still deliver an event.
    // Such an event must not change the state of the connection that took its place.
    if (&stream != stream_.get()) {
        stream.close();
        return;
    }
    switch (event) {
    case ByteStream::Event::OpenCompleted:
        heartbeatFlag_ = false;
        // Events come for each side of the stream. The work of an opening, and below the
        // reconnecting after an error or an end, is tied to the input side so that it is done
        // once.
        if (side != ByteStream::Side::Input)
            return;
        if (server_->isCurrentServer()) {
            AppDelegate::shared().addAppState(server_->urlIdentity(), AppStateKey::serverURL);
            AppDelegate::shared().addAppState(server_->name(), AppStateKey::serverName);
        }
        findMyMac();
        // The address just connected to is what a host lookup would answer,
        // without a lookup that could stall the run loop.
        if (const quint32 peer = stream.peerIPv4())
            server_->setIp(peer);
        Log::line(QStringLiteral("Connected to Server IP: %1").arg(orNull(server_->IP())));
        Log::line(QStringLiteral("Connected to Server MAC: %1").arg(orNull(server_->MAC())));
        startHeartbeat();
        return;
    case ByteStream::Event::HasBytesAvailable:
        heartbeatFlag_ = false;
        readAvailable(stream);
        return;
    case ByteStream::Event::HasSpaceAvailable:
        // The order matters: the rest of a request cut short goes first, as anything written
        // before it would land in the middle of that request. Otherwise the state decides: free
        // space on a freshly opened stream is the moment the handshake goes out, and after its
        // acceptance the queued requests follow.
        if (!dataWaiting_.isEmpty()) {
            const qint64 n = stream.write(dataWaiting_);
            // When nothing could be written the bytes stay for the next event; when all were,
            // mid() leaves the buffer empty and the queue may be sent again.
            dataWaiting_ = n > 0 ? dataWaiting_.mid(n) : dataWaiting_;
        } else if (sState_ == HandshakeAccepted) {
            writeToStream();
        } else if (sState_ == Opened) {
            writeHandshake();
        }
        return;
    case ByteStream::Event::ErrorOccurred:
        // One line per attempt; attempts that keep failing are spaced by the back-off.
        if (!attemptFailed_)
            Log::line(stream.errorText());
        if (side == ByteStream::Side::Input) {
            stopHeartbeat();
            reconnect();
        }
        return;
    case ByteStream::Event::EndEncountered:
        // Lets the parser deliver what it still holds before the connection is given up. The
        // messages it delivers may already replace stream_, hence the comparison before
        // reconnecting.
        parser_.finish(*this);
        if (!attemptFailed_)
            Log::line(QStringLiteral("NSStreamEventEndEncountered. Retrying..."));
        if (side == ByteStream::Side::Input && stream_.get() == &stream) {
            stopHeartbeat();
            reconnect();
        }
        return;
    }
}

void ZVNotificationStream::readAvailable(ByteStream& stream)
{
    // Drain the socket in slices, then parse once: a burst is parsed once,
    // whatever its length.
    bool gotAny = false;
    for (;;) {
        const QByteArray slice = stream.read(kReadSlice);
        if (slice.isEmpty())
            break;
        gotAny = true;
        parser_.append(slice);
        bytesRead_ += quint64(slice.size());
        if (stream_.get() != &stream)
            return;
    }
    if (!gotAny && parser_.bufferedBytes() == 0) {
        processData();
        Log::line(QStringLiteral("NSStreamHasBytesAvailable: no buffer!"));
        return;
    }
    processData();
}

void ZVNotificationStream::processData() { parser_.process(*this); }

// --- Writing ---------------------------------------------------------------------------

void ZVNotificationStream::writeHandshake()
{
    AppDelegate& app = AppDelegate::shared();
    const Dict ext{{QStringLiteral("rev"), appVersion()},
                   {QStringLiteral("mac"), app.MAC()},
                   {QStringLiteral("uuid"), server_->isSqueezeNetwork() ? app.UUIDHash() : app.UUID()}};
    const Dict handshake{{QStringLiteral("ext"), ext},
                         {QStringLiteral("supportedConnectionTypes"), List{QStringLiteral("streaming")}},
                         {QStringLiteral("version"), QStringLiteral("1.0")},
                         {QStringLiteral("channel"), QStringLiteral("/meta/handshake")}};
    // The state moves on before the write, so a further space event finds HandshakeWritten and
    // does not send a second handshake.
    setState(HandshakeWritten);
    // Written in time: a later wait on the server's advice is not cut short by the opening's guard.
    Scheduler::instance().cancel(this, kOpeningTimeout);
    // Registered before the message is sent, so the reply finds it. The notifier outlives the
    // connection; on the next opening addNotifierChannel finds the same channel, target and action
    // and adds no second one.
    addNotifierChannel(QStringLiteral("/meta/handshake"), 0, this,
                       {QStringLiteral("processHandshake"), [this](const Dict& m) { processHandshake(m); }});
    writeToStream(handshake);
}

void ZVNotificationStream::writeToStream(const Dict& message)
{
    // A null message adds nothing and only tries to send what is already queued.
    if (!message.isNull())
        requestsWaiting_.append(message);
    // A request cut short goes out whole before the next one starts.
    if (!stream_ || !dataWaiting_.isEmpty() || !stream_->hasSpaceAvailable() || requestsWaiting_.isEmpty())
        return;
    // The whole queue goes out as one POST whose body is a JSON list, in the order of queueing. It
    // is emptied before the write, so no message is sent twice.
    const List queue = requestsWaiting_;
    requestsWaiting_ = List();
    const QByteArray text = makeRequestFromJSONString(Json::write(queue));
    const qint64 n = stream_->write(text);
    // If 600 of 900 bytes were taken, the last 300 wait for the next space event. A negative
    // result counts as nothing written and keeps the whole text.
    if (n < text.size())
        dataWaiting_ = text.mid(std::max<qint64>(n, 0));
}

QByteArray ZVNotificationStream::makeRequestFromJSONString(const QByteArray& json)
{
    const QUrl url = server_->url();
    HttpRequest request("POST", "/cometd");
    request.setHeader("Content-Type", "text/json");
    request.setHeader("User-Agent", QStringLiteral("%1/%2").arg(QStringLiteral("KalvexController"), appVersion()).toUtf8());
    request.setHeader("Accept-Language", server_->language().toUtf8());
    // Counted on the encoded bytes, not on characters, which differ as soon as a title holds a
    // non-ASCII letter in UTF-8.
    request.setHeader("Content-Length", QByteArray::number(json.size()));
    request.setHeader("Host", QStringLiteral("%1:%2").arg(url.host()).arg(url.port(9000)).toUtf8());
    // Records what this very request carries, so that handleChallenge can tell which credential a
    // refusal is about. Credentials are sent only after the server has asked for them, which sets
    // authentication_.
    sentCredential_.reset();
    if (authentication_ && credentials_) {
        if (credentials_->isComplete()) {
            request.setBasicAuthorization(credentials_->user, credentials_->password);
            sentCredential_ = credentials_;
        } else {
            CredentialStore::shared().removeCredential(protectionSpace(kDefaultRealm));
            credentials_.reset();
        }
    }
    request.setBody(json);
    return request.serialize();
}

// --- Parsing and dispatch ------------------------------------------------------------

StreamParser::Verdict ZVNotificationStream::replyHeader(const HttpResponseHeader& header)
{
    const QByteArray serverField = header.value("Server");
    if (serverField.startsWith("SqueezeNetwork") || serverField.startsWith("MySqueezebox"))
        server_->setCanContextMenu(true);
    const int status = header.statusCode();
    if (status == 401 || status == 407) {
        // handleChallenge may already have opened a new connection, which clears the parser and
        // replaces the stream. The parser is therefore told to stop with this reply.
        handleChallenge(header);
        return StreamParser::Verdict::Stop;
    }
    if (status != 200)
        Log::line(QStringLiteral("Stream reply %1 %2").arg(status).arg(QString::fromLatin1(header.reasonPhrase())));
    return StreamParser::Verdict::Continue;
}

void ZVNotificationStream::message(const Dict& message) { processJSONDictionary(message); }

void ZVNotificationStream::replyFinished()
{
    // Only the handshake's reply is plain; one that accepted nothing leaves
    // the stream waiting for ever unless it starts over.
    if (sState_ == HandshakeWritten) {
        // A refused handshake has already moved the state on through processHandshake when a wait
        // could be armed, so this covers a reply with no usable answer in it. The null advice
        // selects the default retry.
        Log::line(QStringLiteral("Handshake not answered"));
        retryHandshakeLater(Dict::null());
    }
}

bool ZVNotificationStream::handleConnectionError(const Dict& message)
{
    if (stringForKey(message, QStringLiteral("error")) != QLatin1String("forced reconnect"))
        return false;
    const Dict advice = dictionaryForKey(message, QStringLiteral("advice"));
    // Taken over before reconnect(), which reads it. Without new advice the last known one still
    // applies.
    if (!advice.isNull())
        advice_ = advice;
    reconnect();
    return true;
}

// Performs the actions of the notifiers registered for the message's channel; a message without a
// channel text is dropped. An action may add or remove notifiers, or cause another dispatch. So
// notifiers_ keeps its entries while dispatchDepth_ is above zero, and the changes collect in two
// waiting lists that the outermost dispatch applies at its end.
void ZVNotificationStream::processJSONDictionary(const Dict& message)
{
    if (handleConnectionError(message))
        return;
    const Value channel = message.value(QStringLiteral("channel"));
    if (!channel.isString())
        return;
    const QString channelText = channel.toString();
    const int64_t rawID = intNumForKey(message, QStringLiteral("id")).toInt();
    const int id = int(std::clamp<int64_t>(rawID, INT32_MIN, INT32_MAX));
    // A message with an id on the request channel answers a single command, so the notifier
    // performed for it is taken out afterwards.
    const bool oneShot = channelText == requestChannel_ && id != 0;

    QPointer<ZVNotificationStream> self(this);
    ++dispatchDepth_;
    std::optional<quint64> performed;
    for (size_t i = 0; i < notifiers_.size(); ++i) {
        const Notifier& n = notifiers_[i];
        if (n.channel != channelText)
            continue;
        // Zero on either side matches any id: a notifier for command 7 skips a message with id 8
        // but gets one without an id, and a notifier with command 0 gets them all.
        if (n.cmdID != 0 && id != 0 && n.cmdID != id)
            continue;
        if (!n.target || !n.perform || !*n.perform)
            continue;
        // The shared pointer and the serial are copied out of the entry first. The action may
        // delete this stream and its list while it runs, and the copy keeps the function alive
        // until it returns.
        const auto perform = n.perform;
        const quint64 serial = n.serial;
        (*perform)(message);
        // With the stream gone no member may be touched, not even dispatchDepth_.
        if (!self)
            return;
        if (oneShot)
            performed = serial;
    }
    // An inner dispatch must leave the lists alone, since an outer loop is still walking
    // notifiers_ by index.
    if (--dispatchDepth_ > 0)
        return;

    for (auto& n : notifiersWaiting_)
        notifiers_.push_back(std::move(n));
    notifiersWaiting_.clear();
    std::vector<quint64> removals = std::move(removeNotifiersWaiting_);
    removeNotifiersWaiting_.clear();
    // Removal goes by serial, as positions shift and two entries may be alike in everything else.
    if (performed)
        removals.push_back(*performed);
    if (!removals.empty()) {
        std::erase_if(notifiers_, [&](const Notifier& n) {
            return std::find(removals.begin(), removals.end(), n.serial) != removals.end();
        });
    }
    // Targets that went away without removing their notifiers.
    std::erase_if(notifiers_, [](const Notifier& n) { return !n.target; });
}

// --- Notifiers ---------------------------------------------------------------------------

bool ZVNotificationStream::addNotifierChannel(const QString& channel, int cmdID, QObject* target, const MessageAction& action)
{
    if (!target || !action.isSet())
        return false;
    // Only standing notifiers are checked for duplicates; each numbered one waits for the reply to
    // its own command. The check that the target is alive keeps a new object at the address of a
    // deleted one from being taken for a duplicate.
    if (cmdID == 0) {
        const auto same = [&](const Notifier& n) {
            return n.cmdID == 0 && n.target && n.targetKey == target && n.channel == channel && n.actionName == action.name;
        };
        if (std::any_of(notifiers_.begin(), notifiers_.end(), same) ||
            std::any_of(notifiersWaiting_.begin(), notifiersWaiting_.end(), same))
            return false;
    }
    Notifier n;
    n.channel = channel;
    n.cmdID = cmdID;
    n.target = target;
    // The plain address is kept for comparing only. The guarded pointer turns null when the target
    // goes away, while this still lets removal by target find the entry.
    n.targetKey = target;
    n.actionName = action.name;
    n.perform = std::make_shared<std::function<void(const Dict&)>>(action.perform);
    n.serial = ++nextSerial_;
    if (dispatchDepth_ > 0)
        notifiersWaiting_.push_back(std::move(n));
    else
        notifiers_.push_back(std::move(n));
    return true;
}

void ZVNotificationStream::removeNotifier(const QString& channel, int cmdID, const QObject* target, const QString& actionName)
{
    const auto exact = [&](const Notifier& n) {
        return n.targetKey == target && n.cmdID == cmdID && n.channel == channel && n.actionName == actionName;
    };
    // An entry still waiting to be added is not being walked by a dispatch, so it can be erased at
    // once even during one.
    const auto waiting = std::find_if(notifiersWaiting_.begin(), notifiersWaiting_.end(), exact);
    if (waiting != notifiersWaiting_.end()) {
        notifiersWaiting_.erase(waiting);
        return;
    }
    const auto it = std::find_if(notifiers_.begin(), notifiers_.end(), exact);
    if (it == notifiers_.end())
        return;
    if (dispatchDepth_ > 0)
        removeNotifiersWaiting_.push_back(it->serial);
    else
        notifiers_.erase(it);
}

void ZVNotificationStream::removeNotifiersForID(int cmdID)
{
    // Put off to the next pass, when the running dispatch has ended and the notifiers added by its
    // actions have joined the list searched below.
    if (dispatchDepth_ > 0) {
        Scheduler::instance().nextPass(this, [this, cmdID] { removeNotifiersForID(cmdID); });
        return;
    }
    const auto it = std::find_if(notifiers_.begin(), notifiers_.end(), [&](const Notifier& n) { return n.cmdID == cmdID; });
    if (it != notifiers_.end())
        notifiers_.erase(it);
}

// Outside a dispatch the matches are erased at once. During one, entries in notifiers_ are only
// noted by serial, while those still waiting to join are erased directly, so they never become
// active.
template <typename Pred>
void ZVNotificationStream::removeNotifiersIf(Pred matches)
{
    if (dispatchDepth_ == 0) {
        std::erase_if(notifiers_, matches);
        return;
    }
    for (const auto& n : notifiers_) {
        if (matches(n))
            removeNotifiersWaiting_.push_back(n.serial);
    }
    std::erase_if(notifiersWaiting_, matches);
}

void ZVNotificationStream::removeNotifiersForTarget(const QObject* target, const QString& channel)
{
    if (!target)
        return;
    // A null channel means the target's notifiers on all channels. An empty text that is not null
    // is compared like any other channel.
    removeNotifiersIf([&](const Notifier& n) { return n.targetKey == target && (channel.isNull() || n.channel == channel); });
}

int ZVNotificationStream::awaitedReplies() const
{
    // Entries still in notifiersWaiting_ are not counted, so a command registered during a
    // dispatch shows up only after it ends.
    return int(std::count_if(notifiers_.begin(), notifiers_.end(), [](const Notifier& n) { return n.cmdID != 0; }));
}

void ZVNotificationStream::dropConnectionNotifiers()
{
    if (connectionClientId_.isEmpty())
        return;
    // The closing slash makes the match exact: for the client id "1a2b" the channel
    // "/1a2b/slim/request" goes, while "/1a2bc/slim/request" stays. The "/meta/" notifiers are
    // kept for the next connection.
    const QString prefix = QStringLiteral("/%1/").arg(connectionClientId_);
    connectionClientId_.clear();
    removeNotifiersIf([&](const Notifier& n) { return n.channel.startsWith(prefix); });
}

// --- The handshake sequence ------------------------------------------------------------

void ZVNotificationStream::retryHandshakeLater(const Dict& replyAdvice)
{
    advice_ = replyAdvice.isNull()
                  ? Dict{{QStringLiteral("reconnect"), QStringLiteral("retry")}, {QStringLiteral("interval"), 10000}}
                  : replyAdvice;
    reconnect();
}

void ZVNotificationStream::processHandshake(const Dict& message)
{
    const Value successful = message.value(QStringLiteral("successful"));
    // A reply in which the value is missing or not a number counts as refused. A refusal matters
    // only while the handshake is awaited; one coming later must not upset the running connection.
    if (!successful.isNumber() || !successful.toBool()) {
        if (sState_ != HandshakeWritten)
            return;
        Log::line(QStringLiteral("Handshake refused: %1").arg(orNull(stringForKey(message, QStringLiteral("error")))));
        retryHandshakeLater(dictionaryForKey(message, QStringLiteral("advice")));
        return;
    }
    const Value id = message.value(QStringLiteral("clientId"));
    // What an earlier client id registered never hears from this one.
    if (connectionClientId_ != id.toString())
        dropConnectionNotifiers();
    connectionClientId_ = id.isString() ? id.toString() : QString();
    if (id.isString()) {
        server_->setClientId(id.toString());
        // processJSONDictionary compares against this channel to recognise the replies that use up
        // their notifier.
        requestChannel_ = QStringLiteral("/%1/slim/request").arg(id.toString());
    } else {
        server_->setClientId(QString());
    }
    const Dict advice = dictionaryForKey(message, QStringLiteral("advice"));
    if (!advice.isNull())
        advice_ = advice;
    setState(HandshakeAccepted);

    const QString clientId = server_->clientId();
    const Value idValue = clientId.isNull() ? Value() : Value(clientId);
    // Only queued here. The writeToStream call below appends the subscription and sends both in
    // one POST, the connect message first.
    requestsWaiting_.append(Dict{{QStringLiteral("clientId"), idValue},
                                 {QStringLiteral("connectionType"), QStringLiteral("streaming")},
                                 {QStringLiteral("channel"), QStringLiteral("/meta/connect")}});
    addNotifierChannel(QStringLiteral("/meta/subscribe"), 0, this,
                       {QStringLiteral("processSubscription"), [this](const Dict& m) { processSubscription(m); }});
    writeToStream(Dict{{QStringLiteral("clientId"), idValue},
                       {QStringLiteral("subscription"), QStringLiteral("/%1/**").arg(clientId)},
                       {QStringLiteral("channel"), QStringLiteral("/meta/subscribe")}});
}

void ZVNotificationStream::processSubscription(const Dict& message)
{
    const Value successful = message.value(QStringLiteral("successful"));
    // Without a clear answer nothing changes; a plain refusal starts over through reconnect().
    if (!successful.isNumber())
        return;
    if (!successful.toBool()) {
        reconnect();
        return;
    }
    setState(Subscribed);
    const List fragment{QStringLiteral("serverstatus"), 0, 255,
                        QStringLiteral("prefs:ignoredarticles,browseagelimit,noGenreFilter,PLUGIN_TRACKSTAT,audiodir"),
                        QStringLiteral("playerprefs:playtrackalbum,digitalVolumeControl"), QStringLiteral("subscribe:60")};
    ZVServer* server = server_;
    server->requestCometSubscription(fragment, QStringLiteral("/slim/serverstatus"), nullptr, server,
                                     {QStringLiteral("updateServerCometCallback"),
                                      [server](const Dict& m) { server->updateServerCometCallback(m); }},
                                     FeedbackAction(), ErrorAction());
}

// --- Authentication ------------------------------------------------------------------------

QString ZVNotificationStream::realmFromChallenge(const QString& field)
{
    // The text after the last "realm=" (6 characters) counts; a field without it is taken whole.
    // So Basic realm="My Music" gives My Music, and Basic realm=Music stale=x gives Music, cut at
    // the space. A quoted realm that is empty or never closed gives a null text.
    const qsizetype at = field.lastIndexOf(QLatin1String("realm="));
    QString realm = at < 0 ? field : field.mid(at + 6);
    if (realm.startsWith(u'"') && realm.size() > 1) {
        const qsizetype close = realm.indexOf(u'"', 1);
        return close > 1 ? realm.mid(1, close - 1) : QString();
    }
    realm = realm.trimmed();
    qsizetype cut = -1;
    for (qsizetype i = 0; i < realm.size(); ++i) {
        const QChar c = realm[i];
        if (c == u'"' || c == u' ' || c == u'\n') {
            cut = i;
            break;
        }
    }
    if (cut >= 2)
        realm = realm.left(cut);
    return realm.isEmpty() ? QString() : realm;
}

ProtectionSpace ZVNotificationStream::protectionSpace(const QString& realm) const
{
    const QUrl url = server_->url();
    ProtectionSpace space;
    space.host = url.host();
    // The same default port as in createStream, so a stored login is looked up for the address
    // actually connected to.
    space.port = quint16(url.port(9000));
    space.realm = realm;
    return space;
}

void ZVNotificationStream::handleChallenge(const HttpResponseHeader& header)
{
    Log::line(QStringLiteral("Stream authentication asked (%1)").arg(header.statusCode()));
    // A credential that was just refused is not offered again by itself.
    if (sentCredential_) {
        // Remembered so that findCredentials passes it over. The server's own credential is
        // dropped only if it is still the refused one; one set in the meantime is kept.
        rejectedCredential_ = sentCredential_;
        if (server_->URLCredential() == sentCredential_)
            server_->setURLCredential(std::nullopt);
    }
    // From here on makeRequestFromJSONString adds a login when it has one. The old one is cleared
    // to force a new search.
    authentication_ = true;
    credentials_.reset();
    realm_ = header.hasField("WWW-Authenticate") ? realmFromChallenge(QString::fromUtf8(header.value("WWW-Authenticate")))
                                                 : QString();
    findCredentials();
}

void ZVNotificationStream::findCredentials()
{
    // The challenge arrives while the handshake is awaited. If the retry timer fires after the
    // stream has moved to another state, the search has become pointless and ends.
    if (!authentication_ || sState_ != HandshakeWritten)
        return;
    if (!credentials_) {
        // The server's own credential comes first, then the store's for the realm asked, or for
        // the default realm when the challenge named none. The credential last refused counts as
        // not found.
        std::optional<Credential> found = server_->URLCredential();
        if (!found)
            found = CredentialStore::shared().defaultCredential(protectionSpace(realm_.isEmpty() ? kDefaultRealm : realm_));
        if (found && found == rejectedCredential_)
            found.reset();
        if (found) {
            credentials_ = found;
            server_->setURLCredential(found);
        }
    }
    Scheduler::instance().cancel(this, kFindCredentials);
    // With nothing found the search repeats after kCredentialRetry, so a login entered meanwhile
    // is picked up. With one found a new connection is opened; credentials_ survives the teardown
    // and goes out with the next handshake.
    if (!credentials_)
        Scheduler::instance().after(this, kFindCredentials, kCredentialRetry, [this] { findCredentials(); });
    else if (!cancel_)
        createStream(false);
    // Meets the same challenge through the requests, which bring up the password prompt.
    server_->requestCMD(List{QStringLiteral("version"), QStringLiteral("?")}, nullptr, nullptr, ResultAction(), ErrorAction());
}

// --- Own address, heartbeat ---------------------------------------------------------------

void ZVNotificationStream::findMyMac()
{
    const NetworkInterfaces::OwnAddress own = NetworkInterfaces::ownHardwareAddress();
    if (!own.listed)
        Log::line(QStringLiteral("getifaddrs"));
    QString mac = MacAddress::toUpperText(own.hardwareAddress);
    // The handshake sends this address, so when none can be read a zero address stands in and the
    // text is not left empty.
    if (mac.isEmpty())
        mac = QStringLiteral("00:00:00:00:00:00");
    AppDelegate::shared().setMAC(mac);
}

void ZVNotificationStream::_heartbeat()
{
    Log::line(QStringLiteral("heartbeat: %1").arg(Scheduler::instance().wallTime().toString(Qt::ISODate)));
    // The flag was set by the previous beat and cleared by traffic since then. Still set, it means
    // a whole interval passed in silence, and the connection is taken for dead. While the app
    // should be sleeping, silence is accepted and the beat goes on.
    if (heartbeatFlag_ && !AppDelegate::shared().shouldBeSleeping()) {
        Log::line(QStringLiteral("Stream silent since the last heartbeat, reopening"));
        createStream(false);  // the new connection beats once it opens
        return;
    }
    heartbeatFlag_ = true;
    Scheduler::instance().cancel(this, kHeartbeat);
    Scheduler::instance().after(this, kHeartbeat, kHeartbeatInterval, [this] { _heartbeat(); });
}

void ZVNotificationStream::startHeartbeat()
{
    Scheduler& scheduler = Scheduler::instance();
    // A pending beat is kept, not restarted, so repeated calls neither postpone it nor start a
    // second one.
    if (scheduler.isPending(this, kHeartbeat))
        return;
    scheduler.after(this, kHeartbeat, kHeartbeatInterval, [this] { _heartbeat(); });
}

void ZVNotificationStream::stopHeartbeat() { Scheduler::instance().cancel(this, kHeartbeat); }
