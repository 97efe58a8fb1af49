// ZVJSONRPCRequest: the system's one asynchronous HTTP request, built for a
// server (and maybe a player), reporting its outcome to a target through its
// actions. As itself it posts one JSON-RPC command to the server's
// "jsonrpc.js"; the image loader and the Cometd request messages derive from it.
//
// A persistent request belongs to its creator. A one-shot request
// (RequestWithServer) belongs to the request heap until it finishes or is
// cancelled; its creator keeps no bookkeeping. A request never keeps its
// target alive: a target that goes away cancels it, and actions are
// performed only while the request is not cancelled and the target is there.
#pragma once

#include "ServerRequests.h"
#include "Value.h"
#include "ZVRequestOutcome.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QNetworkReply;
class ZVAuthChallenge;
class ZVPlayer;
class ZVServer;
struct Credential;

class ZVJSONRPCRequest : public QObject {
    Q_OBJECT
public:
    // Without a byte for this long a transfer fails (the platform's default).
    static constexpr double kIdleTimeout = 60.0;
    static constexpr int kMaxRedirects = 8;
    // A reply body past this is garbage (a real one, a big library's page or a large cover, is
    // far smaller): twice the largest body the stream takes, the largest cover the disk cache keeps.
    static constexpr qint64 kMaxReplyBytes = 16 << 20;

    // A persistent request. The fragment is the command words (a list, or the
    // JSON text of one) or a menu command {"cmd": [...], "params": {...}}.
    ZVJSONRPCRequest(ZVServer* server, ZVPlayer* player, const Value& fragment);
    ~ZVJSONRPCRequest() override;

    // A one-shot request, owned by the request heap.
    static ZVJSONRPCRequest* RequestWithServer(ZVServer* server, ZVPlayer* player, const Value& fragment);

    // Success: the reply's "result" and the player. Error: the bracketed text and this request.
    void setTarget(QObject* target, ResultAction action, ErrorAction error);

    // Starts the transfer; a running one is dropped first.
    void call();
    struct SyncReply {
        ZVRequestOutcome outcome;
        QByteArray body;  // the reply bytes of a call that got a 200
    };
    // The same request, waited for in a local event loop; no action is performed.
    SyncReply syncCall();
    // No action is performed any more; a running transfer is dropped.
    virtual void cancel();

    // Past this many bytes a reply fails as a dropped connection does, and nothing of it is kept.
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes_ = bytes; }
    qint64 maxReplyBytes() const { return maxReplyBytes_; }

    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    bool isCancelled() const { return cancelled_; }
    bool isPersistent() const { return persist_; }
    QObject* target() const;
    ZVServer* server() const;
    ZVPlayer* player() const;
    // The id of the player the request was made for; empty for server commands.
    QString playerID() const { return playerID_; }
    bool hasPlayer() const { return hasPlayer_; }
    QByteArray JSONString() const { return JSONString_; }
    // How the last call ended (Pending while it runs).
    const ZVRequestOutcome& outcome() const { return outcome_; }

    // --- The request heap ---------------------------------------------------------------

    // Hands a request to the heap, which owns it from now on until it finishes.
    template <class T>
    static T* addToHeap(std::unique_ptr<T> request)
    {
        T* raw = request.get();
        adopt(std::unique_ptr<ZVJSONRPCRequest>(std::move(request)));
        return raw;
    }
    // Cancels every heap request aimed at the object: its target, its server or its player.
    // (A request's target, server and player going away cancel it by themselves too.)
    static void cancelGarbage(const QObject* target);
    // Cancels only the heap requests whose replies go to the object; a command
    // sent for it without anyone waiting for its reply still goes out.
    static void cancelRepliesTo(const QObject* target);
    // Empties the heap: its requests end without a word to their targets.
    static void collect_garbage();
    static int heapSize();
    static bool isInHeap(const ZVJSONRPCRequest* request);

    // --- Command fragments ----------------------------------------------------------------

    // The command words of a fragment: a list (copied), the JSON text of a list,
    // or a menu command's "cmd" words followed by one "key:value" word per
    // parameter that is not null. None for anything else.
    static std::optional<List> commandWords(const Value& fragment);
    // One "key:value" word per parameter that is not null, in the parameters' order.
    static void appendParameterWords(List& words, const Dict& params);
    // "Zorvo/<application version>".
    static QByteArray userAgent();

