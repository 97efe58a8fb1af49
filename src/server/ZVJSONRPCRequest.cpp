/*
 * Runs one HTTP exchange at a time for each request object. call() resets the state, asks
 * constructBody() and constructRequest() what to send and starts a transfer; the reply's signals
 * then lead through responseArrived(), dataArrived() and transferFinished() to
 * connectionDidFinishLoading(), or to fail(). A redirect or a 401 drops the reply and may start
 * another transfer within the same call. collect() ends the call and lets a one-shot request leave
 * the heap before its actions run. syncCall() takes the same path inside a local event loop and
 * receives the outcome in place of the actions.
 */
#include "ZVJSONRPCRequest.h"

#include "CredentialStore.h"
#include "Json.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVAuthChallenge.h"
#include "ZVPlayer.h"
#include "ZVRequestHeap.h"
#include "ZVServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {
const QString kIdleTimeoutName = QStringLiteral("requestIdleTimeout");

// Held in a static of its own because a post routine is a plain function that can capture nothing,
// so it must find the manager by itself.
QPointer<QNetworkAccessManager>& mainThreadManager()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

// One manager per thread: the cover loaders run their requests on their own thread.
QNetworkAccessManager& networkManager()
{
    // A manager may be used only in the thread it lives in. The QPointer turns null when the
    // manager is deleted, so the next request makes a new one instead of using a dangling pointer.
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        auto* m = new QNetworkAccessManager();
        QCoreApplication* app = QCoreApplication::instance();
        QThread* thread = QThread::currentThread();
        if (app && thread == app->thread()) {
            // Deleted while the application object still stands: as its child alone it would go
            // only afterwards, and its network thread, still handling an event then, crashes.
            m->setParent(app);
            if (!mainThreadManager())
                qAddPostRoutine([] { delete mainThreadManager().data(); });
            mainThreadManager() = m;
        } else {
            // The direct connection posts the deletion from the ending thread itself, which still
            // handles deferred deletions after finished().
            QObject::connect(thread, &QThread::finished, m, &QObject::deleteLater, Qt::DirectConnection);
        }
        manager = m;
    }
    return *manager;
}

bool onSchedulerThread() { return QThread::currentThread() == Scheduler::instance().thread(); }

int defaultPort(const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; }

// Ports are compared with the defaults filled in: an http address without a port matches port 80,
// while https on the same host does not match, as scheme and port both differ.
bool sameOrigin(const QUrl& a, const QString& scheme, const QString& host, int port)
{
    return a.scheme() == scheme && a.host().compare(host, Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == port;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }
}

// --- Construction ---------------------------------------------------------------------------

ZVJSONRPCRequest::ZVJSONRPCRequest(ZVServer* server, ZVPlayer* player)
    : QObject(nullptr), server_(server), player_(player), hasPlayer_(player != nullptr), playerID_(player ? player->playerID() : QString())
{
    watch(server, player);
}

void ZVJSONRPCRequest::watch(ZVServer* server, ZVPlayer* player)
{
    // The old watches go first, or the end of a former server or player would still cancel this
    // request after a rebind().
    QObject::disconnect(serverWatch_);
    QObject::disconnect(playerWatch_);
    // A request for a server or player that goes away can only end.
    if (server)
        serverWatch_ = connect(server, &QObject::destroyed, this, [this] { cancel(); });
    if (player)
        playerWatch_ = connect(player, &QObject::destroyed, this, [this] { cancel(); });
}

// Points the request at another server or player. A command already built keeps the former
// player's id in its JSON until setFragment() runs again.
void ZVJSONRPCRequest::rebind(ZVServer* server, ZVPlayer* player, bool forPlayer)
{
    server_ = server;
    player_ = forPlayer ? player : nullptr;
    hasPlayer_ = forPlayer;
    playerID_ = forPlayer && player ? player->playerID() : QString();
    watch(server, player_.data());
}

