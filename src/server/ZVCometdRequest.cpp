/*
 * Sends Cometd messages by POST and leaves it to the notification stream to deliver their data.
 * addCommand() builds a message and registers the target on its response channel; constructBody()
 * then packs the queued messages into one body. What the POST returns is read as acknowledgements,
 * which go to the feedback or error action. Each message records whether its notifier is
 * registered, so that dropping or renumbering it keeps the stream in step. setTarget() has to come
 * before addCommand(), which registers with the target and action it finds at that moment.
 */
#include "ZVCometdRequest.h"

#include "DictionaryZorvo.h"
#include "Json.h"
#include "Log.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <algorithm>

namespace {
QString channelName(int kind)
{
    switch (kind) {
    case ZVCometdRequest::Request:
        return QStringLiteral("/slim/request");
    case ZVCometdRequest::Subscribe:
        return QStringLiteral("/slim/subscribe");
    case ZVCometdRequest::Unsubscribe:
        return QStringLiteral("/slim/unsubscribe");
    // An unknown kind gives an empty name, which makes addCommand() refuse the message with -1.
    default:
        return QString();
    }
}
}

ZVCometdRequest::ZVCometdRequest(ZVServer* server, ZVPlayer* player) : ZVJSONRPCRequest(server, player) {}

ZVCometdRequest::~ZVCometdRequest()
{
    if (ZVServer* s = server()) {
        // This removes the notifiers whose target is the request itself; those registered for
        // another target are not dropped here.
        if (ZVNotificationStream* stream = s->notificationStream())
            stream->removeNotifiersForTarget(this);
    }
}

std::unique_ptr<ZVCometdRequest> ZVCometdRequest::create(ZVServer* server, ZVPlayer* player, bool createInvalid)
{
    // Replies travel over the stream, so without createInvalid a request is made only when the
    // server's stream is subscribed.
    if (!createInvalid && !(server && server->streamIsSubscribed()))
        return nullptr;
    return std::unique_ptr<ZVCometdRequest>(new ZVCometdRequest(server, player));
}

ZVCometdRequest* ZVCometdRequest::RequestWithServer(ZVServer* server, ZVPlayer* player)
{
    std::unique_ptr<ZVCometdRequest> request = create(server, player);
    return request ? addToHeap(std::move(request)) : nullptr;
}

void ZVCometdRequest::setTarget(QObject* target, MessageAction data, FeedbackAction feedback, ErrorAction error)
{
    setTargetObject(target);
    dataAction_ = std::move(data);
    feedback_ = std::move(feedback);
    setErrorAction(std::move(error));
}

// --- Messages ------------------------------------------------------------------------------

QString ZVCometdRequest::responseChannel(const ZVServer& server, int kind, const QString& channel, const QString& playerID,
                                         bool withPlayer)
{
    const QString client = server.clientId();
    // For client "ab", a request without a channel gets "/ab/slim/request"; channel "/x" gives
    // "/ab/x/p1" with player "p1" and "/ab/x" without one.
    if (kind == Request && channel.isEmpty())
        return QStringLiteral("/%1/slim/request").arg(client);
    if (withPlayer)
        return QStringLiteral("/%1%2/%3").arg(client, channel, playerID);
    return QStringLiteral("/%1%2").arg(client, channel);
}

int ZVCometdRequest::addCommand(int kind, const Value& fragment, const QString& channel)
{
    ZVServer* s = server();
    const QString name = channelName(kind);
    if (!s || name.isEmpty()) {
        Log::line(QStringLiteral("No message of kind %1").arg(kind));
        return -1;
    }
    const std::optional<List> words = commandWords(fragment);
    if (!words) {
        Log::line(QStringLiteral("Not a command: %1").arg(fragment.debugText()));
        return -1;
    }
    Message m;
    m.kind = kind;
    m.id = s->newRequestID();
    m.channel = responseChannel(*s, kind, channel, playerID(), hasPlayer());
    // The words stay values: whatever a text holds, it is one word.
    const Dict data{{QStringLiteral("request"), List{playerID(), *words}}, {QStringLiteral("response"), m.channel}};
    m.body = Dict{{QStringLiteral("id"), m.id},
                  {QStringLiteral("channel"), name},
                  {QStringLiteral("clientId"), s->clientId()},
                  {QStringLiteral("data"), data}};
    // A request's reply comes once, under its id; a subscription pushes under any id.
    m.notifierID = kind == Request ? m.id : 0;
    ZVNotificationStream* stream = s->notificationStream();
    if (stream && target() && dataAction_.isSet()) {
        m.stream = stream;
        m.target = target();
        // Registered while the message is being queued, before the POST that carries it, so an
        // early reply finds its notifier.
        m.registered = stream->addNotifierChannel(m.channel, m.notifierID, target(), dataAction_);
    }
    const int id = m.id;
    messages_.push_back(std::move(m));
    return id;
}

ZVCometdRequest::Message* ZVCometdRequest::messageWithID(int id)
{
    const auto it = std::find_if(messages_.begin(), messages_.end(), [id](const Message& m) { return m.id == id; });
    return it == messages_.end() ? nullptr : &*it;
}

void ZVCometdRequest::dropNotifier(Message& message)
{
    // The flag makes a second drop harmless, which matters because failure, cancelling and removal
    // can all reach the same message.
    if (!message.registered)
        return;
    message.registered = false;
    // The name must be the one used at registration, so the action should not be exchanged while
    // messages are registered.
    if (message.stream)
        message.stream->removeNotifier(message.channel, message.notifierID, message.target, dataAction_.name);
}

