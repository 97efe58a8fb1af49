/*
 * Takes loopback connections, cuts their byte streams into requests and answers each from the
 * test's script. A connection buffers bytes until a header block and its body are complete, then
 * passes the request to HttpDouble::handle(). That records it and tries the authentication check,
 * a canned reply, an exact route and the longest matching prefix, in this order, before it falls
 * back to 404. Replies leave through HttpDoubleConnection::write(), where silence and scripted
 * cuts take effect.
 */
#include "HttpDouble.h"

#include "Json.h"
#include "Scheduler.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

Value RecordedRequest::json() const { return Json::read(body); }

// --- Connection ---------------------------------------------------------------------------

HttpDoubleConnection::HttpDoubleConnection(HttpDouble& owner, QTcpSocket* socket, quint64 id)
    : QObject(&owner), owner_(owner), socket_(socket), writer_(socket, this), id_(id)
{
    // The socket now belongs to the connection and is deleted with it, no longer with the
    // QTcpServer.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpDoubleConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { owner_.forget(this); });
}

HttpDoubleConnection::~HttpDoubleConnection()
{
    // The socket is a child, destroyed only after this body and the members; its last signals must
    // not reach a half-destroyed connection.
    if (socket_)
        socket_->disconnect(this);
}

bool HttpDoubleConnection::isOpen() const { return writer_.isOpen(); }

void HttpDoubleConnection::onReadyRead()
{
    if (!socket_)
        return;
    // A request may arrive in several reads, and one read may bring several requests, hence the
    // buffer and the loop.
    in_ += socket_->readAll();
    for (;;) {
        const qsizetype end = in_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        RecordedRequest r;
        r.connection = id_;
        const QList<QByteArray> lines = in_.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Without a method, target and version there is no telling where the next request starts,
        // so the buffer is dropped and the connection closed.
        if (requestLine.size() < 3) {
            reply(400, "bad request line", {}, "text/plain");
            closeWhenWritten();
            in_.clear();
            return;
        }
        r.method = requestLine[0];
        r.target = requestLine[1];
        // The query is cut off for routing: "/a/b?x=1" gives "/a/b".
        r.path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing field is an empty array, which converts to 0, so a request without a length
        // has an empty body.
        const qint64 length = r.header("Content-Length").toLongLong();
        // With the header text ending at 100 and a length of 20, 124 bytes are needed. Until then
        // the buffer stays untouched and the next read parses it again from the start.
        if (in_.size() < end + 4 + length)
            return;
        r.body = in_.mid(end + 4, length);
        r.raw = in_.left(end + 4 + length);
        // Removed before handling, so that a handler that lets events run cannot have the same
        // request parsed twice.
        in_.remove(0, end + 4 + length);
        owner_.handle(*this, r);
        // The handler may have cost the connection its socket.
        if (!socket_)
            return;
    }
}

QByteArray HttpDoubleConnection::replyHeader(int status, const HeaderList& fields) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Server: " + owner_.serverHeader() + "\r\n";
    out += "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    for (const auto& f : fields)
        out += f.first + ": " + f.second + "\r\n";
    out += "Expires: -1\r\nX-Time-To-Serve: 0.000547885894775391\r\n\r\n";
    return out;
}

void HttpDoubleConnection::reply(int status, const QByteArray& body, const HeaderList& extra, const QByteArray& contentType)
{
    HeaderList fields{{"Content-Length", QByteArray::number(body.size())}, {"Content-Type", contentType}};
    fields += extra;
    // Header and body go out as one write, so that scripted cuts can fall in either.
    write(replyHeader(status, fields) + body);
}

void HttpDoubleConnection::beginChunked(int status, const HeaderList& extra)
{
    HeaderList fields{{"Transfer-Encoding", "chunked"}, {"Content-Type", "application/json"}};
    fields += extra;
    write(replyHeader(status, fields));
}

QByteArray HttpDoubleConnection::chunk(const QByteArray& data)
{
    // 26 bytes give the size line "1A". Empty data gives "0" and two line ends, the same bytes as
    // endChunked(), and so ends the body.
    return QByteArray::number(data.size(), 16).toUpper() + "\r\n" + data + "\r\n";
}

void HttpDoubleConnection::writeChunk(const QByteArray& data) { write(chunk(data)); }

void HttpDoubleConnection::endChunked() { write("0\r\n\r\n"); }

namespace {
constexpr qsizetype kFillerBlock = 64 * 1024;
constexpr quint64 kMostFiller = 32 << 20;
}

