// UdapDouble: a player that waits for a server, answering UDAP on a loopback
// port as such a player does: the advanced discovery with its fields
// (name, type, device id, status "wait_slimserver"), the UUID query with its
// UUID, and set-data with an answer, remembering the server address it was
// given; then, when it knows the SlimProto port, it connects to that server
// and says HELO. Its packets are built and read here on their own, byte by byte.
#pragma once

#include "UdpSocket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;

class UdapDouble final : public QObject {
    Q_OBJECT
public:
    explicit UdapDouble(const QString& mac = QStringLiteral("00:04:20:12:34:56"), QObject* parent = nullptr);

    // 127.0.0.1 on the port (0: any free one).
    bool listen(quint16 port = 0);
    quint16 port() const { return socket_.localPort(); }

    // --- The player ------------------------------------------------------------------
    QString mac() const { return mac_; }
    void setName(const QString& name) { name_ = name; }
    void setType(const QString& type) { type_ = type; }        // "baby", "fab4", "squeezebox", "receiver"
    void setDeviceId(const QString& id) { deviceId_ = id; }    // hex text
    void setDeviceStatus(const QString& status) { status_ = status; }
    void setUuid(const QByteArray& uuid) { uuid_ = uuid; }     // 16 bytes
    // Answers nothing more (a player switched off mid set-up).
    void setVanished(bool vanished) { vanished_ = vanished; }
    // Answers carry the request's sequence number plus this.
    void setSequenceOffset(int offset) { sequenceOffset_ = offset; }
    // The discovery answer ends with the name, whose length byte claims this many bytes more than follow.
    void setNameCutBy(int bytes) { nameCutBy_ = bytes; }
    // Pointed at a server, the player connects to this port there (0: it does not).
    void setSlimProtoPort(quint16 port) { slimProtoPort_ = port; }

    // --- What happened --------------------------------------------------------------------
    int requests(quint16 method) const;
    int setDataPackets() const { return requests(6); }
    // The parameter values of the last set-data packet (empty when none came).
    QByteArray serverAddress() const { return serverAddress_; }
    QByteArray slimserverAddress() const { return slimserverAddress_; }
    QString lastRequester() const { return requester_; }
    // The SlimProto connection made after set-up is open.
    bool isConnectedToServer() const;

    // Sends an answer of this player to the address and port (tests of stray packets).
    void sendTo(const QByteArray& packet, quint32 address, quint16 port) { socket_.send(packet, address, port); }
    // An answer of a player: the header from its MAC toward the 6 bytes, then the method id and its data.
    static QByteArray answerPacket(const QString& fromMac, const QByteArray& toMac, quint16 sequence, quint16 method,
                                   const QByteArray& data);
    // The fields of a discovery answer.
    static QByteArray discoveryFields(const QString& name, const QString& type, const QString& deviceId, const QString& status);

Q_SIGNALS:
    // A set-data packet named a SlimProto server (IPv4 in host order).
    void pointedAt(quint32 address);

private:
    void handle(const UdpSocket::Datagram& d);
    void connectToServer(quint32 address);

    UdpSocket socket_;
    QString mac_;
    QString name_ = QStringLiteral("Squeezebox Radio");
    QString type_ = QStringLiteral("baby");
    QString deviceId_ = QStringLiteral("c");
    QString status_ = QStringLiteral("wait_slimserver");
    QByteArray uuid_ = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
    bool vanished_ = false;
    int sequenceOffset_ = 0;
    int nameCutBy_ = 0;
    QList<quint16> methods_;
    QByteArray serverAddress_;
    QByteArray slimserverAddress_;
    QString requester_;
    quint16 slimProtoPort_ = 0;
    QTcpSocket* slimProto_ = nullptr;  // owned as a child
};
