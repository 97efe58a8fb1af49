/*
 * Fakes a server's replies from captured JSON. answer() picks a builder by the first word, and the
 * builders start from the "result" object of a capture, which is parsed again on each call, so a
 * caller may change the Dict it gets without touching later answers. player() and withPlayers()
 * fit together: entries made by the first go into the list given to the second.
 */
#include "ServerStatusData.h"

#include "Captures.h"
#include "Json.h"

namespace {

Dict jsonrpcResult(const QString& file)
{
    return Json::read(Captures::bytes(QStringLiteral("jsonrpc/") + file)).toDict().value(QStringLiteral("result")).toDict();
}

// Matches only at the start of a word, so "playerprefs:x" does not count as asking for "prefs:".
bool asks(const List& words, const QString& prefix)
{
    for (const Value& w : words) {
        if (w.toString().startsWith(prefix))
            return true;
    }
    return false;
}

// Without "prefs:" and "playerprefs:" the server leaves those keys out.
Dict serverstatus(const List& words)
{
    Dict status = ServerStatusData::captured();
    if (!asks(words, QStringLiteral("prefs:"))) {
        for (const char* key : {"ignoredarticles", "browseagelimit", "noGenreFilter"})
            status.remove(QString::fromLatin1(key));
    }
    if (!asks(words, QStringLiteral("playerprefs:"))) {
        for (const Value& v : status.value(QStringLiteral("players_loop")).toList()) {
            Dict entry = v.toDict();
            entry.remove(QStringLiteral("playtrackalbum"));
            entry.remove(QStringLiteral("digitalVolumeControl"));
        }
    }
    return status;
}

// Only the tokens asked for, as far as the capture knows them.
Dict getstring(const List& words)
{
    const Dict known = jsonrpcResult(QStringLiteral("getstring.json"));
    Dict out;
    // Needs a second word, a comma-separated token list. Empty pieces are skipped, so "A,,B" asks
    // for A and B.
    for (const QString& token : words.at(1).toString().split(u',', Qt::SkipEmptyParts)) {
        if (known.contains(token))
            out.insert(token, known.value(token));
    }
    return out;
}

Dict can(const List& words)
{
    // The size is tested first, which keeps at(1) and at(2) in range. The fourth word must be
    // there, but its text is not looked at.
    const bool globalsearch = words.size() == 4 && words.at(1).toString() == QLatin1String("globalsearch") &&
                              words.at(2).toString() == QLatin1String("items");
    return globalsearch ? jsonrpcResult(QStringLiteral("can-globalsearch.json")) : Dict{{QStringLiteral("_can"), 0}};
}

}  // namespace

namespace ServerStatusData {

Dict captured() { return jsonrpcResult(QStringLiteral("serverstatus.json")); }

Dict player(const QString& id, const QString& name, bool connected)
{
    // Relies on the capture listing at least one player; the fields not replaced below keep their
    // captured values.
    Dict entry = captured().value(QStringLiteral("players_loop")).toList().at(0).toDict();
    entry.insert(QStringLiteral("playerid"), id);
    entry.insert(QStringLiteral("name"), name);
    entry.insert(QStringLiteral("modelname"), name);
    entry.insert(QStringLiteral("connected"), connected ? 1 : 0);
    return entry;
}

Dict withPlayers(const List& players)
{
    Dict status = captured();
    status.insert(QStringLiteral("players_loop"), players);
    // The server counts the players it lists, connected or not.
    status.insert(QStringLiteral("player count"), players.size());
    return status;
}

Value answer(const List& words)
{
    // The list must not be empty, since at(0) is read before anything is checked.
    const QString command = words.at(0).toString();
    if (command == QLatin1String("serverstatus"))
        return serverstatus(words);
    if (command == QLatin1String("getstring"))
        return getstring(words);
    if (command == QLatin1String("can"))
        return can(words);
    return Value();
}

}
