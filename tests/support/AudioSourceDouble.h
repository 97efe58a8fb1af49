// AudioSourceDouble: the HTTP audio source of the loopback server double, on
// a port of its own (ephemeral unless one is given). It records the request
// text each connection sends, up to its empty line, and answers it with the
// scripted reply: given bytes with or without a reply header, cut at any
// byte and held, stalled for good, or dropped at a byte; then it closes.
#pragma once

#include "ScriptedWriter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QTcpServer;
class QTcpSocket;

class AudioSourceDouble final : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QByteArray header;  // empty: the body alone, with no reply header
        QByteArray body;
        QList<ScriptedWriter::Cut> cuts;  // offsets into header and body together
    };

    explicit AudioSourceDouble(quint16 port = 0, QObject* parent = nullptr);
    ~AudioSourceDouble() override;

    bool listen();
    // On another loopback address than 127.0.0.1, where the server's own address is not.
    bool listen(const QString& loopbackAddress);
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>", or the address it listens on

    // The header the captured server sent before an audio body.
    static QByteArray replyHeader(const QByteArray& contentType, int status = 200);
    // Every request from now on gets this reply.
    void setReply(const Reply& reply) { reply_ = reply; }
    const Reply& reply() const { return reply_; }
    void serve(const QByteArray& body, const QByteArray& contentType = "audio/x-flac") { reply_ = {replyHeader(contentType), body, {}}; }
    void serveWithoutHeader(const QByteArray& bytes) { reply_ = {{}, bytes, {}}; }
    // Faults of the scripted reply.
    void splitAt(const QList<int>& offsets);
    void stallAt(int offset) { reply_.cuts.append({offset, ScriptedWriter::Action::Hold}); }
    void dropAt(int offset) { reply_.cuts.append({offset, ScriptedWriter::Action::Drop}); }

    int holdingConnections() const;
    bool releaseHeld();
    void dropConnections();
    int openConnections() const;
    int connectionsAccepted() const { return accepted_; }
    // The request texts received, in order, each up to and including its empty line.
    const QList<QByteArray>& requests() const { return requests_; }
    void clearRecords() { requests_.clear(); }

Q_SIGNALS:
    void requestReceived(const QByteArray& request);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QPointer<ScriptedWriter> writer;
        QByteArray in;
        bool answered = false;
    };
    void accept();
    void onReadyRead(Connection& c);

    quint16 wantedPort_;
    QTcpServer* server_;
    QList<std::shared_ptr<Connection>> connections_;
    QList<QByteArray> requests_;
    Reply reply_;
    int accepted_ = 0;
};
