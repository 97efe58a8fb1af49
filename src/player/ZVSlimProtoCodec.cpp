/*
 * Translates SlimProto packets in both directions between dictionaries and raw bytes. encode and
 * decode look the opcode up in a static table and call the function found there; an opcode without
 * an entry gives NoCodec. Encoders reject a packet that lacks a required key before they append
 * its fields in wire order. Decoders read fixed offsets through Fields, which remembers a read
 * past the end, and decode examines that flag once, after the decoder has returned. clientFrame
 * adds the header in a separate step, so encode yields the body alone.
 */
#include "ZVSlimProtoCodec.h"

#include "DataSlimProto.h"
#include "Log.h"

#include <QHash>

#include <functional>

namespace ZVSlimProtoCodec {
namespace {

using SlimProto::appendPackedNumber;
using SlimProto::unpackNumber;

// --- Encoders ---------------------------------------------------------------------------------

using Encoder = std::function<Encoded(const Dict& packet, const Dict& capabilities)>;

// Logs the reason and gives Malformed with an empty body, so that an encoder can reject a packet
// in a single return.
Encoded failed(const QString& why)
{
    Log::line(why);
    return {Outcome::Malformed, {}};
}

Encoded done(const QByteArray& body) { return {Outcome::Done, body}; }

bool isNumber(const Dict& packet, const char* key) { return packet.value(QLatin1String(key)).isNumber(); }
uint32_t number(const Dict& packet, const char* key, uint32_t fallback = 0)
{
    // A value of another type counts as missing and gives the fallback. Negative numbers wrap to
    // 32 bits: -1 is sent as 0xFFFFFFFF.
    const Value v = packet.value(QLatin1String(key));
    return v.isNumber() ? uint32_t(v.toInt()) : fallback;
}

Encoded encodeHELO(const Dict& helo, const Dict& capabilities)
{
    const uint32_t deviceID = number(helo, "deviceID");
    const QByteArray mac = SlimProto::MACData(helo.value(QStringLiteral("mac")).toString());
    const QByteArray uuid = SlimProto::UUIDData(helo.value(QStringLiteral("uuid")).toString());
    // Both are fixed-width fields, 22 bytes together. A shorter or longer conversion would shift
    // everything after them, so the packet is refused instead.
    if (mac.size() != 6 || uuid.size() != 16)
        return failed(QStringLiteral("SlimProto:_encode_HELO mac or uuid cannot be converted"));
    QByteArray body;
    // The field is one byte wide, so the low byte is what gets tested: a missing deviceID (0) and
    // a value of 256 both send 12.
    appendPackedNumber(body, (deviceID & 0xff) == 0 ? 12 : deviceID, 1);
    appendPackedNumber(body, 0, 1);
    body += mac + uuid;
    // A two-byte field: 0x4000 goes out as the bytes 40 00 when this HELO follows an earlier
    // connection, otherwise as 00 00.
    appendPackedNumber(body, helo.value(QStringLiteral("reconnect")).toBool() ? 0x4000 : 0, 2);
    // These zero bytes put the texts that follow at body offset 34 (1 + 1 + 6 + 16 + 2 + 8).
    body += QByteArray(8, '\0');
    SlimProto::appendString(body, QStringLiteral("EN"));
    // The capabilities vary in length and therefore come last, where they cannot move a fixed
    // field.
    SlimProto::appendString(body, SlimProto::componentsJoinedByString(capabilities, QStringLiteral(","), QStringLiteral("=")));
    return done(body);
}

Encoded encodeSTAT(const Dict& s, const Dict&)
{
    const QString event = s.value(QStringLiteral("event")).toString();
    // The event opens the body without a length of its own, so it must fill exactly four
    // characters for the later offsets to hold.
    if (event.size() != 4)
        return failed(QStringLiteral("SlimProto:_encode_STAT event missing or wrong size"));
    // The keys and their texts as the checks name them, in the order they are checked.
    static const std::pair<const char*, const char*> required[] = {
        {"decodeSize", "decodeSize"},         {"decodeFull", "decodeFull"}, {"bytesReceivedL", "bytesReceivedL"},
        {"bytesReceivedH", "bytesReceivedH"}, {"elapsed_jiffies", "elapsed_jiffied"}, {"outputSize", "outputSize"},
        {"outputFull", "outputFull"},         {"elapsed", "elapsed"}};
    // Stops at the first key that is missing or not a number. Without this check number() would
    // quietly report 0 for it.
    for (const auto& [key, text] : required) {
        if (!isNumber(s, key))
            return failed(QStringLiteral("SlimProto:_encode_STAT missing ") + QLatin1String(text));
    }
    const uint32_t elapsed = number(s, "elapsed");
    QByteArray body;
    SlimProto::appendString(body, event);
    body += QByteArray(3, '\0');
    appendPackedNumber(body, number(s, "decodeSize"), 4);
    appendPackedNumber(body, number(s, "decodeFull"), 4);
    // The high half goes before the low half, although the checks above name them the other way
    // round.
    appendPackedNumber(body, number(s, "bytesReceivedH"), 4);
    appendPackedNumber(body, number(s, "bytesReceivedL"), 4);
    // Optional, like voltage and serverTimestamp, but an absent value is sent as 65535 (both bytes
    // FF) and not as 0.
    appendPackedNumber(body, number(s, "signalStrength", 65535), 2);
    appendPackedNumber(body, number(s, "elapsed_jiffies"), 4);
    appendPackedNumber(body, number(s, "outputSize"), 4);
    appendPackedNumber(body, number(s, "outputFull"), 4);
    // The same elapsed value is sent twice, here in whole thousands and after the voltage in full:
    // 83500 gives 83 and then 83500.
    appendPackedNumber(body, elapsed / 1000, 4);
    appendPackedNumber(body, number(s, "voltage"), 2);
    appendPackedNumber(body, elapsed, 4);
    appendPackedNumber(body, number(s, "serverTimestamp"), 4);
    return done(body);
}

// All four numbers are required; they make a body of 10 bytes (4 + 1 + 1 + 4).
Encoded encodeIR(const Dict& p, const Dict&)
{
    for (const char* key : {"jiffies", "format", "noBits", "code"}) {
        if (!isNumber(p, key))
            return failed(QStringLiteral("NSMutableData:appendPackedNSNumberAsInt invalid param"));
    }
    QByteArray body;
    appendPackedNumber(body, number(p, "jiffies"), 4);
    appendPackedNumber(body, number(p, "format"), 1);
    appendPackedNumber(body, number(p, "noBits"), 1);
    appendPackedNumber(body, number(p, "code"), 4);
    return done(body);
}

Encoded encodeRESP(const Dict& p, const Dict&)
{
    const Value headers = p.value(QStringLiteral("headers"));
    // The headers are raw bytes held as text, one character per byte, and textBytes turns them
    // back. Any other type of value is refused.
    if (!headers.isString())
        return failed(QStringLiteral("SlimProto:_encode_RESP. No headers or no NSMutableData"));
    return done(textBytes(headers));
}

Encoded encodeBODY(const Dict&, const Dict&)
{
    Log::line(QStringLiteral("SlimProto:_encode_BODY - TODO - still missing"));
    return done(QByteArray());
}

Encoded encodeDSCO(const Dict& p, const Dict&)
{
    // Tests for the presence of a number, not for its value, so a reason of 0 is accepted.
    if (!isNumber(p, "reason"))
        return failed(QStringLiteral("SlimProto:_encode_DSCO missing reason"));
    QByteArray body;
    appendPackedNumber(body, number(p, "reason"), 1);
    return done(body);
}

// Built on the first call and shared afterwards. Keys match exactly, including case, and "IR"
// stands here without the padding that clientFrame adds.
const QHash<QString, Encoder>& encoders()
{
    static const QHash<QString, Encoder> table{
        {QStringLiteral("HELO"), encodeHELO}, {QStringLiteral("STAT"), encodeSTAT},
        {QStringLiteral("IR"), encodeIR},     {QStringLiteral("RESP"), encodeRESP}, {QStringLiteral("BODY"), encodeBODY},
        {QStringLiteral("DSCO"), encodeDSCO}};
    return table;
}

// --- Decoders ---------------------------------------------------------------------------------

// Reads fields of one frame; a field past its end marks the frame malformed.
class Fields {
public:
    explicit Fields(const QByteArray& frame) : frame_(frame) {}
    bool ok() const { return ok_; }
    qsizetype size() const { return frame_.size(); }
    // Gives 0 when the field does not fit. The caller need not test each field, because decode
    // discards the whole packet once ok() is false.
    uint32_t number(qsizetype at, qsizetype width)
    {
        if (!has(at, width))
            return 0;
        return unpackNumber(frame_, at, width);
    }
    QString character(qsizetype at) { return has(at, 1) ? QString(QLatin1Char(frame_.at(at))) : QString(); }
    // The bytes from the position to the end, at most max of them.
    QByteArray rest(qsizetype at, qsizetype max = -1) const
    {
        // An empty tail is legal, so this leaves ok_ alone. Only the fixed fields, read with
        // number and character, can make a frame malformed.
        if (at >= frame_.size())
            return QByteArray();
        return frame_.mid(at, max < 0 ? -1 : max);
    }

private:
    bool has(qsizetype at, qsizetype width)
    {
        // The flag is never set back, so after one failed read all later ones give 0 or an empty
        // text too. In a 26-byte frame, a 4-byte field at 24 fails because 28 > 26.
        if (at + width > frame_.size())
            ok_ = false;
        return ok_;
    }
    // A reference, not a copy: the frame must outlive this object, as it does in decode.
    const QByteArray& frame_;
    bool ok_ = true;
};

using Decoder = std::function<Dict(Fields& f)>;

QString utf8(const QByteArray& bytes) { return SlimProto::unpackString(bytes, 0).value_or(QString()); }

// Offsets count from the start of the frame, where the opcode takes bytes 0 to 3, so the first
// field is at 4. The last fixed field ends at 28, which is the shortest frame accepted; the header
// may be empty.
Dict decodeStrm(Fields& f)
{
    Dict p;
    p.insert(QStringLiteral("command"), f.character(4));
    p.insert(QStringLiteral("autostart"), f.character(5));
    p.insert(QStringLiteral("mode"), f.character(6));
    p.insert(QStringLiteral("pcmSampleSize"), f.character(7));
    p.insert(QStringLiteral("pcmSampleRate"), f.character(8));
    p.insert(QStringLiteral("pcmChannels"), f.character(9));
    p.insert(QStringLiteral("pcmEndianness"), f.character(10));
    p.insert(QStringLiteral("threshold"), f.number(11, 1));
    p.insert(QStringLiteral("spdifEnable"), f.character(12));
    p.insert(QStringLiteral("transitionPeriod"), f.number(13, 1));
    p.insert(QStringLiteral("transitionType"), f.character(14));
    p.insert(QStringLiteral("flags"), f.number(15, 1));
    p.insert(QStringLiteral("outputThreshold"), f.number(16, 1));
    // Byte 17 is passed over; the field before it is one byte wide at 16.
    p.insert(QStringLiteral("replayGain"), f.number(18, 4));
    p.insert(QStringLiteral("serverPort"), f.number(22, 2));
    p.insert(QStringLiteral("serverIp"), f.number(24, 4));
    // The request ends with the frame (taken up to 1056 bytes) or at its first zero byte.
    QByteArray header = f.rest(28, 1056 - 28);
    if (const qsizetype zero = header.indexOf('\0'); zero >= 0)
        header.truncate(zero);
    p.insert(QStringLiteral("header"), bytesText(header));
    return p;
}

// Needs at least 11 bytes. The guid is whatever follows them and may be empty.
Dict decodeCont(Fields& f)
{
    Dict p;
    p.insert(QStringLiteral("icyMetaInterval"), f.number(4, 4));
    p.insert(QStringLiteral("loop"), f.number(8, 1));
    p.insert(QStringLiteral("guid_len"), f.number(9, 2));
    p.insert(QStringLiteral("guid"), utf8(f.rest(11)));
    return p;
}

// The length of the frame selects the layout. Below 15 bytes the gains are at 4 and 8; from 15 on
// they are at 14 and 18, which needs 22 bytes, so a frame of 15 to 21 bytes is malformed. The
// sequence number is read from 23 bytes on and needs 26.
Dict decodeAudg(Fields& f)
{
    Dict p;
    const qsizetype n = f.size();
    if (n > 12)
        p.insert(QStringLiteral("fixedDigital"), f.number(12, 1));
    if (n > 13)
        p.insert(QStringLiteral("preampAtten"), f.number(13, 1));
    if (n < 15) {
        // The old form: gains of 0 to 128.
        p.insert(QStringLiteral("gainL"), qint64(f.number(4, 4)) * 512);
        // Scaled like the left gain: 128 becomes 65536. The cast comes before the multiplication,
        // so a large wire value cannot overflow 32 bits.
        p.insert(QStringLiteral("gainR"), qint64(f.number(8, 4)) * 512);
    } else {
        p.insert(QStringLiteral("gainL"), f.number(14, 4));
        p.insert(QStringLiteral("gainR"), f.number(18, 4));
    }
    if (n > 22)
        p.insert(QStringLiteral("sequenceNumber"), f.number(22, 4));
    return p;
}

Dict decodeAude(Fields& f)
{
    Dict p;
    p.insert(QStringLiteral("enable"), f.number(5, 1));
    return p;
}

// Only the address is required: an 8-byte frame is accepted and gives an empty sync group.
Dict decodeServ(Fields& f)
{
    Dict p;
    p.insert(QStringLiteral("serverip"), f.number(4, 4));
    // The sync group follows the 4-byte address directly.
    p.insert(QStringLiteral("syncgroupid"), utf8(f.rest(8, 11)));
    return p;
}

// Has no fields to read. It returns an empty packet and not Dict::null(), which decode would
// report as NoCodec.
Dict decodeDsco(Fields&) { return Dict(); }

Dict decodeTodo(const char* text)
{
    Log::line(QLatin1String(text));
    return Dict::null();
}

const QHash<QString, Decoder>& decoders()
{
    static const QHash<QString, Decoder> table{
        {QStringLiteral("strm"), decodeStrm},
        {QStringLiteral("cont"), decodeCont},
        {QStringLiteral("audg"), decodeAudg},
        {QStringLiteral("aude"), decodeAude},
        {QStringLiteral("serv"), decodeServ},
        {QStringLiteral("dsco"), decodeDsco},
        {QStringLiteral("http"), [](Fields&) { return decodeTodo("SlimProto:_decode_http - TODO - still missing"); }},
        {QStringLiteral("body"), [](Fields&) { return decodeTodo("SlimProto:_decode_body - TODO - still missing"); }},
    };
    return table;
}

}  // namespace

QString bytesText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

// The reverse of bytesText. Latin-1 maps the values 0 to 255 one to one, so bytes survive the
// round trip; characters above U+00FF have no byte form here.
QByteArray textBytes(const Value& text) { return text.toString().toLatin1(); }

Encoded encode(const QString& opcode, const Dict& packet, const Dict& capabilities)
{
    const auto it = encoders().constFind(opcode);
    if (it == encoders().constEnd())
        return {Outcome::NoCodec, {}};
    return (*it)(packet, capabilities);
}

Decoded decode(const QByteArray& frame)
{
    if (frame.size() < 4) {
        Log::line(QStringLiteral("SlimProto: frame of %1 bytes has no opcode, ignored").arg(frame.size()));
        return {Outcome::Malformed, Dict::null()};
    }
    // Latin-1 accepts any byte, so an unreadable opcode simply misses the table and ends as
    // NoCodec.
    const QString opcode = QString::fromLatin1(frame.left(4));
    const auto it = decoders().constFind(opcode);
    if (it == decoders().constEnd())
        return {Outcome::NoCodec, Dict::null()};
    Fields fields(frame);
    const Dict packet = (*it)(fields);
    // Checked before the packet is used, since a failed read has left zeros or empty texts in it.
    if (!fields.ok()) {
        Log::line(QStringLiteral("SlimProto: \"%1\" frame of %2 bytes is too short, ignored").arg(opcode).arg(frame.size()));
        return {Outcome::Malformed, Dict::null()};
    }
    if (packet.isNull())
        return {Outcome::NoCodec, Dict::null()};
    return {Outcome::Done, packet};
}

QByteArray clientFrame(const QString& opcode, const QByteArray& body)
{
    // Pads or cuts the opcode to exactly four characters: "IR" becomes "IR" and two spaces. The
    // length counts the body only, so an IR body of 10 bytes makes a frame of 18.
    QByteArray frame = opcode.toLatin1().leftJustified(4, ' ', true);
    appendPackedNumber(frame, uint32_t(body.size()), 4);
    return frame + body;
}

}  // namespace ZVSlimProtoCodec
