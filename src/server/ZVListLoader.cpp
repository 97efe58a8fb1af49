/*
 * Loads a list page by page. startLoading sends the first command for the current server and
 * player, and connectionDidFinishLoading hands each page to the target, then sends the
 * further-page command itself. hasRead_ carries the position from reply to reply and starts at
 * zero with each load. The chain runs until the reply's count is reached, and stops earlier on a
 * failure, an empty page or a missing further command.
 */
#include "ZVListLoader.h"

#include "DictionaryZorvo.h"
#include "Json.h"
#include "Log.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

ZVListLoader::ZVListLoader(ZVServer* server, ZVPlayer* player) : ZVJSONRPCRequest(server, player) { rebind(server, player, true); }

void ZVListLoader::setFirstCommand(const QString& first, const QString& more)
{
    firstLoaderString_ = first;
    loadMoreString_ = more;
}

void ZVListLoader::setCountKey(const QString& countKey, const QString& loopKey)
{
    countKey_ = countKey;
    loopKey_ = loopKey;
}

void ZVListLoader::setTarget(QObject* target, ResultAction result, FailureAction failure)
{
    result_ = std::move(result);
    failure_ = std::move(failure);
    // Failures of the transfer itself come with no detail.
    ZVJSONRPCRequest::setTarget(target, nullptr, [this](const QString& text, QObject*) { fail(text, Value()); });
}

void ZVListLoader::fail(const QString& text, const Value& detail)
{
    if (failure_ && mayAct())
        failure_(text, detail);
}

void ZVListLoader::startLoading()
{
    rebind(ZVServer::currentServer(), ZVPlayer::currentPlayer(), followsPlayer_);
    hasRead_ = 0;
    // The command stays a value: written as JSON with the player's id, never filled into a text.
    setFragment(firstLoaderString_);
    call();
}

void ZVListLoader::connectionDidFinishLoading(const QByteArray& body)
{
    const Json::ParseResult parsed = Json::parse(body);
    const Dict reply = parsed.ok ? parsed.value.toDict() : Dict::null();
    const Value error = reply.isNull() ? Value() : reply.value(QStringLiteral("error"));
    if (!error.isNull()) {
        // Finish first, then report: a failure action that starts a new load would otherwise have
        // its transfer dropped by collect().
        collect();
        setOutcome(ZVRequestOutcome::replyError(error.debugText()));
        fail(ZVRequestOutcome::replyError().text(), error);
        return;
    }
    const Dict result = reply.isNull() ? Dict::null() : reply.value(QStringLiteral("result")).toDict();
    if (result.isNull()) {
        collect();
        const ZVRequestOutcome outcome = ZVRequestOutcome::unexpected(QString::fromUtf8(body));
        setOutcome(outcome);
        fail(outcome.text(), Value());
        return;
    }
    setOutcome(ZVRequestOutcome::success());
    // The result action may delete or cancel this loader, so both are checked before a member is
    // touched again.
    QPointer<ZVListLoader> self(this);
    if (result_ && mayAct())
        result_(result, player());
    if (!self || isCancelled())
        return;
    // With a count of 120 and pages of 50, 50 and 20 items, hasRead_ goes 50, 100, 120 and the
    // third reply ends the load. A missing list adds nothing.
    const int total = int(std::clamp<int64_t>(intForKey(result, countKey_), 0, INT32_MAX));
    const int page = arrayForKey(result, loopKey_).size();
    hasRead_ += page;
    if (hasRead_ >= total || loadMoreString_.isEmpty()) {
        collect();
        return;
    }
    if (page == 0) {
        // A page without items would be asked for again and again.
        collect();
        fail(ZVRequestOutcome::unexpectedList(QString::fromUtf8(body.left(500))).text(), Value());
        return;
    }
    QString more = loadMoreString_;
    const qsizetype at = more.indexOf(QLatin1String("%d"));
    if (at < 0) {
        Log::line(QStringLiteral("No place for the start in ") + loadMoreString_);
        collect();
        return;
    }
    more.replace(at, 2, QString::number(hasRead_));
    setFragment(more);
    call();
}
