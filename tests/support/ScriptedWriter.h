// ScriptedWriter: writes a double's bytes to one socket in the segments a
// test scripts: at a byte offset it holds (until released, or for good: a
// stall) or drops the connection; it can close once all is written.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

class ScriptedWriter final : public QObject {
    Q_OBJECT
public:
    enum class Action { Hold, Drop };
    struct Cut {
        qint64 offset;  // from the start of the bytes handed to write()
        Action action = Action::Hold;
    };

    explicit ScriptedWriter(QTcpSocket* socket, QObject* parent = nullptr);

    void write(const QByteArray& bytes, const QList<Cut>& cuts = {});
    bool isHolding() const { return holding_; }
    // Lets the next segment go.
    void release();
    void closeWhenWritten();
    void abort();
    bool isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    quint64 bytesWritten() const { return handed_; }

private:
    struct Mark {
        quint64 at;
        Action action;
    };
    void pump();
    void dropOnceFlushed();

    QPointer<QTcpSocket> socket_;
    QByteArray out_;
    quint64 handed_ = 0;
    QList<Mark> marks_;
    bool holding_ = false;
    bool closeWhenWritten_ = false;
};