void HttpDoubleConnection::replyEndlessly(int status, const HeaderList& extra, const QByteArray& contentType)
{
    HeaderList fields{{"Content-Type", contentType}, {"Connection", "close"}};
    fields += extra;
    write(replyHeader(status, fields));
    if (!socket_)
        return;
    // Each time the socket reports bytes sent, writeFiller() tops it up again.
    connect(socket_, &QTcpSocket::bytesWritten, this, &HttpDoubleConnection::writeFiller);
    writeFiller();
}

void HttpDoubleConnection::writeFiller()
{
    static const QByteArray block(kFillerBlock, ' ');
    // A socket that takes a block at once says nothing more (it is inside its own
    // signal here): blocks go on until the system holds what it can.
    const auto mayWrite = [this] {
        // The limit is checked before a block is added: with 40000 bytes waiting one more goes in,
        // making 105536, and then it stops. While a cut holds bytes back, no filler piles up
        // behind it.
        return socket_ && isOpen() && !silent_ && !writer_.isHolding() && socket_->bytesToWrite() < kFillerBlock &&
               bytesWritten() < kMostFiller;
    };
    while (mayWrite())
        write(block);
}

void HttpDoubleConnection::write(const QByteArray& bytes)
{
    // Returns before takeCuts(), so a silent connection does not use up cuts meant for the next
    // real write.
    if (silent_)
        return;
    QList<ScriptedWriter::Cut> cuts;
    for (const int c : owner_.takeCuts(bytes))
        cuts.append({c, ScriptedWriter::Action::Hold});
    writer_.write(bytes, cuts);
}

void HttpDoubleConnection::closeWhenWritten() { writer_.closeWhenWritten(); }

void HttpDoubleConnection::abort()
{
    if (socket_)
        socket_->abort();
}

// --- Server -------------------------------------------------------------------------------

HttpDouble::HttpDouble(quint16 port, QObject* parent) : QObject(parent), wantedPort_(port), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &HttpDouble::accept);
}

HttpDouble::~HttpDouble()
{
    for (const auto& c : connections_) {
        if (c)
            c->abort();
    }
}

bool HttpDouble::listen()
{
    if (server_->isListening())
        return true;
    // Once a port has been bound it is asked for again, so an ephemeral port stays the same after
    // a refusal and clients can reconnect to it.
    if (!server_->listen(QHostAddress::LocalHost, boundPort_ ? boundPort_ : wantedPort_))
        return false;
    boundPort_ = server_->serverPort();
    return true;
}

quint16 HttpDouble::port() const { return boundPort_ ? boundPort_ : server_->serverPort(); }

void HttpDouble::refuseConnections()
{
    // Drops a reopening still pending from refuseConnectionsFor(), which would otherwise end this
    // refusal early.
    Scheduler::instance().cancel(this, QStringLiteral("acceptConnections"));
    refusing_ = true;
    // Only listening stops; connections already accepted stay open.
    server_->close();
}

bool HttpDouble::acceptConnections()
{
    Scheduler::instance().cancel(this, QStringLiteral("acceptConnections"));
    refusing_ = false;
    // False when the port can't be bound again, for instance because another process took it
    // meanwhile.
    return listen();
}

void HttpDouble::refuseConnectionsFor(double seconds)
{
    // Must come before the scheduling, as it cancels the task of the same name.
    refuseConnections();
    Scheduler::instance().after(this, QStringLiteral("acceptConnections"), seconds, [this] { acceptConnections(); });
}

QString HttpDouble::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void HttpDouble::route(const QByteArray& path, Handler handler) { routes_[path] = std::move(handler); }

void HttpDouble::routePrefix(const QByteArray& prefix, Handler handler) { prefixRoutes_[prefix] = std::move(handler); }

void HttpDouble::requireBasicAuth(const QString& user, const QString& password, const QByteArray& challenge)
{
    // The whole field value is kept for comparison: user "u" and password "p" give "Basic dTpw".
    // The match is exact, including the case of "Basic".
    auth_ = Auth{"Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64(), challenge};
}

void HttpDouble::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (closeOnAccept_) {
            ++closedOnAccept_;
            // A connection closed at once still takes an id, because connectionsAccepted() reads
            // its count from the last id.
            ++nextId_;
            socket->close();
            socket->deleteLater();
            continue;
        }
        // Small writes go out at once, as a loaded server's would.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* c = new HttpDoubleConnection(*this, socket, ++nextId_);
        connections_.append(c);
    }
}

