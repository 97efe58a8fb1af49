/*
 * Plays the server end of SlimProto on loopback. Each accepted socket gets a connection object
 * that collects bytes, cuts them into packets and passes each one to the double, which records it,
 * greets on HELO and then signals. Everything sent goes through a connection's send(), which takes
 * the faults scripted on the double, so one script is spent by the next send on whichever
 * connection that is. When a socket disconnects, its connection is taken off the list and deleted
 * later, while the records stay.
 */
#include "SlimProtoDouble.h"

#include "Captures.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

using namespace SlimProtoFrames;

// --- Connection ---------------------------------------------------------------------------

SlimProtoDoubleConnection::SlimProtoDoubleConnection(SlimProtoDouble& owner, QTcpSocket* socket, quint64 id)
    : QObject(&owner), owner_(owner), socket_(socket), writer_(socket, this), id_(id)
{
    // The server is the parent of a pending socket; moving it here makes it die with this
    // connection.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &SlimProtoDoubleConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] { owner_.forget(this); });
}

void SlimProtoDoubleConnection::onReadyRead()
{
    if (!socket_)
        return;
    // received_ keeps every byte for the tests, while pending_ loses each packet once it is whole
    // and so holds just the unfinished tail.
    const QByteArray bytes = socket_->readAll();
    received_ += bytes;
    pending_ += bytes;
    for (const ClientPacket& p : takeClientPackets(pending_, id_)) {
        packets_.append(p);
        if (p.opcode == "HELO")
            helo_ = parseHelo(p.body);
        // helo_ is set before this call because the double reads it to emit heloReceived.
        owner_.received(*this, p);
        // Slots run inside received(). If the socket is gone afterwards, the packets left in this
        // batch are not recorded.
        if (!socket_)
            return;
    }
}

void SlimProtoDoubleConnection::send(const QByteArray& bytes) { writer_.write(bytes, owner_.takeCuts()); }

// --- Server -------------------------------------------------------------------------------

SlimProtoDouble::SlimProtoDouble(quint16 port, QObject* parent) : QObject(parent), wantedPort_(port), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &SlimProtoDouble::accept);
}

SlimProtoDouble::~SlimProtoDouble()
{
    for (const auto& c : std::as_const(connections_)) {
        if (c)
            c->abort();
    }
}

bool SlimProtoDouble::listen() { return listen(QStringLiteral("127.0.0.1")); }

bool SlimProtoDouble::listen(const QString& loopbackAddress)
{
    // A second call while listening returns true and keeps the first address and port.
    return server_->isListening() || server_->listen(QHostAddress(loopbackAddress), wantedPort_);
}

quint16 SlimProtoDouble::port() const { return server_->serverPort(); }

QString SlimProtoDouble::hostPort() const { return QStringLiteral("%1:%2").arg(server_->serverAddress().toString()).arg(port()); }

QList<QByteArray> SlimProtoDouble::capturedGreeting()
{
    return splitServerFrames(Captures::bytes(QStringLiteral("slimproto/after-helo.frames.bin")));
}

void SlimProtoDouble::accept()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Ids start at 1 and are not reused, which lets nextId_ also serve as the count of
        // accepted connections.
        auto* c = new SlimProtoDoubleConnection(*this, socket, ++nextId_);
        connections_.append(c);
        Q_EMIT playerConnected(c);
    }
}

void SlimProtoDouble::received(SlimProtoDoubleConnection& connection, const ClientPacket& packet)
{
    // Recorded before any signal, so a slot already finds the packet in packets().
    packets_.append(packet);
    if (packet.opcode == "HELO") {
        // A HELO too short to parse raises no heloReceived, but is still greeted. Each greeting
        // frame is a send of its own, so scripted cuts hit only the first.
        if (connection.helo())
            Q_EMIT heloReceived(&connection, *connection.helo());
        for (const QByteArray& f : std::as_const(greeting_))
            connection.send(f);
    }
    Q_EMIT packetReceived(&connection, packet);
}