ZVJSONRPCRequest::ZVJSONRPCRequest(ZVServer* server, ZVPlayer* player, const Value& fragment) : ZVJSONRPCRequest(server, player)
{
    setFragment(fragment);
}

ZVJSONRPCRequest::~ZVJSONRPCRequest()
{
    cancelled_ = true;
    dropTransfer();
    // syncCall() may still be waiting on the stack; leaving its loop lets it find the request gone
    // and return without touching a member.
    if (syncLoop_)
        syncLoop_->quit();
    if (onSchedulerThread())
        Scheduler::instance().cancelAll(this);
}

// Builds the body once, ahead of any call(). For player id "p1" and the words "pause" and "1",
// "params" becomes ["p1", ["pause", "1"]]. A fragment that is no command only marks the request,
// and call() then fails instead of sending an empty body.
void ZVJSONRPCRequest::setFragment(const Value& fragment)
{
    const std::optional<List> words = commandWords(fragment);
    fragmentValid_ = words.has_value();
    if (!words) {
        Log::line(QStringLiteral("Not a command: %1").arg(fragment.debugText()));
        JSONString_.clear();
        return;
    }
    // Built as a value and written: no word of the command can break out of its string.
    const Dict body{{QStringLiteral("id"), 1},
                    {QStringLiteral("method"), QStringLiteral("slim.request")},
                    {QStringLiteral("params"), List{playerID_, *words}}};
    JSONString_ = Json::write(body);
}

ZVJSONRPCRequest* ZVJSONRPCRequest::RequestWithServer(ZVServer* server, ZVPlayer* player, const Value& fragment)
{
    return addToHeap(std::make_unique<ZVJSONRPCRequest>(server, player, fragment));
}

void ZVJSONRPCRequest::setTarget(QObject* target, ResultAction action, ErrorAction error)
{
    setTargetObject(target);
    action_ = std::move(action);
    errorAction_ = std::move(error);
}

void ZVJSONRPCRequest::setTargetObject(QObject* target)
{
    if (targetWatch_)
        QObject::disconnect(targetWatch_);
    target_ = target;
    // target_ clears itself when the target is destroyed, while targetKey_ keeps the bare address.
    // From the two, mayAct() tells a target that has gone from one that was never set, and the
    // heap's cancel functions can still match the address after target_ is null.
    targetKey_ = target;
    // A target that goes away takes its requests with it. A request that is its
    // own target needs no watch: its destroyed signal comes when only the
    // QObject part is left, too late to cancel.
    if (target && target != this)
        targetWatch_ = connect(target, &QObject::destroyed, this, [this] { cancel(); });
}

QObject* ZVJSONRPCRequest::target() const { return target_.data(); }
ZVServer* ZVJSONRPCRequest::server() const { return server_.data(); }
ZVPlayer* ZVJSONRPCRequest::player() const { return player_.data(); }

bool ZVJSONRPCRequest::mayAct() const { return !cancelled_ && (!targetKey_ || target_); }

// --- Command fragments -----------------------------------------------------------------------

std::optional<List> ZVJSONRPCRequest::commandWords(const Value& fragment)
{
    // A command may be a list of words, JSON text holding such a list, or a dict with the words
    // under "cmd" and optional named parameters under "params".
    if (fragment.isList())
        return fragment.toList().deepCopy();
    if (fragment.isString()) {
        const Json::ParseResult parsed = Json::parse(fragment.toString().toUtf8());
        if (!parsed.ok || !parsed.value.isList())
            return std::nullopt;
        return parsed.value.toList();
    }
    const Dict command = fragment.toDict();
    if (command.isNull())
        return std::nullopt;
    const List cmd = command.value(QStringLiteral("cmd")).toList();
    if (cmd.isNull())
        return std::nullopt;
    // A copy, because the parameters are appended to it and the caller's fragment must stay as it
    // was.
    List words = cmd.deepCopy();
    appendParameterWords(words, command.value(QStringLiteral("params")).toDict());
    return words;
}