void ZVCometdRequest::removeCommandWithID(int id)
{
    const auto it = std::find_if(messages_.begin(), messages_.end(), [id](const Message& m) { return m.id == id; });
    if (it == messages_.end())
        return;
    dropNotifier(*it);
    messages_.erase(it);
}

void ZVCometdRequest::removeAllCommands()
{
    for (Message& m : messages_)
        dropNotifier(m);
    messages_.clear();
}

// Gives the first queued message a new id so that it can be sent again, and returns that id, or -1
// without a message or server. A request's notifier listens under the old id, so it is removed
// before the change and added again under the new one. A subscription listens under 0 and keeps
// its notifier.
int ZVCometdRequest::recycleSingleRequest()
{
    ZVServer* s = server();
    if (messages_.empty() || !s)
        return -1;
    Message& m = messages_.front();
    const bool follow = m.registered && m.kind == Request;
    if (follow)
        dropNotifier(m);
    m.id = s->newRequestID();
    // The body carries its own copy of the id and must change with it, or the acknowledgement
    // could not be matched to the message.
    m.body.insert(QStringLiteral("id"), m.id);
    if (m.kind == Request)
        m.notifierID = m.id;
    if (follow && m.stream && m.target)
        m.registered = m.stream->addNotifierChannel(m.channel, m.notifierID, const_cast<QObject*>(m.target), dataAction_);
    return m.id;
}

List ZVCometdRequest::cmds() const
{
    List out;
    for (const Message& m : messages_)
        out.append(m.body);
    return out;
}

QList<int> ZVCometdRequest::IDs() const
{
    QList<int> out;
    for (const Message& m : messages_)
        out.append(m.id);
    return out;
}

// --- The POST ------------------------------------------------------------------------------

ZVJSONRPCRequest::HttpCall ZVCometdRequest::constructRequest() const
{
    HttpCall call;
    const ZVServer* s = server();
    if (!s)
        return call;
    call.url = s->cometURL();
    call.headers = {{"Content-Type", "text/json"}, {"User-Agent", userAgent()}, {"Accept-Language", s->language().toUtf8()}};
    return call;
}

QByteArray ZVCometdRequest::constructBody() const { return Json::write(cmds()); }

// No data is expected after a failed POST, so the notifiers go; the messages themselves stay in
// the list.
void ZVCometdRequest::evaluateConnectionError()
{
    for (Message& m : messages_)
        dropNotifier(m);
}

void ZVCometdRequest::connectionDidFinishLoading(const QByteArray& body)
{
    const Json::ParseResult parsed = Json::parse(body);
    // This runs before the acknowledgements are handled; in a ZVCometdLoader it may already send
    // the next page, so messages_ can hold a newer message by then.
    collect();
    if (!parsed.ok || !(parsed.value.isDict() || parsed.value.isList())) {
        Log::line(QStringLiteral("no JSON value!"));
        // An unreadable answer confirms none of the messages, so all of them stop waiting for
        // data.
        for (Message& m : messages_)
            dropNotifier(m);
        reportError(ZVRequestOutcome::unexpected(QString::fromUtf8(body)));
        return;
    }
    setOutcome(ZVRequestOutcome::success());
    // The feedback or error action may delete this request, so the loop checks before each further
    // acknowledgement.
    QPointer<ZVCometdRequest> self(this);
    // A single dictionary is wrapped in a list, so both forms of answer take the same path.
    const List acks = parsed.value.isList() ? parsed.value.toList() : List{parsed.value};
    for (const Value& ack : acks) {
        if (!self)
            return;
        const Dict a = ack.toDict();
        if (!a.isNull())
            processAcknowledgement(a);
    }
}

void ZVCometdRequest::processAcknowledgement(const Dict& ack)
{
    const Value successful = ack.value(QStringLiteral("successful"));
    // Entries whose "successful" is not a number are passed over without feedback or error.
    if (!successful.isNumber())
        return;
    const Value error = ack.value(QStringLiteral("error"));
    // An "error" entry counts as a failure even when "successful" is true.
    const bool failed = !error.isNull() || !successful.toBool();
    if (failed) {
        // Its data will not come: nobody waits for it, error action or not.
        const int64_t id = intNumForKey(ack, QStringLiteral("id")).toInt();
        // Without a usable id the failure can be pinned to a message only if exactly one is
        // queued; with several, no notifier is dropped.
        Message* m = id != 0 ? messageWithID(int(id)) : (messages_.size() == 1 ? &messages_.front() : nullptr);
        if (m)
            dropNotifier(*m);
        if (hasErrorAction() && !isCancelled()) {
            // An error action takes the failure and ends the handling. Without one, the failure is
            // kept as the outcome and the acknowledgement still goes to the feedback action.
            reportError(ZVRequestOutcome::serverError(textForm(error)));
            return;
        }
        setOutcome(ZVRequestOutcome::serverError(textForm(error)));
    }
    if (feedback_ && mayAct())
        feedback_(ack, player());
}

void ZVCometdRequest::cancel()
{
    for (Message& m : messages_) {
        // Only replies to requests are given up here; a subscription's notifier stays, unless its
        // target is this request, which the sweep below covers.
        if (m.kind == Request)
            dropNotifier(m);
    }
    if (ZVServer* s = server()) {
        if (ZVNotificationStream* stream = s->notificationStream())
            stream->removeNotifiersForTarget(this);
    }
    ZVJSONRPCRequest::cancel();
}