void SlimProtoDouble::forget(SlimProtoDoubleConnection* connection)
{
    // Removed before the signal, so slots no longer see it in connections(). Deletion waits for
    // the event loop because this runs inside a signal of the connection's own socket.
    connections_.removeAll(connection);
    Q_EMIT playerDisconnected(connection);
    connection->deleteLater();
}

SlimProtoDoubleConnection* SlimProtoDouble::latest() const
{
    for (qsizetype i = connections_.size() - 1; i >= 0; --i) {
        if (connections_[i] && connections_[i]->isOpen())
            return connections_[i];
    }
    return nullptr;
}

bool SlimProtoDouble::send(const QByteArray& bytes)
{
    SlimProtoDoubleConnection* c = latest();
    if (!c)
        return false;
    c->send(bytes);
    return true;
}

bool SlimProtoDouble::sendFrame(const QByteArray& opcode, const QByteArray& body) { return send(frame(opcode, body)); }

bool SlimProtoDouble::sendStrm(const Strm& s) { return send(strm(s)); }

void SlimProtoDouble::splitNextWrite(const QList<int>& cuts)
{
    // Replaces a script not yet used, such as a pending drop, rather than adding to it.
    pendingCuts_.clear();
    for (const int c : cuts)
        pendingCuts_.append({c, ScriptedWriter::Action::Hold});
}

void SlimProtoDouble::dropNextWriteAt(int offset) { pendingCuts_ = {{offset, ScriptedWriter::Action::Drop}}; }

// Hands over the script and clears it in one step, so the following send goes out whole.
QList<ScriptedWriter::Cut> SlimProtoDouble::takeCuts() { return std::exchange(pendingCuts_, {}); }

int SlimProtoDouble::holdingConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c && c->isHolding() ? 1 : 0;
    return n;
}

bool SlimProtoDouble::releaseHeld()
{
    // Releases one connection per call, the earliest accepted one that is holding; call again for
    // the next.
    for (const auto& c : std::as_const(connections_)) {
        if (c && c->isHolding()) {
            c->release();
            return true;
        }
    }
    return false;
}

void SlimProtoDouble::dropConnections()
{
    // Walks a copy, since a disconnect leads to forget(), which removes entries from connections_.
    for (const auto& c : connections())
        c->abort();
}

void SlimProtoDouble::closeConnections()
{
    for (const auto& c : connections())
        c->close();
}

int SlimProtoDouble::openConnections() const
{
    int n = 0;
    for (const auto& c : connections_)
        n += c && c->isOpen() ? 1 : 0;
    return n;
}

QList<SlimProtoDoubleConnection*> SlimProtoDouble::connections() const
{
    QList<SlimProtoDoubleConnection*> out;
    for (const auto& c : connections_) {
        if (c)
            out.append(c);
    }
    return out;
}

QList<ClientPacket> SlimProtoDouble::packets(const QByteArray& opcode) const
{
    QList<ClientPacket> out;
    for (const ClientPacket& p : packets_) {
        if (p.opcode == opcode)
            out.append(p);
    }
    return out;
}

QList<Stat> SlimProtoDouble::stats() const
{
    QList<Stat> out;
    for (const ClientPacket& p : packets("STAT")) {
        // Packets with a body too short for parseStat() are skipped, so this list can be shorter
        // than packets("STAT").
        if (const auto s = parseStat(p.body))
            out.append(*s);
    }
    return out;
}

QList<QByteArray> SlimProtoDouble::events() const
{
    QList<QByteArray> out;
    for (const Stat& s : stats())
        out.append(s.event);
    return out;
}

QList<Helo> SlimProtoDouble::helos() const
{
    QList<Helo> out;
    for (const ClientPacket& p : packets("HELO")) {
        if (const auto h = parseHelo(p.body))
            out.append(*h);
    }
    return out;
}