// Turns named parameters into "key:value" words: {"sort": "new", "tags": null} adds "sort:new" and
// nothing for "tags". A nested dict or list is written as JSON after the colon.
void ZVJSONRPCRequest::appendParameterWords(List& words, const Dict& params)
{
    if (params.isNull())
        return;
    for (const auto& [key, value] : params.entries()) {
        if (value.isNull())
            continue;
        const QString text = value.isDict() || value.isList() ? QString::fromUtf8(Json::write(value)) : value.toString();
        words.append(key + u':' + text);
    }
}

QByteArray ZVJSONRPCRequest::userAgent()
{
    static const QByteArray agent = QByteArrayLiteral("Zorvo/") + QByteArrayLiteral(KALVEX_VERSION);
    return agent;
}

// --- The request -------------------------------------------------------------------------------

ZVJSONRPCRequest::HttpCall ZVJSONRPCRequest::constructRequest() const
{
    HttpCall call;
    if (!server_)
        return call;
    call.url = server_->url();
    call.headers = {{"Content-Type", "application/json"}, {"User-Agent", userAgent()}};
    return call;
}

QByteArray ZVJSONRPCRequest::constructBody() const { return JSONString_; }

void ZVJSONRPCRequest::call()
{
    // Calling again while a transfer runs ends that one silently: its reply is dropped, no action
    // hears of it, and a credential still awaited for it will be ignored.
    cleanup();
    cancelled_ = false;
    busy_ = true;
    outcome_ = ZVRequestOutcome();
    redirects_ = 0;
    challengeFailures_ = 0;
    authorization_.reset();

    // These early failures take the same way as a lost connection, so the error action can run
    // before call() returns.
    if (!server_ || !fragmentValid_) {
        fail(ZVRequestOutcome::cannotConnect(server_ ? QStringLiteral("no command") : QStringLiteral("no server")));
        return;
    }
    // Body and request are built once per call and kept, since a 307, a 308 or an answered
    // challenge sends them again.
    sendingBody_ = constructBody();
    sending_ = constructRequest();
    const QUrl& url = sending_.url;
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty()) {
        fail(ZVRequestOutcome::cannotConnect(QStringLiteral("no address: ") + url.toString()));
        return;
    }
    startTransfer(url);
}

// Starts one round of the call. The url can differ from sending_.url after a redirect. Reply state
// and idle timer start afresh each round, while the redirect count and the authorization last for
// the whole call.
void ZVJSONRPCRequest::startTransfer(const QUrl& url)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : sending_.headers)
        request.setRawHeader(name, value);
    // Redirects and challenges are handled here, so that a credential never follows to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The credential goes only to the scheme, host and port that asked for it. A redirect
    // elsewhere is sent without it, and one leading back carries it again.
    if (authorization_ && sameOrigin(url, authorization_->scheme, authorization_->host, authorization_->port))
        request.setRawHeader("Authorization", authorization_->header);
    // The idle timer below works only on the scheduler's thread; on others Qt's own timeout, given
    // in milliseconds, takes its place.
    if (!onSchedulerThread())
        request.setTransferTimeout(int(kIdleTimeout * 1000));

    responseSeen_ = false;
    status_ = 0;
    replyBody_.clear();
    QNetworkAccessManager& manager = networkManager();
    if (sending_.method == "GET")
        reply_ = manager.get(request);
    else if (sending_.method == "POST")
        reply_ = manager.post(request, sendingBody_);
    else
        reply_ = manager.sendCustomRequest(request, sending_.method, sendingBody_);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &ZVJSONRPCRequest::responseArrived);
    connect(reply_, &QNetworkReply::readyRead, this, &ZVJSONRPCRequest::dataArrived);
    connect(reply_, &QNetworkReply::finished, this, &ZVJSONRPCRequest::transferFinished);
    armIdleTimeout();
}

