// UdapPacket: the UDAP packets: a 27-byte header (destination, source,
// sequence number, type 0xC001, flag, class 0x00010001, method id) and the
// method's data, built and read with the byte packing helpers. Reading never
// goes past the packet's end: a short packet gives what can be read, a
// discovery text that runs past the end is cut there, and fields beyond it
// are left out.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace UdapPacket {

constexpr int kHeaderSize = 27;

enum Method : quint16 {
    Discover = 1, GetIP = 2, SetIP = 3, Reset = 4, GetData = 5, SetData = 6,
    Error = 7, CredentialsError = 8, AdvDiscover = 9, GetUUID = 11,
};

struct Parameter {
    quint16 id;
    quint16 size;
};
// Player configuration parameters in the order they are packed: name and bytes.
using Parameters = QList<QPair<QString, QByteArray>>;

QString methodName(quint16 id);
QString fieldName(quint8 code);
std::optional<Parameter> parameter(const QString& name);

// Four bytes of a dotted IPv4 text; four zero bytes unless it has exactly four parts.
QByteArray parseIP(const QString& dotted);

// destination and source: MAC texts (none for the destination: a broadcast;
// none for the source: zero bytes); data: the method id and its data.
QByteArray build(const QString& destination, const QString& source, quint16 sequence, const QByteArray& data);
// Method id 6, 32 zero bytes, the count, then id, size and value padded to the
// size per parameter; an empty or too long value goes as zero bytes, names
// outside the parameter table are left out (with a logged line).
QByteArray setDataBody(const Parameters& params);

// The packet as a dictionary: "destType", "dest", "sourceType", "source",
// "seqno", "udapType", "udapFlag", "uapClass", "uapMethodId", "uapMethod";
// for answers (flag 0) also "ucp", "uuid" or "data" (hex text per parameter),
// otherwise "offset" (27).
Dict parse(const QByteArray& packet);
void parseDiscover(Dict& packet, const QByteArray& bytes);
void parseGetUUID(Dict& packet, const QByteArray& bytes);
void parseGetData(Dict& packet, const QByteArray& bytes);

}  // namespace UdapPacket
