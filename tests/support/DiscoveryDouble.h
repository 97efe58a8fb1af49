// DiscoveryDouble: the server's UDP discovery responder on a loopback port.
// An "e" request is answered with "E" and a tag-length-value entry for every
// tag asked that the server knows (NAME, JSON, VERS, UUID, IPAD, in the order
// asked), as the captured server does; the old "d" request with "D" and the
// name padded with zero bytes to 17 bytes. Its values start as the captured
// server's; replies can be replaced by raw bytes.
#pragma once

#include "UdpSocket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class DiscoveryDouble final : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryDouble(QObject* parent = nullptr);

    // 127.0.0.1 on the port (0: any free one).
    bool listen(quint16 port = 0);
    quint16 port() const { return socket_.localPort(); }

    void setName(const QString& name) { name_ = name; }
    void setJsonPort(quint16 port) { jsonPort_ = QString::number(port); }
    void setJsonPortText(const QString& text) { jsonPort_ = text; }
    void setVersion(const QString& version) { version_ = version; }
    void setUuid(const QString& uuid) { uuid_ = uuid; }
    // Every request is answered with these datagrams instead (none: the usual answer).
    void setRawReplies(const QList<QByteArray>& replies) { raw_ = replies; }
    void setSilent(bool silent) { silent_ = silent; }

    // The answer to one request; empty for what the server would not answer.
    QByteArray answer(const QByteArray& request) const;

    const QList<QByteArray>& requests() const { return requests_; }

Q_SIGNALS:
    void requestReceived(const QByteArray& request);

private:
    UdpSocket socket_;
    QString name_;
    QString jsonPort_ = QStringLiteral("9000");
    QString version_;
    QString uuid_;
    QList<QByteArray> raw_;
    bool silent_ = false;
    QList<QByteArray> requests_;
};