// Restarted with each chunk that arrives, so kIdleTimeout limits the silence and not the length of
// a transfer. No timer runs while a challenge waits for its credential, because dropTransfer() has
// cancelled it.
void ZVJSONRPCRequest::armIdleTimeout()
{
    if (!onSchedulerThread())
        return;
    Scheduler& scheduler = Scheduler::instance();
    scheduler.cancel(this, kIdleTimeoutName);
    scheduler.after(this, kIdleTimeoutName, kIdleTimeout, [this] {
        if (reply_)
            fail(ZVRequestOutcome::connectError(QStringLiteral("timed out")));
    });
}

void ZVJSONRPCRequest::dropTransfer()
{
    if (onSchedulerThread())
        Scheduler::instance().cancel(this, kIdleTimeoutName);
    if (!reply_)
        return;
    QNetworkReply* reply = reply_.data();
    // Cleared before the reply is let go, since the handlers read a null reply_ as the end of the
    // transfer.
    reply_ = nullptr;
    reply->disconnect(this);
    // Its deletion stops the transfer (an abort here would clash with the
    // error the reply may still report for itself); nothing of it reaches us any more.
    reply->deleteLater();
}

// Judges status and headers once per transfer, whichever signal comes first. The other two
// handlers call it as well and then test reply_ again, because a failure or a waiting challenge in
// here can leave none.
void ZVJSONRPCRequest::responseArrived()
{
    if (!reply_ || responseSeen_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status, as when the connection was refused, nothing is decided here;
    // transferFinished() reports the error.
    if (!status.isValid())
        return;
    responseSeen_ = true;
    status_ = status.toInt();
    replyBody_.clear();  // a response starts a new body
    // A relative Location is resolved against the address that sent it. A redirect status without
    // a Location falls through and is reported as a plain status error.
    if (isRedirect(status_) && reply_->hasRawHeader("Location")) {
        redirect(status_, reply_->url().resolved(QUrl::fromEncoded(reply_->rawHeader("Location"))));
        return;
    }
    if (status_ == 401) {
        meetChallenge(reply_->rawHeader("WWW-Authenticate"));
        return;
    }
    // One error, and the body of the refusal never reaches an action.
    if (status_ != 200) {
        fail(ZVRequestOutcome::httpStatusError(status_));
        return;
    }
    // A declared length past the limit ends the transfer at once. A missing length, or one too
    // small for what follows, is caught by takeReplyBytes() as the bytes come in.
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxReplyBytes_)
        fail(ZVRequestOutcome::connectError(QStringLiteral("reply body of %1 bytes, dropped").arg(length.toLongLong()), status_));
}

// With a limit of 100 bytes and 90 held, 10 more are taken and 11 end the call. False means that
// fail() has already run, and its error action may have destroyed this request, so callers return
// without touching a member.
bool ZVJSONRPCRequest::takeReplyBytes()
{
    // Looked at before it is read: what is past the limit is never copied.
    if (replyBody_.size() + reply_->bytesAvailable() > maxReplyBytes_) {
        fail(ZVRequestOutcome::connectError(QStringLiteral("reply body past %1 bytes, dropped").arg(maxReplyBytes_), status_));
        return false;
    }
    replyBody_ += reply_->readAll();
    return true;
}

void ZVJSONRPCRequest::dataArrived()
{
    if (!reply_)
        return;
    responseArrived();
    if (!reply_ || !takeReplyBytes())
        return;
    armIdleTimeout();
}

