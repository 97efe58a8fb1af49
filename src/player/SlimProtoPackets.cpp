/*
 * Builds the outgoing packets as a four-byte opcode, a big-endian length that leaves out those
 * eight header bytes, and a body at fixed offsets. Incoming "strm" frames carry no length here and
 * start at the opcode. parseStrm checks the size for each command before unpacking, because the
 * unpackers answer 0 past the end and a cut-off field would pass for a real zero.
 */
#include "SlimProtoPackets.h"

#include "PacketUtilities.h"

#include <cstring>

namespace SlimProtoPackets {

namespace {
// Cuts or zero-fills to exactly size bytes, so the fields after it keep their offsets.
QByteArray fixed(const QByteArray& bytes, int size)
{
    QByteArray out = bytes.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}
}

QByteArray helo(const QByteArray& mac, const QByteArray& uuid, bool lossless, bool tablet)
{
    const QByteArray capabilities = lossless ? QByteArray(LOSSLESS_CAPABILITIES_STRING, LOSSLESS_SIZE)
                                             : QByteArray(CAPABILITIES_STRING, LOSSY_SIZE);
    QByteArray p(OUTBOUND_HEADER_SIZE, '\0');
    std::memcpy(p.data(), HELO_STRING, 4);
    p.append(char(DEVICE_ID));
    p.append(char(REVISION_ID));
    p.append(fixed(mac, 6));
    p.append(fixed(uuid, 16));
    p.append(char(EUR_WIFI[0]));
    p.append(char(EUR_WIFI[1]));
    p.append(QByteArray(8, '\0'));  // bytes received
    p.append(LANGUAGE_STRING, 2);
    p.append(capabilities);
    p.append(tablet ? IPAD : IPOD, 4);
    // Written last, when the size is known: the lossless form has 83 bytes in all and so states
    // 75, the other 71 and 63.
    PacketUtilities::packN4(p, 4, uint32_t(p.size() - OUTBOUND_HEADER_SIZE));
    return p;
}

QByteArray stat(const Status& s)
{
    QByteArray p(STAT_SIZE, '\0');
    std::memcpy(p.data(), STAT_STRING, 4);
    PacketUtilities::packN4(p, 4, STAT_SIZE - OUTBOUND_HEADER_SIZE);
    // Padded first, since the copy below reads four bytes even when the event is shorter.
    const QByteArray event = fixed(s.event, 4);
    std::memcpy(p.data() + 8, event.constData(), 4);
    PacketUtilities::packN4(p, 15, s.bufferSize);
    PacketUtilities::packN4(p, 19, s.bufferFullness);
    // Eight bytes wide on the wire, but the counter has 32 bits, so the upper four stay zero.
    PacketUtilities::packN8(p, 23, s.bytesReceived);
    PacketUtilities::packN2(p, 31, 0xFFFF);
    PacketUtilities::packN4(p, 33, s.jiffies);
    PacketUtilities::packN4(p, 37, s.bufferSize);
    PacketUtilities::packN4(p, 41, s.bufferFullness);
    // Elapsed time goes out twice, in whole seconds here and in milliseconds below: 12.5 becomes
    // 12 and 12500. The step through int64_t keeps a negative value defined, as a direct cast from
    // float to unsigned would not.
    PacketUtilities::packN4(p, 45, uint32_t(int64_t(s.progress)));
    PacketUtilities::packN4(p, 51, uint32_t(int64_t(s.progress * 1000.0f)));
    PacketUtilities::packN4(p, 55, s.serverTimestamp);
    return p;
}

// Eight bytes with a stated length of zero, as there is no body.
QByteArray bye()
{
    QByteArray p(BYE_STRING, 4);
    p.append(QByteArray(4, '\0'));
    return p;
}

std::optional<QByteArray> opcode(const QByteArray& frame)
{
    if (frame.size() < 4)
        return std::nullopt;
    return frame.left(4);
}

// why may be null and is written only on refusal. The opcode itself is not checked.
std::optional<Strm> parseStrm(const QByteArray& f, QString* why)
{
    const auto refuse = [why](const QString& reason) -> std::optional<Strm> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (f.size() < 5)
        return refuse(QStringLiteral("no command letter"));
    Strm s;
    s.command = f[4];
    s.frame = f;
    switch (s.command) {
    case 'a':
    case 'p':
    case 't':
    case 'u':
        // The four-byte field at 18 ends at 22.
        if (f.size() < 22)
            return refuse(QStringLiteral("%1 bytes, too short for its interval").arg(f.size()));
        s.replayGain = PacketUtilities::unpackN4(f, 18);
        break;
    case 's':
        if (f.size() < 28)
            return refuse(QStringLiteral("%1 bytes, too short for a start").arg(f.size()));
        // A frame of 4124 bytes, with 4096 of request, still passes; one byte more is refused.
        if (f.size() - 28 > kMaxRequest)
            return refuse(QStringLiteral("a stream request of %1 bytes").arg(f.size() - 28));
        s.autostart = f[5];
        s.serverPort = PacketUtilities::unpackN2(f, 22);
        s.serverIp = PacketUtilities::unpackN4(f, 24);
        s.request = f.mid(28);
        break;
    // Other letters are no error: they come back with just the command and the frame set.
    default:
        break;
    }
    return s;
}

}  // namespace SlimProtoPackets
