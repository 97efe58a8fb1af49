/*
 * Loads a list in pages: each page is a command sent by POST, and its items arrive separately on
 * the server's notification stream. startLoading() resets the state, binds to the current server
 * and sends the first page; processListResponse() hands each reply to the target, works out how
 * far the load has come and prepares the next page. A reply may arrive before its POST has ended,
 * so recall_ holds the next send back until collect() runs. stopped_ and loadSerial_ show whether
 * a callback has cancelled or restarted the load.
 */
#include "ZVCometdLoader.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <algorithm>

namespace {
const QString kRetryName = QStringLiteral("startLoading");
const QString kActionName = QStringLiteral("processListResponse");

// The server's own start index, when the reply names one that makes sense.
std::optional<int> offsetOf(const Dict& data)
{
    const Value offset = data.value(QStringLiteral("offset"));
    bool numeric = offset.isNumber();
    if (offset.isString()) {
        const QString text = offset.stringPtr()->trimmed();
        text.toLongLong(&numeric);
    }
    // An index sent as text counts too if it parses as a whole number; a negative or too large one
    // gives none, and the caller falls back on its own count.
    if (!numeric || offset.toInt() < 0 || offset.toInt() > INT32_MAX)
        return std::nullopt;
    return int(offset.toInt());
}

// Clamped while still 64 bits wide, so a huge total cannot turn negative when narrowed to int.
int totalOf(const Dict& data, const QString& key) { return int(std::clamp<int64_t>(intForKey(data, key), 0, INT32_MAX)); }
}

ZVCometdLoader::ZVCometdLoader(ZVServer* server, ZVPlayer* player) : ZVCometdRequest(server, player), followsPlayer_(true)
{
    rebind(server, player, true);
}

ZVCometdLoader::ZVCometdLoader(ZVServer* server) : ZVCometdRequest(server, nullptr) {}

// The page's notifier captures this object, so it has to go before the loader does.
ZVCometdLoader::~ZVCometdLoader() { dropPage(); }

void ZVCometdLoader::setStartIncrement(int first, int further)
{
    startIncrement_ = first == 0 ? kFirstPage : first;
    increment_ = further == 0 ? kFurtherPages : further;
}

void ZVCometdLoader::setCountKey(const QString& countKey, const QString& loopKey)
{
    countKey_ = countKey;
    loopKey_ = loopKey;
}

void ZVCometdLoader::setTarget(QObject* target, ReplyAction reply, ErrorAction error)
{
    replyAction_ = std::move(reply);
    // The error action hears the text alone.
    ErrorAction textOnly;
    if (error)
        textOnly = [error = std::move(error)](const QString& text, QObject*) { error(text, nullptr); };
    // With an empty message action addCommand() registers no notifier for the target;
    // makeCmdFrom() registers the loader itself instead.
    ZVCometdRequest::setTarget(target, MessageAction(), FeedbackAction(), std::move(textOnly));
}

bool ZVCometdLoader::isWaitingForStream() const { return Scheduler::instance().isPending(const_cast<ZVCometdLoader*>(this), kRetryName); }

// --- Starting ------------------------------------------------------------------------------

void ZVCometdLoader::startLoading()
{
    Scheduler& scheduler = Scheduler::instance();
    // A start replaces a waiting retry, so the two cannot both run.
    scheduler.cancel(this, kRetryName);
    ++loadSerial_;
    stopped_ = false;
    recall_ = false;
    dropPage();
    ZVServer* server = ZVServer::currentServer();
    rebind(server, followsPlayer_ ? ZVPlayer::currentPlayer() : nullptr, followsPlayer_);
    hasRead_ = 0;
    setBusy(true);
    if (!server || !server->streamIsSubscribed()) {
        // The retry goes through the whole start again, so a server or player changed during the
        // wait is picked up. The loader stays busy meanwhile.
        scheduler.after(this, kRetryName, kStreamRetry, [this] { startLoading(); });
        return;
    }
    if (startIncrement_ == 0)
        startIncrement_ = kFirstPage;
    if (countKey_.isEmpty())
        countKey_ = QStringLiteral("count");
    if (loopKey_.isEmpty())
        loopKey_ = QStringLiteral("item_loop");
    // A text command needs no page message: constructRequest() turns it into a GET with an empty
    // body.
    if (!isTextCommand() && !makeCmdFrom(0, startIncrement_)) {
        // Only the words: parameters may hold an account password.
        Log::line(QStringLiteral("Not a list command: %1").arg(cmdDict_.toDict().value(QStringLiteral("cmd")).debugText()));
        setBusy(false);
        return;
    }
    send();
}

void ZVCometdLoader::cancel()
{
    stopped_ = true;
    recall_ = false;
    Scheduler::instance().cancel(this, kRetryName);
    dropPage();
    ZVCometdRequest::cancel();
}

// --- Pages ---------------------------------------------------------------------------------

