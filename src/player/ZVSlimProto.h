// ZVSlimProto: the second SlimProto client. It connects to a music server's
// SlimProto port, sends the HELO once per connection, cuts the server's
// bytes into frames, turns each into a packet through the codec, hands it to
// the subscribers of its opcode and answers with a status report when none
// handled it. Nothing in the system creates it; its owner keeps it alive.
#pragma once

#include "ZVSPOpcodeFunction.h"
#include "ZVSlimProtoFrameReader.h"
#include "ZVTCPStream.h"

#include "Value.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ZVServer;

class ZVSlimProto final : public ZVTCPStream {
    Q_OBJECT
public:
    static constexpr quint16 kSlimProtoPort = 3483;
    // The address codes of "serv" and connectIp that name the online service.
    static constexpr quint32 kServiceAddress = 1;
    static constexpr quint32 kServiceTestAddress = 2;

    // Null, with the reason logged, when the HELO lacks "version", "mac",
    // "uuid", "model" or "modelName".
    static std::unique_ptr<ZVSlimProto> initWithHeloPacket(const Dict& helo);
    ~ZVSlimProto() override;

    // --- Connecting --------------------------------------------------------------------
    // To the server's address, or without one the current server's.
    bool connect(ZVServer* server = nullptr);
    // Addresses as numbers (the four wire bytes, first byte most significant):
    // ip 0 or none: the last server asked for; 1 and 2: the online service.
    void connectIp(std::optional<quint32> ip, std::optional<quint32> slimServerIp);
    bool disconnect();
    // A "serv" packet: to the server it names, with its sync group in the next HELO.
    bool switchServer(const Dict& packet);

    // --- Packets -------------------------------------------------------------------------
    // False while not connected (nothing is queued) or when the packet cannot be encoded.
    bool send(const Dict& packet);
    bool sendStatus(const QString& event, const Value& timestamp = Value());

    void subscribeToOpcode(const QString& opcode, QObject* target, ZVSPOpcodeFunction::Action action);
    // The first subscription of the target for that opcode.
    bool unSubscribeToOpcode(const QString& opcode, QObject* target);
    void setStatusPacketCallback(QObject* target, ZVSPOpcodeFunction::StatusAction action);
    Dict defaultStatusCallback(const QString& event, const Value& timestamp) const;

    void setCapability(const QString& name, const Value& value = Value());
    Dict capabilities() const { return capabilities_; }
    QString getId() const;
    quint32 getServerIp() const;
    bool isConnected() const { return sState() == Connected; }

    // --- Recovery (nothing in the system calls these) ---------------------------------
    void handleDisconnect(const QString& reason);
    void handleTimer();
    void notifyNetworkConnected();
    static void hexDump(const QByteArray& bytes, const QString& message);

    Dict heloPacket() const { return heloPacket_; }
    ZVServer* server() const;
    QString lastServerIP() const { return lastServerIP_; }
    // Tests: the double's SlimProto port.
    void setSlimProtoPort(quint16 port) { port_ = port; }

protected:
    bool isReachable() const override;
    QString getHost() const override;
    quint16 getPort() const override { return port_; }
    void streamWillOpen() override;
    void streamOpenCompleted(ByteStream::Side side) override;
    bool readData() override;
    bool processData() override;

private:
    explicit ZVSlimProto(const Dict& helo);
    bool connectToAddr(const QString& dotted);
    void dispatch(const QByteArray& frame);
    static QString serviceHost(quint32 code);

    Dict capabilities_;
    Dict heloPacket_;
    QHash<QString, QList<ZVSPOpcodeFunction>> subscriptions_;
    ZVSPOpcodeFunction statusCallback_;
    QPointer<ZVServer> server_;
    QString lastServerIP_;
    bool reconnect_ = false;
    bool heloSent_ = false;
    ZVSlimProtoFrameReader frames_;
    quint16 port_ = kSlimProtoPort;
};
