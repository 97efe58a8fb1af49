// SlimProtoDouble: the SlimProto side of the loopback server double: a TCP
// server (ephemeral port unless one is given) that accepts player
// connections, parses their HELO, records every packet they send (STAT,
// BYE!, anything else, and the raw bytes) and sends server frames on demand,
// with scripted faults: a write cut at any byte and held, a dropped
// connection mid-frame, malformed frames sent as raw bytes.
#pragma once

#include "ScriptedWriter.h"
#include "SlimProtoFrames.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QTcpServer;
class QTcpSocket;
class SlimProtoDouble;

class SlimProtoDoubleConnection final : public QObject {
    Q_OBJECT
public:
    SlimProtoDoubleConnection(SlimProtoDouble& owner, QTcpSocket* socket, quint64 id);

    quint64 id() const { return id_; }
    bool isOpen() const { return writer_.isOpen(); }
    const std::optional<SlimProtoFrames::Helo>& helo() const { return helo_; }
    const QList<SlimProtoFrames::ClientPacket>& packets() const { return packets_; }
    // Everything the player sent, framed or not.
    const QByteArray& received() const { return received_; }

    // Raw bytes (any frame, also a malformed one), subject to the double's scripted cuts.
    void send(const QByteArray& bytes);
    void sendFrame(const QByteArray& opcode, const QByteArray& body) { send(SlimProtoFrames::frame(opcode, body)); }
    void sendStrm(const SlimProtoFrames::Strm& s) { send(SlimProtoFrames::strm(s)); }

    bool isHolding() const { return writer_.isHolding(); }
    void release() { writer_.release(); }
    void close() { writer_.closeWhenWritten(); }
    void abort() { writer_.abort(); }

private:
    void onReadyRead();

    SlimProtoDouble& owner_;
    QPointer<QTcpSocket> socket_;
    ScriptedWriter writer_;
    quint64 id_;
    QByteArray received_;
    QByteArray pending_;
    std::optional<SlimProtoFrames::Helo> helo_;
    QList<SlimProtoFrames::ClientPacket> packets_;
};

class SlimProtoDouble final : public QObject {
    Q_OBJECT
public:
    explicit SlimProtoDouble(quint16 port = 0, QObject* parent = nullptr);
    ~SlimProtoDouble() override;

    bool listen();
    // On another loopback address than 127.0.0.1.
    bool listen(const QString& loopbackAddress);
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>", or the address it listens on

    // Frames sent to every player right after its HELO (none unless set).
    void setGreeting(const QList<QByteArray>& frames) { greeting_ = frames; }
    // What the captured server sent after a HELO: setd 0, setd 4, aude, audg, strm t.
    static QList<QByteArray> capturedGreeting();

    // --- Sending to the latest connection that is open (false when there is none) --------
    SlimProtoDoubleConnection* latest() const;
    bool send(const QByteArray& bytes);
    bool sendFrame(const QByteArray& opcode, const QByteArray& body);
    bool sendStrm(const SlimProtoFrames::Strm& s);

    // --- Faults ------------------------------------------------------------------------
    // The next bytes sent (on any connection) are cut at these offsets; after
    // each cut the rest is held until released.
    void splitNextWrite(const QList<int>& cuts);
    // The next bytes sent stop at this offset and the connection is dropped.
    void dropNextWriteAt(int offset);
    int holdingConnections() const;
    bool releaseHeld();
    void dropConnections();   // reset
    void closeConnections();  // orderly close once written
    int openConnections() const;
    int connectionsAccepted() const { return int(nextId_); }
    QList<SlimProtoDoubleConnection*> connections() const;

    // --- What the players sent, over all connections, in order -------------------------
    const QList<SlimProtoFrames::ClientPacket>& packets() const { return packets_; }
    QList<SlimProtoFrames::ClientPacket> packets(const QByteArray& opcode) const;
    QList<SlimProtoFrames::Stat> stats() const;
    // The STAT event codes, in order ("STMc", "strm", ...).
    QList<QByteArray> events() const;
    QList<SlimProtoFrames::Helo> helos() const;
    void clearRecords() { packets_.clear(); }

Q_SIGNALS:
    void playerConnected(SlimProtoDoubleConnection* connection);
    void heloReceived(SlimProtoDoubleConnection* connection, const SlimProtoFrames::Helo& helo);
    void packetReceived(SlimProtoDoubleConnection* connection, const SlimProtoFrames::ClientPacket& packet);
    void playerDisconnected(SlimProtoDoubleConnection* connection);

private:
    friend class SlimProtoDoubleConnection;
    void accept();
    void received(SlimProtoDoubleConnection& connection, const SlimProtoFrames::ClientPacket& packet);
    void forget(SlimProtoDoubleConnection* connection);
    QList<ScriptedWriter::Cut> takeCuts();

    quint16 wantedPort_;
    QTcpServer* server_;
    QList<QPointer<SlimProtoDoubleConnection>> connections_;
    QList<SlimProtoFrames::ClientPacket> packets_;
    QList<QByteArray> greeting_;
    QList<ScriptedWriter::Cut> pendingCuts_;
    quint64 nextId_ = 0;
};