void HttpDouble::handle(HttpDoubleConnection& connection, const RecordedRequest& request)
{
    // Recorded before the authentication check, so requests() also holds those answered with 401.
    // A slot connected directly to the signal can still change the script for this very request.
    requests_.append(request);
    Q_EMIT requestReceived(request);
    const bool guarded = authPaths_.isEmpty() || std::any_of(authPaths_.begin(), authPaths_.end(), [&](const QByteArray& p) {
                             return request.path.startsWith(p);
                         });
    if (auth_ && guarded && request.header("Authorization") != auth_->expected) {
        ++challenges_;
        HeaderList extra;
        // Null leaves the field out; an empty challenge that is not null is sent as an empty
        // field.
        if (!auth_->challenge.isNull())
            extra.append({"WWW-Authenticate", auth_->challenge});
        connection.reply(401, "<html><body>401 Authorization Required</body></html>", extra, "text/html");
        return;
    }
    const auto canned = cannedReplies_.find(request.path);
    // A canned reply whose condition does not match stays in place for a later request, and this
    // one goes on to its route.
    if (canned != cannedReplies_.end() && (!canned->second.matches || canned->second.matches(request))) {
        // Copied because erase() destroys the entry; it is gone before the reply is sent, so it
        // serves once.
        const CannedReply reply = canned->second;
        cannedReplies_.erase(canned);
        connection.reply(reply.status, reply.body, {}, reply.contentType);
        return;
    }
    const auto it = routes_.find(request.path);
    if (it != routes_.end()) {
        it->second(connection, request);
        return;
    }
    const Handler* byPrefix = nullptr;
    // Starts below 0 so that an empty prefix, of size 0, can serve as a catch-all.
    qsizetype longest = -1;
    for (const auto& [prefix, handler] : prefixRoutes_) {
        // For "/a/b/c" the prefixes "/a/" and "/a/b/" both match, and the second wins with 5
        // against 3.
        if (request.path.startsWith(prefix) && prefix.size() > longest) {
            longest = prefix.size();
            byPrefix = &handler;
        }
    }
    if (!byPrefix) {
        connection.reply(404, "<html><body>404 Not Found</body></html>", {}, "text/html");
        return;
    }
    (*byPrefix)(connection, request);
}

QList<int> HttpDouble::takeCuts(const QByteArray& bytes)
{
    QList<int> cuts = pendingCuts_;
    // The cuts serve one write only, whichever connection makes it.
    pendingCuts_.clear();
    if (cutAfterHeader_) {
        cutAfterHeader_ = false;
        const int header = int(bytes.indexOf("\r\n\r\n")) + 4;
        // Body offsets become offsets into the whole write: after a 200-byte header block, a body
        // cut at 10 gives cuts at 200 and 210.
        for (int& c : cuts)
            c += header;
        cuts.prepend(header);
    }
    return cuts;
}

int releaseHeldReplies(QList<HeldReply>& held)
{
    int n = 0;
    // The list is emptied before anything is sent, so replies held during the loop wait for the
    // next call.
    for (const HeldReply& r : std::exchange(held, {})) {
        if (r.connection && r.connection->isOpen()) {
            r.connection->reply(200, r.body);
            ++n;
        }
    }
    return n;
}

void HttpDouble::forget(HttpDoubleConnection* connection)
{
    connections_.removeAll(connection);
    // Deleted later, because this runs inside a signal of the connection's own socket.
    connection->deleteLater();
}

int HttpDouble::holdingConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c && c->isHolding() ? 1 : 0;
    return n;
}

bool HttpDouble::releaseHeld()
{
    for (const auto& c : connections_) {
        if (c && c->isHolding()) {
            c->release();
            return true;
        }
    }
    return false;
}

void HttpDouble::dropConnections()
{
    // Works on a copy: abort() can emit disconnected at once, and forget() then changes
    // connections_.
    const auto all = connections_;
    for (const auto& c : all) {
        if (c)
            c->abort();
    }
}

int HttpDouble::openConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c && c->isOpen() ? 1 : 0;
    return n;
}

QList<RecordedRequest> HttpDouble::requests(const QByteArray& path) const
{
    QList<RecordedRequest> out;
    for (const auto& r : requests_) {
        // Compared without the query, so "/x?a=1" is found under "/x".
        if (r.path == path)
            out.append(r);
    }
    return out;
}
