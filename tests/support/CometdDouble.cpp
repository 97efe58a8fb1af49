/*
 * Plays the server end of a Cometd session on one HTTP route. The messages of a POST are handled
 * one by one and their replies go back together, as the POST's answer or, when one of them is a
 * streaming connect, as the first chunk of a stream kept open. Results of "/slim/" requests are
 * gathered apart and written to the latest stream. The client id of the last successful handshake
 * decides whether connects, subscriptions and requests are accepted, so a handshake has to come
 * first, and results need an open stream to arrive.
 */
#include "CometdDouble.h"

#include "Captures.h"
#include "Json.h"
#include "Scheduler.h"
#include "ServerStatusData.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

namespace {
const QString kChannel = QStringLiteral("channel");
const QString kClientId = QStringLiteral("clientId");
const QString kId = QStringLiteral("id");
const QString kSuccessful = QStringLiteral("successful");
const QString kAdvice = QStringLiteral("advice");

// A message without an id gets a reply without the key, not one with a null id.
void copyId(const Dict& from, Dict& to)
{
    if (from.contains(kId))
        to.insert(kId, from.value(kId));
}
}

CometdDouble::CometdDouble(HttpDouble& http, QObject* parent)
    : QObject(parent),
      http_(http),
      handshakeAdvice_{{QStringLiteral("timeout"), 60000}, {QStringLiteral("interval"), 0}, {QStringLiteral("reconnect"), QStringLiteral("retry")}},
      connectAdvice_{{QStringLiteral("interval"), 5000}}
{
    http_.route("/cometd", [this](HttpDoubleConnection& c, const RecordedRequest& r) { handlePost(c, r); });
}

