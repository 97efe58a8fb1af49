/*
 * Plays a single player on a UDP socket. Each datagram is read at fixed byte offsets, its method
 * and sender are noted, and an answer goes back to where it came from. Set-data values are stored,
 * and once they name a server a signal goes out and one TCP connection is opened, which sends the
 * HELO as soon as it is up. The setters shape later answers, and the request count goes on even
 * while the player stays silent.
 */
#include "UdapDouble.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Reads n bytes, at most 4, most significant first: c0 01 gives 0xc001. The range is not checked
// here, so callers compare the size first.
quint32 be(const QByteArray& b, qsizetype at, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | uchar(b.at(at + i));
    return v;
}

// Writes the low n bytes of v, most significant first: be(6, 2) gives 00 06.
QByteArray be(quint32 v, int n)
{
    QByteArray out;
    for (int i = n - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

QByteArray macBytes(const QString& text) { return QByteArray::fromHex(text.toLatin1().replace(':', "")); }

QByteArray field(quint8 code, const QString& text)
{
    // The length has a single byte, so the value is cut at 255 bytes. field(3, "baby") gives 03 04
    // and the four letters.
    const QByteArray value = text.toUtf8().left(255);
    return QByteArray(1, char(code)) + char(value.size()) + value;
}

}  // namespace

UdapDouble::UdapDouble(const QString& mac, QObject* parent) : QObject(parent), mac_(mac.toLower())
{
    socket_.setHandler([this](const UdpSocket::Datagram& d) { handle(d); });
}

bool UdapDouble::listen(quint16 port) { return socket_.open(port, QHostAddress(QHostAddress::LocalHost).toIPv4Address()); }

int UdapDouble::requests(quint16 method) const { return int(methods_.count(method)); }

QByteArray UdapDouble::answerPacket(const QString& fromMac, const QByteArray& toMac, quint16 sequence, quint16 method,
                                    const QByteArray& data)
{
    // Offsets in the packet: receiver's MAC at 2, sender's MAC at 10, sequence at 16, c001 at 18,
    // method at 25, data from 27. A short receiver MAC is padded so that these hold. Byte 20 is 0
    // here while handle() demands 1, so an answer is not taken for a request.
    QByteArray p;
    p += QByteArray::fromHex("0001") + toMac.left(6).leftJustified(6, '\0');
    p += QByteArray::fromHex("0001") + macBytes(fromMac);
    p += be(sequence, 2) + QByteArray::fromHex("c001") + QByteArray(1, '\0') + QByteArray::fromHex("00010001");
    p += be(method, 2) + data;
    return p;
}

QByteArray UdapDouble::discoveryFields(const QString& name, const QString& type, const QString& deviceId, const QString& status)
{
    return field(2, name) + field(3, type) + field(9, QStringLiteral("7.7.3")) + field(11, deviceId) + field(12, status);
}

void UdapDouble::handle(const UdpSocket::Datagram& d)
{
    const QByteArray& b = d.data;
    // 27 bytes reach to the end of the method id. The size test stands first because the reads
    // after it depend on it.
    if (b.size() < 27 || be(b, 18, 2) != 0xc001 || uchar(b.at(20)) != 1)
        return;  // not a UDAP request
    const bool broadcast = uchar(b.at(0)) == 1;
    if (!broadcast && b.mid(2, 6) != macBytes(mac_))
        return;  // for another player
    const quint16 method = quint16(be(b, 25, 2));
    // Noted before the vanished check, so a test can count requests that got no answer.
    methods_.append(method);
    const QByteArray from = b.mid(10, 6);
    requester_ = QString::fromLatin1(from.toHex(':'));
    if (vanished_)
        return;
    // The sum wraps at 16 bits: sequence 65535 with an offset of 1 is answered as 0.
    const quint16 sequence = quint16(be(b, 16, 2) + quint32(sequenceOffset_));

    QByteArray data;
    switch (method) {
    case 9:  // adv_discover
        if (nameCutBy_ > 0) {
            // The cut leaves room for the claimed length to fit one byte. A 16-byte name with 4
            // bytes missing is announced as 20, and being the last field it has nothing after it
            // to fill the gap.
            const QByteArray name = name_.toUtf8().left(255 - nameCutBy_);
            data = field(3, type_) + field(11, deviceId_) + field(12, status_) + char(2) + char(name.size() + nameCutBy_) + name;
        } else {
            data = discoveryFields(name_, type_, deviceId_, status_);
        }
        break;
    case 11:  // get_uuid
        data = QByteArray(1, '\0') + char(uuid_.size()) + QByteArray(1, '\0') + uuid_;
        break;
    case 6: {  // set_data: 32 zero bytes, the count, then id, size and value per parameter
        // The count therefore sits at offset 59 and the first parameter at 61.
        qsizetype at = 27 + 32;
        if (b.size() < at + 2)
            return;
        const quint32 count = be(b, at, 2);
        at += 2;
        // The loop also ends when fewer than 4 bytes remain for an id and a size, whatever the
        // count says.
        for (quint32 i = 0; i < count && at + 4 <= b.size(); ++i) {
            const quint32 id = be(b, at, 2);
            const quint32 size = be(b, at + 2, 2);
            // A value running past the packet ends the handling without an answer; parameters read
            // before it stay stored.
            if (at + 4 + qsizetype(size) > b.size())
                return;
            const QByteArray value = b.mid(at + 4, size);
            if (id == 71)
                serverAddress_ = value;
            else if (id == 79)
                slimserverAddress_ = value;
            // Parameters with other ids are skipped by their size.
            at += 4 + size;
        }
        data = be(0, 2);
        // This looks at the stored address, so a later set-data without parameter 79 signals the
        // earlier one again. An address of zero points at no server.
        if (slimserverAddress_.size() == 4 && be(slimserverAddress_, 0, 4) != 0) {
            Q_EMIT pointedAt(be(slimserverAddress_, 0, 4));
            connectToServer(be(slimserverAddress_, 0, 4));
        }
        break;
    }
    default:
        return;
    }
    socket_.send(answerPacket(mac_, from, sequence, method, data), d.sender, d.senderPort);
}

bool UdapDouble::isConnectedToServer() const { return slimProto_ && slimProto_->state() == QAbstractSocket::ConnectedState; }

void UdapDouble::connectToServer(quint32 address)
{
    if (!slimProtoPort_ || slimProto_)
        return;  // set-data comes three times: one connection
    slimProto_ = new QTcpSocket(this);
    connect(slimProto_, &QTcpSocket::connected, this, [this] {
        // HELO: device id, revision, MAC, UUID, channels, bytes received, language, capabilities.
        bool ok = false;
        const uint id = deviceId_.toUInt(&ok, 16);
        // The device id is hex text, so "c" gives 12, which also stands in for text that is not
        // hex. Fixing the UUID at 16 bytes keeps the fields after it in place.
        QByteArray body = QByteArray(1, char(ok ? id : 12)) + char(1) + macBytes(mac_) + uuid_.leftJustified(16, '\0').left(16);
        body += be(0, 2) + QByteArray(8, '\0') + "en";
        body += QStringLiteral("Model=%1,ModelName=%2,MaxSampleRate=48000,mp3,flc,ogg,pcm").arg(type_, name_).toUtf8();
        // The length counts the body alone, without the opcode and its own 4 bytes.
        slimProto_->write("HELO" + be(quint32(body.size()), 4) + body);
    });
    slimProto_->connectToHost(QHostAddress(address), slimProtoPort_);
}