void ZVJSONRPCRequest::transferFinished()
{
    if (!reply_)
        return;
    responseArrived();
    if (!reply_)
        return;
    // An error can still follow a 200, when the connection breaks in the middle of the body; the
    // part received is then dropped and never parsed.
    const QNetworkReply::NetworkError error = reply_->error();
    if (error != QNetworkReply::NoError || status_ != 200) {
        const QString why = error != QNetworkReply::NoError ? reply_->errorString() : QStringLiteral("no HTTP status");
        fail(ZVRequestOutcome::connectError(why, status_));
        return;
    }
    if (!takeReplyBytes())
        return;
    // Moved into a local because the handlers call collect(), which clears replyBody_, and may
    // read the body after that.
    const QByteArray body = std::exchange(replyBody_, QByteArray());
    dropTransfer();
    // A waiting syncCall() gets the raw body; connectionDidFinishLoading() and the actions are
    // passed over.
    if (syncSink_) {
        finishSync(ZVRequestOutcome::success(), body);
        return;
    }
    connectionDidFinishLoading(body);
}

void ZVJSONRPCRequest::redirect(int status, const QUrl& location)
{
    dropTransfer();
    const bool web = location.scheme() == QLatin1String("http") || location.scheme() == QLatin1String("https");
    // The count covers the whole call, challenges in between included, so a redirect loop ends
    // after kMaxRedirects hops. A Location with a scheme other than http or https is refused.
    if (++redirects_ > kMaxRedirects || !location.isValid() || !web) {
        fail(ZVRequestOutcome::connectError(QStringLiteral("redirected to ") + location.toString(), status));
        return;
    }
    // As browsers do: a 303, and a POST answered by 301 or 302, continue as GET.
    if (status == 303 || ((status == 301 || status == 302) && sending_.method == "POST")) {
        // Changed in sending_ itself, so later hops and challenge answers stay GET as well. A 307
        // or 308 skips this and repeats method and body at the new address.
        sending_.method = "GET";
        sendingBody_.clear();
    }
    startTransfer(location);
}

// --- Challenges -------------------------------------------------------------------------------

void ZVJSONRPCRequest::meetChallenge(const QByteArray& field)
{
    // Read before dropTransfer() clears reply_: after a redirect the address that asks is not the
    // one in sending_.url.
    const QUrl url = reply_ ? reply_->url() : sending_.url;
    dropTransfer();
    const QUrl base = server_ ? server_->baseURL() : QUrl();
    // False for a challenge from a host reached by redirect, even though the call began at the
    // server.
    const bool fromServer = server_ && sameOrigin(url, base.scheme(), base.host(), base.port(defaultPort(base)));
    const QString realm = ZVAuthChallenge::realmOf(field.isNull() ? QString() : QString::fromUtf8(field));
    QPointer<ZVJSONRPCRequest> self(this);
    // The credential may come much later. The QPointer covers a request destroyed by then, and the
    // serial one that has ended or been called again.
    const quint64 serial = callSerial_;
    // The failure count is passed as it stood before the increment: 0 for the first 401 of a call,
    // 1 for the second.
    auto challenge = std::make_shared<ZVAuthChallenge>(
        url.host(), quint16(url.port(defaultPort(url))), realm, challengeFailures_++, fromServer,
        [self, serial, url](const std::optional<Credential>& credential) {
            if (self && self->callSerial_ == serial && self->busy_ && !self->cancelled_)
                self->answerChallenge(url, credential);
        });
    ZVAuthChallenge::respond(server_.data(), challenge);
}

void ZVJSONRPCRequest::answerChallenge(const QUrl& url, const std::optional<Credential>& credential)
{
    // No credential means that the challenge was declined, which ends the call with status 401.
    if (!credential) {
        fail(ZVRequestOutcome::connectError(QStringLiteral("authentication cancelled"), 401));
        return;
    }
    Authorization auth;
    auth.scheme = url.scheme();
    auth.host = url.host();
    auth.port = url.port(defaultPort(url));
    // Basic authentication joins user and password with a colon and encodes them: user "u" with
    // password "p" gives "Basic dTpw".
    auth.header = "Basic " + (credential->user.toUtf8() + ':' + credential->password.toUtf8()).toBase64();
    authorization_ = auth;
    // Sent to the address that asked, with the method and body sending_ holds by now.
    startTransfer(url);
}

