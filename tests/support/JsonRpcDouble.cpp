/*
 * Answers JSON-RPC requests over HTTP from scripts, responders or recorded replies. The
 * constructor puts handle() on the route; it checks the params, records the command and looks for
 * a script under the command's first word. Without one, answer() asks the responders in order and
 * falls back to capturedResult(). The set functions store one Script per command word, so setting
 * another for the same word replaces the earlier one.
 */
#include "JsonRpcDouble.h"

#include "Captures.h"
#include "Json.h"
#include "ServerStatusData.h"

namespace {
// Captures answering a command by its first word, beyond those the status data answers.
const char* captureFor(const QString& command)
{
    // Built once, on the first call. A word not in the table gives a null pointer, which
    // capturedResult() turns into a null Value.
    static const QHash<QString, const char*> files{
        {QStringLiteral("version"), "version"},   {QStringLiteral("rescanprogress"), "rescanprogress"},
        {QStringLiteral("players"), "players"},   {QStringLiteral("status"), "status"},
        {QStringLiteral("songinfo"), "songinfo"}, {QStringLiteral("albums"), "albums"},
        {QStringLiteral("artists"), "artists"},   {QStringLiteral("genres"), "genres"},
        {QStringLiteral("titles"), "titles"},     {QStringLiteral("search"), "search"},
        {QStringLiteral("playlists"), "playlists"}, {QStringLiteral("musicfolder"), "musicfolder"},
        {QStringLiteral("contextmenu"), "contextmenu-album"}};
    return files.value(command, nullptr);
}
}

JsonRpcDouble::JsonRpcDouble(HttpDouble& http, QObject* parent) : QObject(parent)
{
    // The handler holds this, so the double has to live as long as http can still call the route.
    http.route("/jsonrpc.js", [this](HttpDoubleConnection& c, const RecordedRequest& r) { handle(c, r); });
}

void JsonRpcDouble::setResult(const QString& command, const Value& result)
{
    Script s;
    s.kind = Script::Result;
    s.value = result;
    script_.insert(command, s);
}

void JsonRpcDouble::setError(const QString& command, const Value& error)
{
    Script s;
    s.kind = Script::Error;
    s.value = error;
    script_.insert(command, s);
}

void JsonRpcDouble::setRawReply(const QString& command, int status, const QByteArray& body, const QByteArray& contentType)
{
    Script s;
    s.kind = Script::Raw;
    s.status = status;
    s.body = body;
    s.contentType = contentType;
    script_.insert(command, s);
}

void JsonRpcDouble::setHeld(const QString& command)
{
    Script s;
    s.kind = Script::Held;
    script_.insert(command, s);
}

void JsonRpcDouble::setEndless(const QString& command, const HeaderList& extra)
{
    Script s;
    s.kind = Script::Endless;
    s.extra = extra;
    script_.insert(command, s);
}

int JsonRpcDouble::releaseHeld() { return releaseHeldReplies(held_); }

int JsonRpcDouble::heldCount() const { return int(held_.size()); }

QList<JsonRpcDouble::Command> JsonRpcDouble::commands(const QString& name) const
{
    QList<Command> out;
    for (const Command& c : commands_) {
        if (c.name() == name)
            out.append(c);
    }
    return out;
}

Value JsonRpcDouble::capturedResult(const List& words)
{
    if (words.isNull() || words.isEmpty())
        return Value();
    // The status data comes first: a command it can answer does not reach the capture files, even
    // if the table above names one.
    const Value known = ServerStatusData::answer(words);
    if (!known.isNull())
        return known;
    const char* file = captureFor(words.at(0).toString());
    if (!file)
        return Value();
    const Dict reply = Json::read(Captures::bytes(QStringLiteral("jsonrpc/%1.json").arg(QLatin1String(file)))).toDict();
    return reply.isNull() ? Value() : reply.value(QStringLiteral("result")).deepCopy();
}

Value JsonRpcDouble::answer(const Command& command) const
{
    for (const Responder& responder : responders_) {
        const Value result = responder(command.player, command.words);
        if (!result.isNull())
            return result;
    }
    return capturedResult(command.words);
}

QByteArray JsonRpcDouble::replyBody(const Dict& request, const QString& key, const Value& value) const
{
    // The key order of the captured replies: id, result (or error), method, params.
    const Dict reply{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                     {key, value},
                     {QStringLiteral("method"), request.value(QStringLiteral("method"))},
                     {QStringLiteral("params"), request.value(QStringLiteral("params"))}};
    return Json::write(reply);
}

void JsonRpcDouble::handle(HttpDoubleConnection& connection, const RecordedRequest& request)
{
    const Dict body = request.json().toDict();
    const List params = body.isNull() ? List::null() : body.value(QStringLiteral("params")).toList();
    // params has to be [player, [word, ...]]. A body that is not a JSON object ends here too,
    // through the null list. Such a request is neither recorded nor announced.
    if (params.isNull() || params.size() < 2 || !params.at(1).isList()) {
        connection.reply(500, "<html><body>500 Internal Server Error</body></html>", {}, "text/html");
        return;
    }
    Command command{params.at(0).toString(), params.at(1).toList(), request};
    commands_.append(command);
    // Recorded and announced before the script is looked up, so a directly connected slot can
    // still set or clear the script that answers this very command.
    Q_EMIT commandReceived(command);

    const auto it = script_.constFind(command.name());
    if (it == script_.constEnd()) {
        const Value result = answer(command);
        // An unknown command still gets HTTP status 200 and carries its failure in the body's
        // "error"; the 500 above is for malformed params.
        if (result.isNull())
            connection.reply(200, replyBody(body, QStringLiteral("error"), QStringLiteral("invalid request: Unknown in dispatch table")));
        else
            connection.reply(200, replyBody(body, QStringLiteral("result"), result));
        return;
    }
    switch (it->kind) {
    case Script::Result:
        connection.reply(200, replyBody(body, QStringLiteral("result"), it->value));
        return;
    case Script::Error:
        connection.reply(200, replyBody(body, QStringLiteral("error"), it->value));
        return;
    case Script::Raw:
        connection.reply(it->status, it->body, {}, it->contentType);
        return;
    case Script::Held:
        // The body is built on arrival, not on release, so what the responders would say later
        // does not change a held reply. The command counts as received from now on.
        held_.append({&connection, replyBody(body, QStringLiteral("result"), answer(command))});
        return;
    case Script::Endless:
        connection.replyEndlessly(200, it->extra);
        return;
    }
}
