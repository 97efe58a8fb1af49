/*
 * Builds the frames a SlimProto server sends and parses the packets a player sends. The two
 * directions are framed differently: a server frame starts with a two-byte length that counts
 * opcode and body, while a player packet starts with its opcode, followed by a four-byte length
 * that counts the body only. The builders lay out a body and pass it to frame(); on the way in,
 * takeClientPackets() cuts whole packets from a buffer, and their bodies go to parseHelo() or
 * parseStat(). Integers are big-endian both ways.
 */
#include "SlimProtoFrames.h"

#include <algorithm>

namespace SlimProtoFrames {
namespace {

void put8(QByteArray& out, quint8 v) { out.append(char(v)); }
void put16(QByteArray& out, quint16 v)
{
    put8(out, quint8(v >> 8));
    put8(out, quint8(v));
}
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v));
}

// The caller must make sure that at + width lies inside b, and width may be at most 8. The quint8
// cast matters: a negative char would otherwise be sign-extended and set all the higher bits.
quint64 get(const QByteArray& b, qsizetype at, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

}  // namespace

QByteArray frame(const QByteArray& opcode, const QByteArray& body)
{
    QByteArray out;
    // The length leaves out its own two bytes: "aude" with a 2-byte body has length 6 and takes 8
    // bytes in all. Opcode and body together must fit in 16 bits.
    put16(out, quint16(opcode.size() + body.size()));
    return out + opcode + body;
}

Strm Strm::of(char letter, quint32 field)
{
    Strm s;
    s.command = letter;
    // The replay gain field doubles as the number that goes with other commands, such as the 1000
    // in Strm::of('t', 1000).
    s.replayGain = field;
    return s;
}

Strm Strm::start(quint16 port, const QByteArray& request, char format, char autostart)
{
    Strm s;
    s.command = 's';
    s.autostart = autostart;
    s.format = format;
    s.threshold = 226;
    s.transitionPeriod = 10;
    s.serverPort = port;
    s.request = request;
    return s;
}

Strm& Strm::pcm16Stereo44k()
{
    // Overrides the format given to start(). The PCM fields are digit characters, not numbers, and
    // are sent as such.
    format = 'p';
    pcmSampleSize = '1';
    pcmSampleRate = '3';
    pcmChannels = '2';
    pcmEndianness = '1';
    return *this;
}

QByteArray strm(const Strm& s)
{
    QByteArray body;
    // The order of the appends is the wire layout. The fixed part comes to 24 bytes, so a frame
    // without a request takes 30: 2 for the length, 4 for the opcode and 24 for the body.
    for (const char c : {s.command, s.autostart, s.format, s.pcmSampleSize, s.pcmSampleRate, s.pcmChannels, s.pcmEndianness})
        body.append(c);
    put8(body, s.threshold);
    put8(body, s.spdifEnable);
    put8(body, s.transitionPeriod);
    body.append(s.transitionType);
    put8(body, s.flags);
    put8(body, s.outputThreshold);
    put8(body, s.reserved);
    put32(body, s.replayGain);
    put16(body, s.serverPort);
    put32(body, s.serverIp);
    return frame("strm", body + s.request);
}

QByteArray streamRequest(const QString& playerMac)
{
    return "GET /stream.mp3?player=" + playerMac.toLatin1() + " HTTP/1.0\r\n\r\n";
}

QByteArray aude(bool spdifEnable, bool dacEnable)
{
    QByteArray body;
    put8(body, spdifEnable ? 1 : 0);
    put8(body, dacEnable ? 1 : 0);
    return frame("aude", body);
}

QByteArray audg(const Audg& a)
{
    QByteArray body;
    put32(body, a.oldGainL);
    put32(body, a.oldGainR);
    put8(body, a.digitalVolumeControl);
    put8(body, a.preamp);
    put32(body, a.gainL);
    put32(body, a.gainR);
    // Without a sequence number the body ends after 18 bytes; with one it has 22.
    if (a.sequenceNumber)
        put32(body, *a.sequenceNumber);
    return frame("audg", body);
}

Audg audgForVolume(int volume)
{
    // Out-of-range volumes are pulled to 0 or 100. Volume 50 gives an old gain of 64 and a new
    // gain of 16384; volume 100 gives 128 and 65536.
    const int v = std::clamp(volume, 0, 100);
    Audg a;
    a.oldGainL = a.oldGainR = quint32(v * 128 / 100);
    // The server's curve is its own; a square law is close enough for a double.
    a.gainL = a.gainR = quint32(qint64(v) * v * 65536 / 10000);
    return a;
}

