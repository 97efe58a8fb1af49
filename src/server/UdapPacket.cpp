/*
 * Builds UDAP packets and reads them back into a Dict. build puts a 25-byte address and type
 * header in front of data that must begin with the two-byte method id, and setDataBody makes such
 * data for named parameters. parse reads the same header positions and, when the packet's flag is
 * 0, hands the bytes to the parser of that method, with the Dict entry "offset" telling it where
 * the method's data starts. The parameter table serves both directions, and fits guards the reads
 * against the datagram's end.
 */
#include "UdapPacket.h"

#include "DataSlimProto.h"
#include "DictionaryZorvo.h"
#include "Log.h"

#include <QHash>

#include <algorithm>

namespace UdapPacket {
namespace {

constexpr quint16 kUdapType = 0xC001;
const QByteArray kUapClass = QByteArray::fromHex("00010001");

const QHash<quint16, QString>& methods()
{
    static const QHash<quint16, QString> table{
        {1, QStringLiteral("discover")}, {2, QStringLiteral("get_ip")},   {3, QStringLiteral("set_ip")},
        {4, QStringLiteral("reset")},    {5, QStringLiteral("get_data")}, {6, QStringLiteral("set_data")},
        {7, QStringLiteral("error")},    {8, QStringLiteral("credentials_error")},
        {9, QStringLiteral("adv_discover")}, {11, QStringLiteral("get_uuid")}};
    return table;
}

const QHash<quint8, QString>& fields()
{
    static const QHash<quint8, QString> table{
        {2, QStringLiteral("name")},         {3, QStringLiteral("type")},         {4, QStringLiteral("use_dhcp")},
        {5, QStringLiteral("ip_addr")},      {6, QStringLiteral("subnet_mask")},  {7, QStringLiteral("gateway_addr")},
        {9, QStringLiteral("firmware_rev")}, {10, QStringLiteral("hardware_rev")}, {11, QStringLiteral("device_id")},
        {12, QStringLiteral("device_status")}, {13, QStringLiteral("uuid")}};
    return table;
}

// A row gives the name, then the id and the exact byte count of the value. setDataBody writes both
// into an entry and parseGetData needs both to match.
const QList<QPair<QString, Parameter>>& parameters()
{
    static const QList<QPair<QString, Parameter>> table{
        {QStringLiteral("lan_ip_mode"), {4, 1}},           {QStringLiteral("lan_network_address"), {5, 4}},
        {QStringLiteral("lan_subnet_mask"), {9, 4}},       {QStringLiteral("lan_gateway"), {13, 4}},
        {QStringLiteral("hostname"), {17, 33}},            {QStringLiteral("bridging"), {50, 1}},
        {QStringLiteral("interface"), {52, 1}},            {QStringLiteral("primary_dns"), {59, 4}},
        {QStringLiteral("secondary_dns"), {67, 4}},        {QStringLiteral("server_address"), {71, 4}},
        {QStringLiteral("slimserver_address"), {79, 4}},   {QStringLiteral("wireless_mode"), {173, 1}},
        {QStringLiteral("SSID"), {183, 33}},               {QStringLiteral("channel"), {216, 1}},
        {QStringLiteral("region_id"), {218, 1}},           {QStringLiteral("keylen"), {220, 1}},
        {QStringLiteral("wep_key"), {222, 13}},            {QStringLiteral("wepon"), {274, 1}},
        {QStringLiteral("wpa_cipher"), {275, 1}},          {QStringLiteral("wpa_mode"), {276, 1}},
        {QStringLiteral("wpa_enabled"), {277, 1}},         {QStringLiteral("wpa_psk"), {278, 64}}};
    return table;
}

bool fits(const QByteArray& bytes, qsizetype position, qsizetype length) { return position >= 0 && length >= 0 && position + length <= bytes.size(); }

// Where the method's data starts; a reply parser takes it out of the packet.
qsizetype takeOffset(Dict& packet)
{
    // A Dict without the entry falls back to kHeaderSize. Packets whose data was read no longer
    // have the entry, while a known method without a parser keeps it.
    const qsizetype at = qsizetype(packet.value(QStringLiteral("offset")).toInt(kHeaderSize));
    packet.remove(QStringLiteral("offset"));
    return at;
}

// The address of one end of the header, by its type.
void parseAddress(Dict& packet, const QByteArray& bytes, qsizetype typeAt, quint32 type, const QString& key)
{
    // The address starts at the byte after its type. The key is left out when the address is cut
    // short or the type is unknown.
    const qsizetype at = typeAt + 1;
    switch (type) {
    case 0:
        if (fits(bytes, at, 6))
            packet.insert(key, SlimProto::unpackHexString(bytes, at, 6));
        return;
    case 1:
        if (fits(bytes, at, 6))
            packet.insert(key, SlimProto::stringWithMACData(bytes, at));
        return;
    case 2:
        if (fits(bytes, at, 4))
            packet.insert(key, SlimProto::stringWithIPData(bytes, at));
        return;
    default:
        return;
    }
}

}  // namespace

QString methodName(quint16 id) { return methods().value(id); }

QString fieldName(quint8 code) { return fields().value(code); }

std::optional<Parameter> parameter(const QString& name)
{
    for (const auto& row : parameters()) {
        if (row.first == name)
            return row.second;
    }
    return std::nullopt;
}

QByteArray parseIP(const QString& dotted)
{
    const QStringList parts = dotted.split(u'.');
    // Anything but four parts gives four zero bytes. Only the low eight bits of a part count, so
    // 300 becomes 44.
    QByteArray out(4, '\0');
    if (parts.size() != 4)
        return out;
    for (int i = 0; i < 4; ++i)
        out[i] = char(leadingInteger(parts[i]) & 0xff);
    return out;
}

QByteArray build(const QString& destination, const QString& source, quint16 sequence, const QByteArray& data)
{
    // No usable MAC makes the packet a broadcast: byte 0 becomes 1 and the address is six zeros,
    // which keeps the fields behind it in place.
    QByteArray mac = SlimProto::MACData(destination);
    const bool broadcast = mac.isEmpty();
    if (broadcast)
        mac = QByteArray(6, '\0');
    QByteArray own = SlimProto::MACData(source);
    if (own.isEmpty())
        own = QByteArray(6, '\0');

    // By byte: broadcast 0, destination type 1, destination 2 to 7, source type 8 and 9, source 10
    // to 15, sequence 16, UDAP type 18, flag 20, class 21 to 24, data from 25. parse relies on
    // these positions, so both must change together.
    QByteArray p;
    SlimProto::appendPackedNumber(p, broadcast ? 1 : 0, 1);
    SlimProto::appendPackedNumber(p, 1, 1);
    p.append(mac);
    SlimProto::appendPackedNumber(p, 0, 1);
    SlimProto::appendPackedNumber(p, 1, 1);
    p.append(own);
    SlimProto::appendPackedNumber(p, sequence, 2);
    SlimProto::appendPackedNumber(p, kUdapType, 2);
    // parse reads a method's data only when this byte is 0, so a packet made here is never taken
    // for a reply.
    SlimProto::appendPackedNumber(p, 1, 1);
    p.append(kUapClass);
    p.append(data);
    return p;
}

QByteArray setDataBody(const Parameters& params)
{
    QByteArray entries;
    quint32 count = 0;
    for (const auto& [name, value] : params) {
        const std::optional<Parameter> p = parameter(name);
        if (!p) {
            Log::line(QStringLiteral("UDAP: unknown parameter %1 left out").arg(name));
            continue;
        }
        ++count;
        SlimProto::appendPackedNumber(entries, p->id, 2);
        SlimProto::appendPackedNumber(entries, p->size, 2);
        // A value that is too long is replaced by zeros, not cut. With "box" for hostname the
        // entry is 2 + 2 + 33 = 37 bytes, the text followed by 30 zeros.
        QByteArray padded = value.isEmpty() || value.size() > p->size ? QByteArray() : value;
        padded.append(QByteArray(p->size - padded.size(), '\0'));
        entries.append(padded);
    }
    // The count stands in front of the entries and leaves out unknown names, so the entries are
    // gathered in their own buffer first. One hostname entry gives 2 + 32 + 2 + 37 = 73 bytes.
    QByteArray data = SlimProto::packNumber(SetData, 2);
    data.append(QByteArray(32, '\0'));
    SlimProto::appendPackedNumber(data, count, 2);
    data.append(entries);
    return data;
}

Dict parse(const QByteArray& bytes)
{
    // Each header field is added only when all its bytes are there, so a short datagram gives a
    // partly filled Dict and no error. udapType and uapClass are reported without being compared
    // with the constants above.
    Dict packet;
    if (fits(bytes, 0, 2)) {
        const quint32 destType = SlimProto::unpackNumber(bytes, 0, 2);
        packet.insert(QStringLiteral("destType"), destType);
        // Byte 0 is the broadcast flag in build, so byte 1 alone picks the form of the address.
        const quint32 addressType = SlimProto::unpackNumber(bytes, 1, 1);
        if (addressType > 2)
            Log::line(QStringLiteral("UDAP Error: unknown address type: %1").arg(destType));
        parseAddress(packet, bytes, 1, addressType, QStringLiteral("dest"));
    }
    if (fits(bytes, 8, 2)) {
        const quint32 sourceType = SlimProto::unpackNumber(bytes, 8, 2);
        packet.insert(QStringLiteral("sourceType"), sourceType);
        if (sourceType == 1 || sourceType == 2)
            parseAddress(packet, bytes, 9, sourceType, QStringLiteral("source"));
        else
            Log::line(QStringLiteral("UDAP Error: unknown address type: %1").arg(sourceType));
    }
    if (fits(bytes, 16, 2))
        packet.insert(QStringLiteral("seqno"), SlimProto::unpackNumber(bytes, 16, 2));
    if (fits(bytes, 18, 2))
        packet.insert(QStringLiteral("udapType"), SlimProto::unpackNumber(bytes, 18, 2));
    if (fits(bytes, 20, 1))
        packet.insert(QStringLiteral("udapFlag"), SlimProto::unpackNumber(bytes, 20, 1));
    if (fits(bytes, 21, 4))
        packet.insert(QStringLiteral("uapClass"), SlimProto::unpackHexString(bytes, 21, 4));
    if (!fits(bytes, 25, 2))
        return packet;
    const quint16 methodId = quint16(SlimProto::unpackNumber(bytes, 25, 2));
    packet.insert(QStringLiteral("uapMethodId"), methodId);
    const QString method = methodName(methodId);
    if (method.isEmpty())
        return packet;
    packet.insert(QStringLiteral("uapMethod"), method);
    packet.insert(QStringLiteral("offset"), kHeaderSize);

    if (packet.value(QStringLiteral("udapFlag")).toInt(-1) != 0)
        return packet;
    if (method == QLatin1String("discover") || method == QLatin1String("get_ip") || method == QLatin1String("adv_discover"))
        parseDiscover(packet, bytes);
    else if (method == QLatin1String("get_data"))
        parseGetData(packet, bytes);
    else if (method == QLatin1String("get_uuid"))
        parseGetUUID(packet, bytes);
    return packet;
}

void parseDiscover(Dict& packet, const QByteArray& bytes)
{
    qsizetype at = takeOffset(packet);
    Dict ucp;
    // A field without its length byte is past the end; a text that runs past it is cut there.
    while (fits(bytes, at, 2)) {
        const quint8 code = quint8(SlimProto::unpackNumber(bytes, at, 1));
        const qsizetype length = qsizetype(SlimProto::unpackNumber(bytes, at + 1, 1));
        // The bytes 2, 3 and "box" give name = box and move the position by 5. A length of 20 with
        // 8 bytes left yields 8 bytes of text, and the position then lies past the end, which ends
        // the loop.
        const qsizetype readable = std::min(length, bytes.size() - (at + 2));
        const QString name = fieldName(code);
        const std::optional<QString> text = SlimProto::unpackString(bytes, at + 2, readable);
        if (!name.isEmpty() && text)
            ucp.insert(name, *text);
        // Also done for unknown codes and unreadable text; with length 0 it still moves by 2, so
        // the loop always advances.
        at += length + 2;
    }
    packet.insert(QStringLiteral("ucp"), ucp);
}

void parseGetUUID(Dict& packet, const QByteArray& bytes)
{
    const qsizetype at = takeOffset(packet);
    if (!fits(bytes, at + 1, 1))
        return;
    // The length is the second byte of the data and the UUID starts at the fourth, so a length of
    // 16 needs 19 bytes. The first and third bytes are not looked at.
    const qsizetype n = qsizetype(SlimProto::unpackNumber(bytes, at + 1, 1));
    // Part of a UUID is no UUID.
    if (!fits(bytes, at + 3, n))
        return;
    packet.insert(QStringLiteral("uuid"), SlimProto::stringWithUUIDData(bytes, at + 3, n));
}

void parseGetData(Dict& packet, const QByteArray& bytes)
{
    qsizetype at = takeOffset(packet);
    Dict data;
    packet.insert(QStringLiteral("data"), data);
    if (!fits(bytes, at, 2))
        return;
    const quint32 count = SlimProto::unpackNumber(bytes, at, 2);
    at += 2;
    // count comes from the datagram, so the first entry that does not fit ends the loop, however
    // many were announced.
    for (quint32 i = 0; i < count; ++i) {
        if (!fits(bytes, at, 4))
            return;
        const quint16 id = quint16(SlimProto::unpackNumber(bytes, at, 2));
        const quint16 size = quint16(SlimProto::unpackNumber(bytes, at + 2, 2));
        if (!fits(bytes, at + 4, size))
            return;
        // An entry with id 5 and size 4 becomes lan_network_address and takes 8 bytes; one without
        // a matching row is stepped over by its own size.
        for (const auto& row : parameters()) {
            if (row.second.id == id && row.second.size == size)
                data.insert(row.first, SlimProto::unpackHexString(bytes, at + 4, size));
        }
        at += 4 + size;
    }
}

}  // namespace UdapPacket