bool ZVCometdLoader::makeCmdFrom(int start, int count)
{
    ZVServer* s = server();
    const Dict command = cmdDict_.toDict();
    const List cmd = command.isNull() ? List::null() : command.value(QStringLiteral("cmd")).toList();
    if (!s || cmd.isNull())
        return false;
    // Start and count go on a copy, so cmdDict_ can serve for every page. With the default sizes
    // the words end in 0 and 100 for the first page, and in 100 and 200 for the next of a long
    // list.
    List words = cmd.deepCopy();
    words.append(start);
    words.append(count);
    const Dict params = command.value(QStringLiteral("params")).toDict();
    if (!params.isNull()) {
        // The server signs a copy: the command's own parameters stay as they were.
        Dict signedParams;
        signedParams.addEntries(params);
        s->signParams(signedParams);
        appendParameterWords(words, signedParams);
    }
    cmdID_ = addCommand(Request, words);
    if (cmdID_ < 0)
        return false;
    ZVNotificationStream* stream = s->notificationStream();
    if (stream && target() && replyAction_) {
        // This must give the same channel that addCommand() wrote into the message, since the
        // reply is sent there under the message's id.
        pageChannel_ = responseChannel(*s, Request, QString(), playerID(), hasPlayer());
        if (stream->addNotifierChannel(pageChannel_, cmdID_, this, MessageAction{kActionName, [this](const Dict& m) { processListResponse(m); }}))
            pageStream_ = stream;
    }
    return true;
}

void ZVCometdLoader::dropPage()
{
    // Removal needs the channel, id and action name used at registration, so this must run before
    // makeCmdFrom() overwrites cmdID_ and pageChannel_.
    if (pageStream_)
        pageStream_->removeNotifier(pageChannel_, cmdID_, this, kActionName);
    pageStream_ = nullptr;
    removeAllCommands();
}

void ZVCometdLoader::send() { call(); }

void ZVCometdLoader::processListResponse(const Dict& message)
{
    if (stopped_)
        return;
    const Dict data = message.value(QStringLiteral("data")).toDict();
    if (data.isNull()) {
        if (hasErrorAction())
            reportError(ZVRequestOutcome::unexpectedList(Value(message).debugText()), false);
        return;
    }
    const int total = totalOf(data, countKey_);
    const int before = hasRead_;
    // The server's own start index wins over the count kept here, so a page that begins elsewhere
    // is counted from its real place.
    const int read = offsetOf(data).value_or(hasRead_);
    const List items = data.value(loopKey_).toList();

    // Taken before the callback, which may even delete this loader; no member may be read
    // afterwards until self is checked.
    QPointer<ZVCometdLoader> self(this);
    const quint64 serial = loadSerial_;
    if (replyAction_ && mayAct())
        replyAction_(message, player());
    // The target may have cancelled or restarted the load meanwhile.
    if (!self || stopped_ || serial != loadSerial_ || increment_ == kOnlyFirstPage)
        return;

    // A page at offset 100 with 200 items gives 300. The sum is made in 64 bits, so it cannot
    // overflow before the cap.
    hasRead_ = int(std::min<int64_t>(int64_t(read) + (items.isNull() ? 0 : items.size()), INT32_MAX));
    if (hasRead_ >= total || !cmdDict_.isDict())
        return;
    // A page without items, or one that does not move the load on, would ask
    // for the same pages for ever: the load ends with an error.
    if (items.isNull() || hasRead_ <= before) {
        Log::line(QStringLiteral("List load stopped at %1 of %2 items").arg(hasRead_).arg(total));
        if (hasErrorAction())
            reportError(ZVRequestOutcome::unexpectedList(Value(message).debugText()), false);
        return;
    }
    // The old message has to leave the list, as constructBody() would otherwise send it again with
    // the new one.
    dropPage();
    if (increment_ == 0)
        increment_ = kFurtherPages;
    // The last page asks only for the rest: with 300 of 350 read and an increment of 200, the
    // count is 50.
    if (!makeCmdFrom(hasRead_, std::min(increment_, total - hasRead_)))
        return;
    // While the POST of the page just read is still open, the next one waits for collect().
    if (busy())
        recall_ = true;
    else
        send();
}

// --- The POST ------------------------------------------------------------------------------

ZVJSONRPCRequest::HttpCall ZVCometdLoader::constructRequest() const
{
    if (!isTextCommand())
        return ZVCometdRequest::constructRequest();
    HttpCall call;
    call.method = "GET";
    if (const ZVServer* s = server())
        call.url = s->baseURL().resolved(QUrl(cmdDict_.toString()));
    call.headers = {{"User-Agent", userAgent()}};
    return call;
}

QByteArray ZVCometdLoader::constructBody() const { return isTextCommand() ? QByteArray() : ZVCometdRequest::constructBody(); }

void ZVCometdLoader::collect()
{
    // The load goes on with the next page here, so the base class's collect() is left for the last
    // POST.
    if (recall_ && !stopped_) {
        recall_ = false;
        send();
        return;
    }
    ZVCometdRequest::collect();
}

void ZVCometdLoader::evaluateConnectionError()
{
    // The POST failed: no reply will come for its page.
    recall_ = false;
    // The base class drops only the notifiers held by its messages; the page's own was registered
    // directly with the stream and must be removed here.
    if (pageStream_)
        pageStream_->removeNotifier(pageChannel_, cmdID_, this, kActionName);
    pageStream_ = nullptr;
    ZVCometdRequest::evaluateConnectionError();
}