QByteArray setd(quint8 id, const QByteArray& value)
{
    QByteArray body;
    put8(body, id);
    return frame("setd", body + value);
}

QByteArray serv(quint32 ip, const QByteArray& syncGroupId)
{
    QByteArray body;
    put32(body, ip);
    return frame("serv", body + syncGroupId);
}

QList<QByteArray> splitServerFrames(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at + 2 <= bytes.size()) {
        // A frame cut off at the end is left out of the result. Even a length of 0 moves on by 2
        // bytes, so the loop ends.
        const qsizetype length = qsizetype(get(bytes, at, 2));
        if (at + 2 + length > bytes.size())
            break;
        out.append(bytes.mid(at, 2 + length));
        at += 2 + length;
    }
    return out;
}

QList<ClientPacket> takeClientPackets(QByteArray& buffer, quint64 connection)
{
    QList<ClientPacket> out;
    while (buffer.size() >= 8) {
        const quint64 length = get(buffer, 4, 4);
        // Compared in 64 bits, so adding 8 to the largest 32-bit length cannot wrap around.
        if (quint64(buffer.size()) < 8 + length)
            break;
        ClientPacket p;
        p.connection = connection;
        p.opcode = buffer.left(4);
        p.body = buffer.mid(8, qsizetype(length));
        p.raw = buffer.left(8 + qsizetype(length));
        // Taken off only after opcode, body and raw have been copied out. What remains is the
        // start of the next packet, to which the caller appends later bytes.
        buffer.remove(0, 8 + qsizetype(length));
        out.append(p);
    }
    return out;
}

std::optional<QString> Helo::capability(const QString& name) const
{
    for (const QString& entry : capabilityList()) {
        const qsizetype eq = entry.indexOf(u'=');
        // Only the part before the first '=' is compared, and the first match wins. Any further
        // '=' stays in the value.
        if ((eq < 0 ? entry : entry.left(eq)) == name)
            return eq < 0 ? QStringLiteral("") : entry.mid(eq + 1);
    }
    return std::nullopt;
}

QStringList Helo::capabilityList() const { return capabilities.split(u',', Qt::SkipEmptyParts); }

std::optional<Helo> parseHelo(const QByteArray& body)
{
    // The oldest players send only the id, revision, MAC and channels (10 bytes).
    if (body.size() < 8)
        return std::nullopt;
    Helo h;
    h.deviceId = quint8(body.at(0));
    h.revision = quint8(body.at(1));
    h.mac = QString::fromLatin1(body.mid(2, 6).toHex(':'));
    // Bodies of 8 to 35 bytes count as the short form: the channels are read if there are at least
    // 10 bytes, and the other fields keep their defaults.
    if (body.size() < 36) {
        if (body.size() >= 10)
            h.wlanChannels = quint16(get(body, 8, 2));
        return h;
    }
    h.uuid = QString::fromLatin1(body.mid(8, 16).toHex());
    h.wlanChannels = quint16(get(body, 24, 2));
    h.bytesReceived = get(body, 26, 8);
    h.language = body.mid(34, 2);
    h.capabilities = QString::fromUtf8(body.mid(36));
    return h;
}

std::optional<Stat> parseStat(const QByteArray& body)
{
    // The last required field starts at 47 and is 4 bytes long, hence 51. The error code needs two
    // more, so it is read only from 53 bytes on.
    if (body.size() < 51)
        return std::nullopt;
    Stat s;
    s.event = body.left(4);
    s.crlf = quint8(body.at(4));
    s.masInitialized = quint8(body.at(5));
    s.masMode = quint8(body.at(6));
    s.bufferSize = quint32(get(body, 7, 4));
    s.bufferFullness = quint32(get(body, 11, 4));
    s.bytesReceived = get(body, 15, 8);
    s.signalStrength = quint16(get(body, 23, 2));
    s.jiffies = quint32(get(body, 25, 4));
    s.outputBufferSize = quint32(get(body, 29, 4));
    s.outputBufferFullness = quint32(get(body, 33, 4));
    s.elapsedSeconds = quint32(get(body, 37, 4));
    s.voltage = quint16(get(body, 41, 2));
    s.elapsedMilliseconds = quint32(get(body, 43, 4));
    s.serverTimestamp = quint32(get(body, 47, 4));
    if (body.size() >= 53)
        s.errorCode = quint16(get(body, 51, 2));
    return s;
}

}  // namespace SlimProtoFrames