// --- Outcomes -----------------------------------------------------------------------------------

void ZVJSONRPCRequest::connectionDidFinishLoading(const QByteArray& body)
{
    // A reply that is not a dict is reported with its text, and an "error" that is not null as an
    // error reply. What remains is a success, even with "result" absent, so the action must be
    // ready for a null value.
    const Json::ParseResult parsed = Json::parse(body);
    const Dict reply = parsed.ok ? parsed.value.toDict() : Dict::null();
    if (reply.isNull()) {
        // Here and below, collect() comes before the action: it drops the current transfer, so an
        // action that used call() to start over would otherwise lose its new one. The members can
        // still be used afterwards, because collect() only schedules the deletion.
        collect();
        reportError(ZVRequestOutcome::unexpected(QString::fromUtf8(body)));
        return;
    }
    const Value error = reply.value(QStringLiteral("error"));
    if (!error.isNull()) {
        // An error reply is never taken for a result, error action or not.
        collect();
        reportError(ZVRequestOutcome::replyError(error.debugText()));
        return;
    }
    outcome_ = ZVRequestOutcome::success();
    collect();
    if (action_ && mayAct())
        action_(reply.value(QStringLiteral("result")), player());
}

// The outcome is stored even when no action may run. Without withRequest the action gets a null
// request beside the text.
void ZVJSONRPCRequest::reportError(const ZVRequestOutcome& outcome, bool withRequest)
{
    outcome_ = outcome;
    if (errorAction_ && mayAct())
        errorAction_(outcome.text(), withRequest ? this : nullptr);
}

void ZVJSONRPCRequest::fail(const ZVRequestOutcome& outcome)
{
    dropTransfer();
    // User info and query are left out, so a password in the address is not written to the log,
    // and the detail is cut to 200 characters.
    Log::line(QStringLiteral("Request to %1 failed: %2 (%3)")
                  .arg(sending_.url.isEmpty() && server_ ? server_->urlIdentity() : sending_.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
                       outcome.text(), outcome.detail.left(200)));
    // evaluateConnectionError() can be overridden and may destroy this request, after which no
    // member may be touched.
    QPointer<ZVJSONRPCRequest> self(this);
    evaluateConnectionError();
    if (!self)
        return;
    if (syncSink_) {
        finishSync(outcome, QByteArray());
        return;
    }
    outcome_ = outcome;
    collect();
    reportError(outcome);
}

// Hands the outcome to the waiting syncCall(). Clearing syncSink_ marks it as delivered, so a
// later cancel() does not write to it a second time.
void ZVJSONRPCRequest::finishSync(const ZVRequestOutcome& outcome, const QByteArray& body)
{
    outcome_ = outcome;
    syncSink_->outcome = outcome;
    syncSink_->body = body;
    syncSink_ = nullptr;
    if (syncLoop_)
        syncLoop_->quit();
    collect();
}

// Waits in a nested event loop, so timers, signals and other requests of this thread go on
// meanwhile and may even destroy this request. A second syncCall() during the wait returns an
// untouched reply at once.
ZVJSONRPCRequest::SyncReply ZVJSONRPCRequest::syncCall()
{
    SyncReply result;
    if (syncLoop_)
        return result;  // one at a time
    QPointer<ZVJSONRPCRequest> self(this);
    QEventLoop loop;
    syncSink_ = &result;
    syncLoop_ = &loop;
    call();
    // call() may have failed already, for instance without a server. finishSync() has then cleared
    // the sink, and its quit() had no effect on a loop not yet started, so exec() would wait with
    // nothing left to end it.
    if (self && syncSink_)
        loop.exec();
    // Both pointers lead into this stack frame and must not outlive it; if the request is gone, so
    // are they.
    if (self) {
        syncSink_ = nullptr;
        syncLoop_ = nullptr;
    }
    return result;
}

