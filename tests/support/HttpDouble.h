// HttpDouble: the HTTP side of the loopback server double: a real HTTP/1.1
// server on a loopback port (ephemeral unless one is given) that records
// every request, routes it by path to a scripted handler, and can be told to
// misbehave: writes cut at any byte and held until released, dropped
// connections, connections refused for a while or closed as soon as they are
// accepted, connections that go silent, replies that never end, Basic challenges.
#pragma once

#include "ScriptedWriter.h"
#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;
class HttpDouble;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    quint64 connection = 0;
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray path;    // without the query
    HeaderList headers;
    QByteArray body;
    QByteArray raw;  // the request's bytes as received

    QByteArray header(const QByteArray& name) const;  // first of that name, any case
    Value json() const;                               // the body as JSON, null when it is none
};

class HttpDoubleConnection final : public QObject {
    Q_OBJECT
public:
    HttpDoubleConnection(HttpDouble& owner, QTcpSocket* socket, quint64 id);
    ~HttpDoubleConnection() override;

    quint64 id() const { return id_; }
    bool isOpen() const;
    quint64 bytesWritten() const { return writer_.bytesWritten(); }

    // Raw bytes, subject to the double's scripted cuts.
    void write(const QByteArray& bytes);
    // A whole reply with Content-Length and the server's usual fields.
    void reply(int status, const QByteArray& body, const HeaderList& extra = {},
               const QByteArray& contentType = "application/json");
    // The header of a chunked reply; chunks follow with writeChunk().
    void beginChunked(int status = 200, const HeaderList& extra = {});
    void writeChunk(const QByteArray& data);
    void endChunked();
    static QByteArray chunk(const QByteArray& data);  // size line (upper-case hex), data, CRLF
    // A reply whose body never ends: the header (no length unless the extra fields give
    // one), then blank filler for as long as the peer reads, a block whenever the socket
    // has sent what it held, so the double itself never holds more than a block or two.
    // Past 32 MiB it stops writing and keeps the connection open: a peer that keeps
    // everything costs a test that much at most, and still never sees an end.
    void replyEndlessly(int status = 200, const HeaderList& extra = {}, const QByteArray& contentType = "application/json");
    // Closes once everything is written (held bytes included, once released).
    void closeWhenWritten();
    void abort();

    bool isHolding() const { return writer_.isHolding(); }
    void release() { writer_.release(); }
    // A stall: whatever is written from now on is never sent; the connection stays open.
    void goSilent() { silent_ = true; }
    bool isSilent() const { return silent_; }

private:
    friend class HttpDouble;
    void onReadyRead();
    void writeFiller();
    QByteArray replyHeader(int status, const HeaderList& fields) const;

    HttpDouble& owner_;
    QPointer<QTcpSocket> socket_;
    ScriptedWriter writer_;
    quint64 id_;
    QByteArray in_;
    bool silent_ = false;
};

// A whole reply kept back until the test lets it go; its connection may be gone by then.
struct HeldReply {
    QPointer<HttpDoubleConnection> connection;
    QByteArray body;
};
// Sends every held reply (200) whose connection is still open, and forgets them all; answers how many went.
int releaseHeldReplies(QList<HeldReply>& held);

class HttpDouble final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpDoubleConnection& connection, const RecordedRequest& request)>;

    explicit HttpDouble(quint16 port = 0, QObject* parent = nullptr);
    ~HttpDouble() override;

    bool listen();
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>"

    void route(const QByteArray& path, Handler handler);
    // Every path that starts with the prefix and has no route of its own; the longest prefix wins.
    void routePrefix(const QByteArray& prefix, Handler handler);

    // Every request needs "Authorization: Basic" with this user and password;
    // others get 401 with the given WWW-Authenticate field (none when null).
    void requireBasicAuth(const QString& user, const QString& password, const QByteArray& challenge);
    void clearAuth() { auth_.reset(); }
    // The next request on that path (of those that match) gets this reply instead of its route's.
    void replyNextWith(const QByteArray& path, int status, const QByteArray& body, const QByteArray& contentType = "text/html",
                       std::function<bool(const RecordedRequest&)> matches = {})
    {
        cannedReplies_[path] = CannedReply{status, body, contentType, std::move(matches)};
    }
    // Only paths beginning with one of these are challenged; empty: every path.
    void setAuthPaths(const QList<QByteArray>& prefixes) { authPaths_ = prefixes; }
    int challengesSent() const { return challenges_; }

    QByteArray serverHeader() const { return serverHeader_; }
    void setServerHeader(const QByteArray& value) { serverHeader_ = value; }

    // The next bytes written (on whichever connection writes next) are cut at
    // these offsets from the start of that write; every segment after a cut is
    // held until release is asked for.
    void splitNextWrite(const QList<int>& cuts) { pendingCuts_ = cuts; }
    // The same, cutting the next reply after its header block and then at
    // these offsets into its body.
    void splitNextReplyAfterHeader(const QList<int>& bodyCuts = {})
    {
        cutAfterHeader_ = true;
        pendingCuts_ = bodyCuts;
    }
    int holdingConnections() const;
    // Lets the first held connection write its next segment.
    bool releaseHeld();

    void dropConnections();
    int openConnections() const;

    // Refused: nothing listens on the port until connections are accepted
    // again (on the same port), by hand or once the time has passed on the
    // system's clock.
    void refuseConnections();
    bool acceptConnections();
    void refuseConnectionsFor(double seconds);
    bool isRefusing() const { return refusing_; }
    // Every connection accepted from now on is closed at once, before it is read.
    void setCloseOnAccept(bool close) { closeOnAccept_ = close; }
    int closedOnAccept() const { return closedOnAccept_; }
    int connectionsAccepted() const { return int(nextId_); }

    const QList<RecordedRequest>& requests() const { return requests_; }
    QList<RecordedRequest> requests(const QByteArray& path) const;
    void clearRecords() { requests_.clear(); }

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    friend class HttpDoubleConnection;
    void accept();
    void handle(HttpDoubleConnection& connection, const RecordedRequest& request);
    QList<int> takeCuts(const QByteArray& bytes);
    void forget(HttpDoubleConnection* connection);

    struct Auth {
        QByteArray expected;
        QByteArray challenge;
    };

    quint16 wantedPort_;
    quint16 boundPort_ = 0;
    QTcpServer* server_;
    bool refusing_ = false;
    bool closeOnAccept_ = false;
    int closedOnAccept_ = 0;
    std::map<QByteArray, Handler> routes_;
    std::map<QByteArray, Handler> prefixRoutes_;
    struct CannedReply {
        int status;
        QByteArray body;
        QByteArray contentType;
        std::function<bool(const RecordedRequest&)> matches;
    };
    std::map<QByteArray, CannedReply> cannedReplies_;
    QList<QByteArray> authPaths_;
    QList<QPointer<HttpDoubleConnection>> connections_;
    QList<RecordedRequest> requests_;
    std::optional<Auth> auth_;
    int challenges_ = 0;
    QByteArray serverHeader_ = "Logitech Media Server (8.3.0 - TRUNK)";
    QList<int> pendingCuts_;
    bool cutAfterHeader_ = false;
    quint64 nextId_ = 0;
};