protected:
    struct HttpCall {
        QByteArray method = "POST";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    // For the kinds that build their body themselves.
    ZVJSONRPCRequest(ZVServer* server, ZVPlayer* player);

    // What a call sends; an invalid address cannot be called.
    virtual HttpCall constructRequest() const;
    // None: no body.
    virtual QByteArray constructBody() const;
    // Before any failure is reported.
    virtual void evaluateConnectionError() {}
    // A 200 reply, complete.
    virtual void connectionDidFinishLoading(const QByteArray& body);
    // Finishes the request: a one-shot request leaves the heap and goes at the
    // end of the pass; a persistent one only drops its transfer.
    virtual void collect();
    void cleanup();

    void setTargetObject(QObject* target);
    void setErrorAction(ErrorAction error) { errorAction_ = std::move(error); }
    // Not cancelled, and the target (when one was given) is still there.
    bool mayAct() const;
    bool hasErrorAction() const { return bool(errorAction_); }
    // Records the outcome and performs the error action when it may; withRequest:
    // the action gets this request (else none).
    void reportError(const ZVRequestOutcome& outcome, bool withRequest = true);
    void setOutcome(const ZVRequestOutcome& outcome) { outcome_ = outcome; }
    // A failure of the transfer: notifiers dropped, the request finished, one error reported.
    void fail(const ZVRequestOutcome& outcome);
    // Counts calls: a callback that saw another value belongs to an earlier call.
    quint64 callSerial() const { return callSerial_; }
    void setFragment(const Value& fragment);
    // From now on the request is for this server and player (a loader takes the
    // current ones at each start); forPlayer: it sends with the player's id.
    void rebind(ZVServer* server, ZVPlayer* player, bool forPlayer);

private:
    static void cancelWhere(const QObject* target, const std::function<bool(const ZVJSONRPCRequest&)>& aimed);
    void watch(ZVServer* server, ZVPlayer* player);

    static void adopt(std::unique_ptr<ZVJSONRPCRequest> request);

    void startTransfer(const QUrl& url);
    void responseArrived();
    void dataArrived();
    // Appends what the reply holds; false, with the request failed, past the largest reply.
    bool takeReplyBytes();
    void transferFinished();
    void meetChallenge(const QByteArray& field);
    void answerChallenge(const QUrl& url, const std::optional<Credential>& credential);
    void redirect(int status, const QUrl& location);
    void dropTransfer();
    void armIdleTimeout();
    void finishSync(const ZVRequestOutcome& outcome, const QByteArray& body);

    QPointer<ZVServer> server_;
    QPointer<ZVPlayer> player_;
    QMetaObject::Connection serverWatch_;
    QMetaObject::Connection playerWatch_;
    bool hasPlayer_ = false;
    QString playerID_;
    QByteArray JSONString_;
    bool fragmentValid_ = true;

    QPointer<QObject> target_;
    const QObject* targetKey_ = nullptr;
    QMetaObject::Connection targetWatch_;
    ResultAction action_;
    ErrorAction errorAction_;

    bool persist_ = true;
    bool busy_ = false;
    bool cancelled_ = false;
    ZVRequestOutcome outcome_;
    quint64 callSerial_ = 0;

    // The running transfer.
    QPointer<QNetworkReply> reply_;
    HttpCall sending_;
    QByteArray sendingBody_;
    QByteArray replyBody_;
    qint64 maxReplyBytes_ = kMaxReplyBytes;
    bool responseSeen_ = false;
    int status_ = 0;
    int redirects_ = 0;
    int challengeFailures_ = 0;
    struct Authorization {
        QString scheme;
        QString host;
        int port = 0;
        QByteArray header;
    };
    std::optional<Authorization> authorization_;

    SyncReply* syncSink_ = nullptr;
    QEventLoop* syncLoop_ = nullptr;

    friend class ZVRequestHeap;
};
