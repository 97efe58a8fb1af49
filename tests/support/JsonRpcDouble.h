// JsonRpcDouble: "/jsonrpc.js" of the loopback server double. Each command
// is answered as the captured server answers it ({"id", "result", "method",
// "params"} with the request's id and params echoed), or as scripted per
// command: a result, an "error", any raw reply, no reply at all (held), or
// one that never ends.
// Every command received is recorded.
#pragma once

#include "HttpDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class JsonRpcDouble final : public QObject {
    Q_OBJECT
public:
    struct Command {
        QString player;
        List words;
        RecordedRequest request;
        QString name() const { return words.isNull() ? QString() : words.at(0).toString(); }
    };

    explicit JsonRpcDouble(HttpDouble& http, QObject* parent = nullptr);

    // --- Script, per command word ------------------------------------------------------
    void setResult(const QString& command, const Value& result);
    // The reply carries "error" (and no result).
    void setError(const QString& command, const Value& error);
    void setRawReply(const QString& command, int status, const QByteArray& body, const QByteArray& contentType = "text/html");
    // The request stays unanswered until released (or the connection drops).
    void setHeld(const QString& command);
    // The reply's body never ends (the extra fields go into its header).
    void setEndless(const QString& command, const HeaderList& extra = {});
    void clearScript(const QString& command) { script_.remove(command); }
    // Answers unscripted commands before the captures do; a null answer passes the command on.
    using Responder = std::function<Value(const QString& playerID, const List& words)>;
    void addResponder(Responder responder) { responders_.append(std::move(responder)); }
    // One asked before those added earlier (an extension that answers in their place).
    void prependResponder(Responder responder) { responders_.prepend(std::move(responder)); }
    int releaseHeld();
    int heldCount() const;

    // --- What happened -------------------------------------------------------------------
    const QList<Command>& commands() const { return commands_; }
    QList<Command> commands(const QString& name) const;

    // What the captured server answers to these words (the "result"); null when the captures have none.
    static Value capturedResult(const List& words);

Q_SIGNALS:
    void commandReceived(const JsonRpcDouble::Command& command);

private:
    struct Script {
        enum Kind { Result, Error, Raw, Held, Endless } kind = Result;
        Value value;
        int status = 200;
        QByteArray body;
        QByteArray contentType;
        HeaderList extra;
    };
    void handle(HttpDoubleConnection& connection, const RecordedRequest& request);
    QByteArray replyBody(const Dict& request, const QString& key, const Value& value) const;

    Value answer(const Command& command) const;

    QHash<QString, Script> script_;
    QList<Responder> responders_;
    QList<Command> commands_;
    QList<HeldReply> held_;
};