QString CometdDouble::timestamp()
{
    // The C locale keeps the day and month names English on a machine set to another language.
    return QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

QList<Dict> CometdDouble::messages(const QString& channel) const
{
    QList<Dict> out;
    for (const Dict& m : messages_) {
        if (m.value(kChannel).toString() == channel)
            out.append(m);
    }
    return out;
}

void CometdDouble::handlePost(HttpDoubleConnection& connection, const RecordedRequest& request)
{
    const Value body = request.json();
    List incoming;
    // A single message object counts as a list of one. A body that is neither object nor list gets
    // the 500 and leaves no record.
    if (body.isDict())
        incoming.append(body);
    else if (body.isList())
        incoming = body.toList();
    else {
        connection.reply(500, "<html><body>500 no JSON</body></html>", {}, "text/html");
        return;
    }
    List replies;
    List later;
    bool streaming = false;
    bool handshaking = false;
    for (const Value& v : incoming) {
        const Dict m = v.toDict();
        if (m.isNull())
            continue;
        // Recorded and announced before it is handled, so refused messages are listed too, and a
        // directly connected slot can still change the script for this very message.
        messages_.append(m);
        Q_EMIT messageReceived(m);
        const QString channel = m.value(kChannel).toString();
        if (channel == QLatin1String("/meta/handshake")) {
            replies.append(handshake(m));
            handshaking = true;
        }
        else if (channel == QLatin1String("/meta/connect"))
            replies.append(connect(m, streaming));
        else if (channel == QLatin1String("/meta/subscribe"))
            replies.append(subscribe(m));
        else if (channel.startsWith(QLatin1String("/slim/")))
            replies.append(slim(m, later));
        else
            replies.append(Dict{{kChannel, channel}, {kSuccessful, false}, {QStringLiteral("error"), QStringLiteral("unknown channel")}});
    }
    // Here stream_ is still the stream of an earlier POST, so this timing needs one that is
    // already open.
    if (!later.isEmpty() && resultTiming_ == ResultTiming::BeforeAck)
        pushMessages(later);
    if (streaming) {
        // Pushes go to the newest stream from here on. An earlier one is not closed, just no
        // longer written to.
        stream_ = &connection;
        ++streams_;
        connection.beginChunked();
        if (!stallStreams_)
            connection.writeChunk(Json::write(replies));
    } else if (handshaking && handshakeDelay_ > 0) {
        // The client may hang up during the delay, hence the guarded pointer and the check for an
        // open connection. The body is built now, so script changes made meanwhile don't reach it.
        QPointer<HttpDoubleConnection> slow(&connection);
        const QByteArray body = Json::write(replies);
        Scheduler::instance().after(this, QStringLiteral("handshakeReply"), handshakeDelay_, [slow, body] {
            if (slow && slow->isOpen())
                slow->reply(200, body);
        });
    } else if (holdAcknowledgements_ && !later.isEmpty()) {
        // Only POSTs with at least one result are held; if each request was refused, the answer
        // goes out at once.
        heldAcks_.append({&connection, Json::write(replies)});
    } else {
        connection.reply(200, Json::write(replies));
    }
    if (later.isEmpty())
        return;
    // Held results of several POSTs join one list and leave as a single chunk, while results due
    // after the acknowledgement keep one chunk per POST.
    if (resultTiming_ == ResultTiming::Held) {
        for (const Value& m : later)
            heldResults_.append(m);
    } else if (resultTiming_ == ResultTiming::AfterAck) {
        // The results come on the stream, after the acknowledgement.
        resultsDue_.append(later);
        // The zero timer lets the reply above be written first. A push made before it fires sends
        // these results itself, and the timer then finds nothing to do. Held acknowledgements
        // don't delay the results.
        QTimer::singleShot(0, this, [this] { writeResultsDue(); });
    }
}

int CometdDouble::releaseHeldResults()
{
    // The store is emptied before the push, so without an open stream the results are gone and the
    // answer is 0.
    const List held = std::exchange(heldResults_, List());
    if (held.isEmpty())
        return 0;
    return pushMessages(held) ? held.size() : 0;
}

int CometdDouble::releaseAcknowledgements() { return releaseHeldReplies(heldAcks_); }

int CometdDouble::pushAllSubscriptions()
{
    int n = 0;
    // The hash sets the order of these pushes, not the order of subscribing.
    for (auto it = subscriptions_.constBegin(); it != subscriptions_.constEnd(); ++it)
        n += pushSubscription(it.key()) ? 1 : 0;
    return n;
}

Dict CometdDouble::handshake(const Dict& message)
{
    ++handshakes_;
    // A refusal counts as a handshake but leaves the current client id valid and a scripted next
    // id waiting for the next success.
    if (!handshakeSuccessful_) {
        Dict refused{{kChannel, QStringLiteral("/meta/handshake")}, {kSuccessful, false},
                     {QStringLiteral("error"), QStringLiteral("handshake refused")}};
        if (!handshakeAdvice_.isNull())
            refused.insert(kAdvice, handshakeAdvice_);
        copyId(message, refused);
        return refused;
    }
    // A scripted id is used once and doesn't advance the counter: after "fd719b82", a scripted id
    // and then "fd719b83" follow. The new id replaces the old one, so messages that carry the old
    // one are refused.
    if (!nextClientId_.isEmpty()) {
        clientId_ = nextClientId_;
        nextClientId_.clear();
    } else {
        clientId_ = QString::number(clientCounter_++, 16);
    }
    Dict reply{{QStringLiteral("supportedConnectionTypes"), List{QStringLiteral("long-polling"), QStringLiteral("streaming")}},
               {kSuccessful, true},
               {QStringLiteral("version"), QStringLiteral("1.0")}};
    if (!handshakeAdvice_.isNull())
        reply.insert(kAdvice, handshakeAdvice_);
    reply.insert(kChannel, QStringLiteral("/meta/handshake"));
    reply.insert(kClientId, clientId_);
    copyId(message, reply);
    return reply;
}

Dict CometdDouble::connect(const Dict& message, bool& streaming)
{
    const QString id = message.value(kClientId).toString();
    // Before the first handshake clientId_ is empty, and a connect without an id would match it
    // but for the check for empty. The advice sends the client back to the handshake without a
    // wait.
    if (id.isEmpty() || id != clientId_) {
        Dict invalid{{QStringLiteral("error"), QStringLiteral("invalid clientId")}, {kSuccessful, false}, {kClientId, Value()}};
        copyId(message, invalid);
        invalid.insert(QStringLiteral("timestamp"), timestamp());
        invalid.insert(kAdvice, Dict{{QStringLiteral("reconnect"), QStringLiteral("handshake")}, {QStringLiteral("interval"), 0}});
        invalid.insert(kChannel, QStringLiteral("/meta/connect"));
        return invalid;
    }
    // The flag is only ever raised here, so one streaming connect is enough to turn the whole POST
    // into a stream.
    if (message.value(QStringLiteral("connectionType")).toString() == QLatin1String("streaming"))
        streaming = true;
    Dict reply{{kSuccessful, true}, {kAdvice, connectAdvice_}, {kChannel, QStringLiteral("/meta/connect")},
               {QStringLiteral("timestamp"), timestamp()}};
    copyId(message, reply);
    reply.insert(kClientId, id);
    return reply;
}

Dict CometdDouble::subscribe(const Dict& message)
{
    const QString id = message.value(kClientId).toString();
    // Only acknowledges: the channel isn't stored, and pushes are not checked against it.
    Dict reply{{kChannel, QStringLiteral("/meta/subscribe")},
               {QStringLiteral("subscription"), message.value(QStringLiteral("subscription"))},
               {kSuccessful, subscribeSuccessful_ && !id.isEmpty() && id == clientId_}};
    if (!reply.value(kSuccessful).toBool())
        reply.insert(QStringLiteral("error"), id == clientId_ ? QStringLiteral("subscription refused") : QStringLiteral("invalid clientId"));
    reply.insert(kClientId, id);
    copyId(message, reply);
    return reply;
}

Dict CometdDouble::slim(const Dict& message, List& later)
{
    const QString channel = message.value(kChannel).toString();
    const Value id = message.value(kId);
    const QString client = message.value(kClientId).toString();
    if (client.isEmpty() || client != clientId_) {
        return Dict{{kId, id},
                    {QStringLiteral("timestamp"), timestamp()},
                    {kClientId, Value()},
                    {kChannel, channel},
                    {kAdvice, Dict{{QStringLiteral("reconnect"), QStringLiteral("handshake")}, {QStringLiteral("interval"), 0}}},
                    {QStringLiteral("error"), QStringLiteral("invalid clientId")},
                    {kSuccessful, false}};
    }
    const Dict data = message.value(QStringLiteral("data")).toDict();
    const List request = data.isNull() ? List() : data.value(QStringLiteral("request")).toList();
    // A request is the player followed by the command words: ["p1", ["status", "-"]] gives the
    // player "p1" and the command "status".
    const List words = request.isNull() ? List() : request.at(1).toList();
    const QString command = words.isNull() ? QString() : words.at(0).toString();
    const QString response = data.isNull() ? QString() : data.value(QStringLiteral("response")).toString();
    const QString player = request.isNull() ? QString() : request.at(0).toString();
    const Dict ack{{kClientId, client}, {kId, id}, {kChannel, channel}, {kSuccessful, true}};
    // The entry is found by command and player, so an unsubscribe must repeat the request words.
    // It is acknowledged even if there was no such subscription.
    if (channel == QLatin1String("/slim/unsubscribe")) {
        subscriptions_.remove(subscriptionKey(command, player));
        return ack;
    }
    const Value reply = replyFor(words, player);
    // Nobody answers this command: no result is queued and no subscription kept.
    if (reply.isNull()) {
        return Dict{{kChannel, channel}, {kSuccessful, false},
                    {QStringLiteral("error"), QStringLiteral("invalid request: Unknown in dispatch table")}, {kId, id}};
    }
    // Ids come back as texts on the stream, as the server sends them.
    const Value idText = id.isNull() ? Value() : Value(id.toString());
    // The reply was worked out when the request came, so a result held back doesn't follow later
    // changes to the script.
    later.append(Dict{{kId, idText}, {QStringLiteral("data"), reply}, {QStringLiteral("ext"), Dict{{QStringLiteral("priority"), QString()}}},
                      {kChannel, response}});
    // Subscribing again with the same command and player replaces the entry, so later pushes use
    // the newest channel and id.
    if (channel == QLatin1String("/slim/subscribe"))
        subscriptions_.insert(subscriptionKey(command, player), Subscription{response, idText, words, player});
    return ack;
}

QString CometdDouble::subscriptionKey(const QString& command, const QString& playerID)
{
    // "serverstatus" without a player stays as it is; "status" for "p1" becomes "status@p1".
    return playerID.isEmpty() ? command : command + u'@' + playerID;
}

Value CometdDouble::replyFor(const List& words, const QString& playerID) const
{
    const QString command = words.isNull() ? QString() : words.at(0).toString();
    const auto it = replies_.constFind(command);
    // A scripted reply wins for every player. One scripted as null ends the search too, which
    // makes slim() refuse the command.
    if (it != replies_.constEnd())
        return *it;
    if (responder_ && !words.isNull()) {
        const Value answer = responder_(playerID, words);
        if (!answer.isNull())
            return answer;
    }
    for (const Responder& responder : responders_) {
        const Value answer = words.isNull() ? Value() : responder(playerID, words);
        if (!answer.isNull())
            return answer;
    }
    return words.isNull() ? Value() : ServerStatusData::answer(words);
}

bool CometdDouble::push(const QString& channel, const Value& data, const Value& id)
{
    Dict m{{kChannel, channel}};
    if (!id.isNull())
        m.insert(kId, id);
    m.insert(QStringLiteral("data"), data);
    return pushMessages(List{m});
}

bool CometdDouble::pushMessages(const List& messages)
{
    // Results still due go first, so a push made right after a request can't overtake its answer.
    writeResultsDue();
    if (!hasStream())
        return false;
    stream_->writeChunk(Json::write(messages));
    return true;
}

bool CometdDouble::writeResultsDue()
{
    // Taken out before the stream is checked: results due while no stream is open are dropped, not
    // saved for the next one.
    const QList<List> due = std::exchange(resultsDue_, {});
    if (due.isEmpty() || !hasStream())
        return false;
    for (const List& chunk : due)
        stream_->writeChunk(Json::write(chunk));
    return true;
}

bool CometdDouble::pushChunks(const QList<QByteArray>& bodies)
{
    if (!hasStream())
        return false;
    QByteArray all;
    for (const QByteArray& b : bodies)
        all += HttpDoubleConnection::chunk(b);
    // The framing is added here and the bytes joined, so the client can meet several chunks in one
    // read. Results still due are not flushed first, unlike in pushMessages().
    stream_->write(all);
    return true;
}

bool CometdDouble::pushRaw(const QByteArray& bytes)
{
    if (!hasStream())
        return false;
    // No framing is added: the caller supplies the chunk sizes, and can so send half a chunk or a
    // broken one.
    stream_->write(bytes);
    return true;
}

bool CometdDouble::forceReconnect(const Dict& advice)
{
    Dict m{{kChannel, QStringLiteral("/meta/connect")}, {kSuccessful, false}, {QStringLiteral("error"), QStringLiteral("forced reconnect")}};
    if (!advice.isNull())
        m.insert(kAdvice, advice);
    // Only the message is sent. The stream stays open and the client id valid until the client
    // acts on it.
    return pushMessages(List{m});
}

bool CometdDouble::pushSubscription(const QString& command) { return pushSubscription(command, QString()); }

bool CometdDouble::pushSubscription(const QString& command, const QString& playerID)
{
    const auto it = subscriptions_.constFind(subscriptionKey(command, playerID));
    if (it == subscriptions_.constEnd())
        return false;
    // The reply is asked for anew, so it shows the present state, under the id and channel of the
    // subscription.
    return pushMessages(List{Dict{{kId, it->id}, {QStringLiteral("data"), replyFor(it->words, it->player)},
                                  {QStringLiteral("ext"), Dict{{QStringLiteral("priority"), QString()}}}, {kChannel, it->response}}});
}

bool CometdDouble::stallStream()
{
    if (!hasStream())
        return false;
    stream_->goSilent();
    return true;
}

void CometdDouble::endStream()
{
    if (!hasStream())
        return;
    // The last chunk has to be queued before the close, or the client would see a broken stream
    // instead of a finished one.
    stream_->endChunked();
    stream_->closeWhenWritten();
}
