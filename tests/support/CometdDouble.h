// CometdDouble: the Cometd side of the loopback server double, on "/cometd":
// the handshake (a plain reply with a client id and advice), the streaming
// connect (a chunked reply kept open), the subscription acknowledgement,
// request messages acknowledged in their POST and answered on the stream,
// and pushes on any channel on demand. Replies and faults are scripted.
#pragma once

#include "HttpDouble.h"
#include "Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CometdDouble final : public QObject {
    Q_OBJECT
public:
    explicit CometdDouble(HttpDouble& http, QObject* parent = nullptr);

    // --- Script ---------------------------------------------------------------------
    void setHandshakeSuccessful(bool ok) { handshakeSuccessful_ = ok; }
    // Null: the handshake reply carries no advice.
    void setHandshakeAdvice(const Dict& advice) { handshakeAdvice_ = advice; }
    void setConnectAdvice(const Dict& advice) { connectAdvice_ = advice; }
    void setSubscribeSuccessful(bool ok) { subscribeSuccessful_ = ok; }
    // The client id of the next handshake (then counting on as usual).
    void setNextClientId(const QString& id) { nextClientId_ = id; }
    // What a request or subscription of that command answers on the stream (its "data");
    // without one, "serverstatus", "getstring" and "can" answer as the captured server does.
    void setReply(const QString& command, const Value& data) { replies_.insert(command, data); }
    // Answers commands (with the player they are for) after the scripted replies
    // and before the captured ones; a null answer passes the command on.
    using Responder = std::function<Value(const QString& playerID, const List& words)>;
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // One more, asked after the responder above (the generated library answers here).
    void addResponder(Responder responder) { responders_.append(std::move(responder)); }
    // One asked before those added earlier (an extension that answers in their place).
    void prependResponder(Responder responder) { responders_.prepend(std::move(responder)); }
    // The streaming connect's reply header is written, then nothing (a stall).
    void setStallStreams(bool stall) { stallStreams_ = stall; }
    // The latest stream goes silent from now on (a stall once subscribed);
    // false when there is none.
    bool stallStream();
    // The handshake's reply is written only after this long on the system's
    // clock (0: at once).
    void setHandshakeDelay(double seconds) { handshakeDelay_ = seconds; }
    // When the results of request POSTs come on the stream: on the next pass
    // after the acknowledgement (as usual), before it, or when released.
    enum class ResultTiming { AfterAck, BeforeAck, Held };
    void setResultTiming(ResultTiming timing) { resultTiming_ = timing; }
    int releaseHeldResults();
    // Request POSTs that carry results wait for their acknowledgement until released.
    void setHoldAcknowledgements(bool hold) { holdAcknowledgements_ = hold; }
    int releaseAcknowledgements();

    // --- Pushes on the latest stream (false when there is none) ----------------------
    bool push(const QString& channel, const Value& data, const Value& id = Value());
    // One chunk holding these messages as an array.
    bool pushMessages(const List& messages);
    // Several chunks, in one write.
    bool pushChunks(const QList<QByteArray>& bodies);
    bool pushRaw(const QByteArray& bytes);
    // {"error":"forced reconnect","advice":...} on the stream.
    bool forceReconnect(const Dict& advice);
    // The subscription's reply again, as the server pushes on a change.
    bool pushSubscription(const QString& command);
    // A player's subscription of that command, again.
    bool pushSubscription(const QString& command, const QString& playerID);
    // Every live subscription pushes once more; answers how many did.
    int pushAllSubscriptions();
    // The last chunk, then the connection closes.
    void endStream();

    // --- What happened -------------------------------------------------------------------
    QString clientId() const { return clientId_; }
    int handshakes() const { return handshakes_; }
    int streamsOpened() const { return streams_; }
    HttpDoubleConnection* stream() const { return stream_.data(); }
    bool hasStream() const { return stream_ && stream_->isOpen(); }
    // Every message received on "/cometd", in order; of one channel.
    const QList<Dict>& messages() const { return messages_; }
    void clearRecords() { messages_.clear(); }
    QList<Dict> messages(const QString& channel) const;
    static QString timestamp();

Q_SIGNALS:
    void messageReceived(const Dict& message);

private:
    struct Subscription {
        QString response;
        Value id;
        List words;
        QString player;
    };
    // Subscriptions are kept per command and player.
    static QString subscriptionKey(const QString& command, const QString& playerID);

    void handlePost(HttpDoubleConnection& connection, const RecordedRequest& request);
    Dict handshake(const Dict& message);
    Dict connect(const Dict& message, bool& streaming);
    Dict subscribe(const Dict& message);
    Dict slim(const Dict& message, List& later);
    Value replyFor(const List& words, const QString& playerID = QString()) const;

    HttpDouble& http_;
    bool handshakeSuccessful_ = true;
    Dict handshakeAdvice_;
    Dict connectAdvice_;
    bool subscribeSuccessful_ = true;
    bool stallStreams_ = false;
    double handshakeDelay_ = 0;
    ResultTiming resultTiming_ = ResultTiming::AfterAck;
    List heldResults_;
    // Results answered but not yet on the stream: they go out before any later push, as a
    // server queues a client's messages in the order they arose.
    QList<List> resultsDue_;
    bool writeResultsDue();
    bool holdAcknowledgements_ = false;
    QList<HeldReply> heldAcks_;
    QString nextClientId_;
    quint32 clientCounter_ = 0xfd719b82;
    QString clientId_;
    QHash<QString, Value> replies_;
    Responder responder_;
    QList<Responder> responders_;
    QHash<QString, Subscription> subscriptions_;
    QPointer<HttpDoubleConnection> stream_;
    int handshakes_ = 0;
    int streams_ = 0;
    QList<Dict> messages_;
};