// --- Finishing ------------------------------------------------------------------------------------

void ZVJSONRPCRequest::cleanup()
{
    busy_ = false;
    ++callSerial_;  // an answer to a challenge of this call comes too late
    replyBody_.clear();
    dropTransfer();
}

void ZVJSONRPCRequest::collect()
{
    cleanup();
    if (persist_)
        return;
    // Set before the request leaves the heap, so that a second collect(), as from a cancel()
    // inside its action, stops at the test above. A request with persist_ set from the start stays
    // with its owner and can be called again.
    persist_ = true;
    if (std::unique_ptr<ZVJSONRPCRequest> owned = ZVRequestHeap::take(this))
        owned.release()->deleteLater();  // alive until the end of this pass
}

// Ends the request without running an action, since mayAct() is false until the next call(). A
// pending outcome becomes Cancelled, one already settled is kept, and a waiting syncCall() returns
// with it.
void ZVJSONRPCRequest::cancel()
{
    cancelled_ = true;
    if (outcome_.kind == ZVRequestOutcome::Kind::Pending)
        outcome_.kind = ZVRequestOutcome::Kind::Cancelled;
    if (syncSink_)
        finishSync(outcome_, QByteArray());
    collect();
}

// --- The heap ----------------------------------------------------------------------------------------

void ZVJSONRPCRequest::adopt(std::unique_ptr<ZVJSONRPCRequest> request)
{
    if (!request)
        return;
    // Marks the request as one-shot before the heap takes it, so that collect() releases it when
    // its call ends.
    request->persist_ = false;
    ZVRequestHeap::add(std::move(request));
}

// Also reaches requests that merely use the object as their server or player, where
// cancelRepliesTo() looks only at who receives the reply.
void ZVJSONRPCRequest::cancelGarbage(const QObject* target)
{
    cancelWhere(target, [target](const ZVJSONRPCRequest& r) {
        return r.targetKey_ == target || static_cast<const QObject*>(r.server_.data()) == target ||
               static_cast<const QObject*>(r.player_.data()) == target;
    });
}

void ZVJSONRPCRequest::cancelRepliesTo(const QObject* target)
{
    cancelWhere(target, [target](const ZVJSONRPCRequest& r) { return r.targetKey_ == target; });
}

void ZVJSONRPCRequest::cancelWhere(const QObject* target, const std::function<bool(const ZVJSONRPCRequest&)>& aimed)
{
    if (!target)
        return;
    for (const QPointer<ZVJSONRPCRequest>& request : ZVRequestHeap::requests()) {
        if (!request || !aimed(*request))
            continue;
        // Reply, timers and network manager belong to the request's own thread, so a cancel from
        // elsewhere is queued there and has not yet happened when this returns. The QPointer is
        // tested again on arrival, as the request may have ended by then.
        if (request->thread() == QThread::currentThread())
            request->cancel();
        else
            QMetaObject::invokeMethod(request.data(), [r = request] { if (r) r->cancel(); }, Qt::QueuedConnection);
    }
}

// Empties the heap without settling outcomes or running actions. A syncCall() still waiting on one
// of these requests is let go by the destructor.
void ZVJSONRPCRequest::collect_garbage()
{
    for (std::unique_ptr<ZVJSONRPCRequest>& request : ZVRequestHeap::takeAll()) {
        ZVJSONRPCRequest* r = request.release();
        r->cancelled_ = true;
        r->persist_ = true;
        // A reply may not be touched from another thread; there the destructor drops it, once
        // deleteLater() has run in the request's own thread.
        if (r->thread() == QThread::currentThread())
            r->dropTransfer();
        r->deleteLater();
    }
}

int ZVJSONRPCRequest::heapSize() { return ZVRequestHeap::size(); }

bool ZVJSONRPCRequest::isInHeap(const ZVJSONRPCRequest* request) { return ZVRequestHeap::contains(request); }
