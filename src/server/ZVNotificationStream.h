// ZVNotificationStream: a server's long-lived Cometd streaming connection.
// On one hand-built HTTP/1.1 connection it performs the handshake, opens the
// streaming connect and subscribes to everything addressed to its client id;
// every message the server pushes is handed to the channel notifiers
// registered for it (a reply to a request once, a subscription's pushes
// until the notifier is removed). Connects that keep failing are retried
// with a growing wait; an open connection that goes silent is reopened by the
// heartbeat; the notifiers of a connection's channels go with it.
#pragma once

#include "ByteStream.h"
#include "CredentialStore.h"
#include "ReconnectBackoff.h"
#include "ServerRequests.h"
#include "StreamParser.h"
#include "Value.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ZVServer;

class ZVNotificationStream final : public QObject, private StreamParser::Sink {
    Q_OBJECT
public:
    // Connection states (sState); 4 and 6 are not used.
    enum : int {
        NotStarted = 0,
        WaitingToReconnect = 1,
        Opened = 2,
        HandshakeAccepted = 3,
        Subscribed = 5,
        Closed = 7,
        HandshakeWritten = 8,
    };

    static constexpr qint64 kReadSlice = 4096;
    static constexpr double kOpenTimeout = 5.0;
    static constexpr double kCredentialRetry = 5.0;
    static constexpr double kHeartbeatInterval = 120.0;

    // Opens the connection at once.
    explicit ZVNotificationStream(ZVServer* server);
    ~ZVNotificationStream() override;

    // Opens, or tears down and reopens. onlyIfStale: only when no open or read
    // event came since the last heartbeat and the application is awake.
    void createStream(bool onlyIfStale = false);
    // Closes for good (state 7); cancelDelayed also drops pending reconnects.
    void disconnect(bool cancelDelayed);
    bool isConnected() const;
    int sState() const { return sState_; }
    // Arms a reconnect as the server's advice says (backed off while attempts
    // keep failing); doReconnect() performs it.
    void reconnect();
    void doReconnect();
    void retryReconnect();

    // Registers a notifier: a message on the channel whose id is cmdID (0: any)
    // reaches the action. Nothing without a target or action, nor for a
    // duplicate with id 0; answers whether it registered one.
    bool addNotifierChannel(const QString& channel, int cmdID, QObject* target, const MessageAction& action);
    void removeNotifiersForID(int cmdID);
    // The first notifier registered exactly so (channel, id, target, action name).
    void removeNotifier(const QString& channel, int cmdID, const QObject* target, const QString& actionName);
    // Every notifier of the target; of that channel only when one is given.
    void removeNotifiersForTarget(const QObject* target, const QString& channel = QString());
    int notifierCount() const { return int(notifiers_.size()); }
    // Notifiers that wait for the reply to one request (those with an id).
    int awaitedReplies() const;
    const ReconnectBackoff& backoff() const { return backoff_; }

    QString clientID() const { return clientID_; }
    void setClientID(const QString& id) { clientID_ = id; }
    Dict advice() const { return advice_; }
    void setAdvice(const Dict& advice) { advice_ = advice; }
    QByteArray dataWaiting() const { return dataWaiting_; }
    void setDataWaiting(const QByteArray& bytes) { dataWaiting_ = bytes; }
    std::optional<Credential> credentials() const { return credentials_; }
    void setCredentials(const std::optional<Credential>& c) { credentials_ = c; }
    QString realm() const { return realm_; }
    void setRealm(const QString& realm) { realm_ = realm; }
    QString requestChannel() const { return requestChannel_; }
    quint64 bytesRead() const { return bytesRead_; }
    ZVServer* server() const { return server_; }

    // Queues the message and writes the queue as one POST when the connection takes it.
    void writeToStream(const Dict& message = Dict::null());
    // The HTTP request that carries a JSON body to "/cometd".
    QByteArray makeRequestFromJSONString(const QByteArray& json);
    // Hands one pushed message to its notifiers.
    void processJSONDictionary(const Dict& message);
    // Reports the handheld's own hardware address to the application.
    void findMyMac();
    // The stale-connection check, every 120 s while a connection is open: a
    // beat with no open or read event since the last one reopens it.
    void _heartbeat();

    // The realm of a "WWW-Authenticate" field; empty for none.
    static QString realmFromChallenge(const QString& field);

Q_SIGNALS:
    void stateChanged(int state);

private:
    struct Notifier {
        QString channel;
        int cmdID = 0;
        QPointer<QObject> target;
        const QObject* targetKey = nullptr;
        QString actionName;
        std::shared_ptr<std::function<void(const Dict&)>> perform;
        quint64 serial = 0;
    };

    void setState(int state);
    void openingTimedOut();
    // Counts the current attempt as failed, once, unless it got subscribed.
    void noteAttemptFailed();
    void startHeartbeat();
    void stopHeartbeat();
    // The notifiers of the channels under the connection's client id: nothing
    // arrives on them once the connection is gone.
    void dropConnectionNotifiers();
    template <typename Pred>
    void removeNotifiersIf(Pred matches);
    void handleEvent(ByteStream& stream, ByteStream::Side side, ByteStream::Event event);
    void readAvailable(ByteStream& stream);
    void writeHandshake();
    void tearDownConnection();
    void processData();
    bool handleConnectionError(const Dict& message);
    void processHandshake(const Dict& message);
    void processSubscription(const Dict& message);
    void handleChallenge(const HttpResponseHeader& header);
    void findCredentials();
    void retryHandshakeLater(const Dict& replyAdvice);
    ProtectionSpace protectionSpace(const QString& realm) const;

    // StreamParser::Sink
    StreamParser::Verdict replyHeader(const HttpResponseHeader& header) override;
    void message(const Dict& message) override;
    void replyFinished() override;

    ZVServer* server_;  // the owner
    std::unique_ptr<ByteStream, void (*)(ByteStream*)> stream_;
    StreamParser parser_;
    quint64 bytesRead_ = 0;
    int sState_ = NotStarted;
    QString clientID_;
    Dict advice_ = Dict::null();
    List requestsWaiting_;
    QByteArray dataWaiting_;
    QString requestChannel_ = QStringLiteral("/slim/request");

    std::vector<Notifier> notifiers_;
    int dispatchDepth_ = 0;  // blockNotifiers
    std::vector<Notifier> notifiersWaiting_;
    std::vector<quint64> removeNotifiersWaiting_;
    quint64 nextSerial_ = 0;

    bool authentication_ = false;  // a challenge came with the last reply
    std::optional<Credential> credentials_;
    std::optional<Credential> sentCredential_;
    std::optional<Credential> rejectedCredential_;
    QString realm_;
    bool cancel_ = false;
    bool heartbeatFlag_ = false;

    ReconnectBackoff backoff_;
    bool attemptFailed_ = false;          // the current attempt is counted as failed
    bool subscribedThisAttempt_ = false;  // the current attempt reached state 5
    QString connectionClientId_;          // the client id the current connection registered under
};
