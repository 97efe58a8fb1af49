// Byte packing for the players' network protocols (UDAP, SlimProto): big-endian
// unsigned numbers of 1 to 4 bytes, UTF-8 texts, MAC, IPv4 and UUID texts,
// a dictionary as one text, and the millisecond tick counter.
//
// Readers never read past the end of a buffer: missing bytes read as 0 and
// texts are cut at the end.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace SlimProto {

// --- Reading a byte buffer ------------------------------------------------------------

// The bytes from the position read big-endian; past the end they read as 0;
// of more than 4 bytes only the last 4 count.
uint32_t unpackNumber(const QByteArray& data, qsizetype position, qsizetype length);
// The UTF-8 text of the bytes (the count cut to what remains); none when they are not valid UTF-8.
std::optional<QString> unpackString(const QByteArray& data, qsizetype position, qsizetype length);
std::optional<QString> unpackString(const QByteArray& data, qsizetype position);
// The bytes as lower-case hex pairs, the count cut to what remains.
QString unpackHexString(const QByteArray& data, qsizetype position, qsizetype length);
QString unpackHexString(const QByteArray& data, qsizetype position);

// --- Building a byte buffer -------------------------------------------------------------

// Exactly that many bytes holding the value big-endian (its low bytes when it is too large).
QByteArray packNumber(uint32_t value, qsizetype length);
QByteArray& appendPackedNumber(QByteArray& data, uint32_t value, qsizetype length);
// The number's unsigned integer value; anything else is a programming error.
QByteArray& appendPackedNSNumberAsInt(QByteArray& data, const Value& number, qsizetype length);
// The text's UTF-8 bytes and, with the end-of-string flag, one zero byte.
QByteArray& appendString(QByteArray& data, const QString& text, bool withEOS = false);

// --- Address and UUID texts (null when the buffer is too short) --------------------------

// "12:34:56:AB:CD:EF": six bytes, upper-case digits.
QString stringWithMACData(const QByteArray& data, qsizetype position = 0);
// "192.168.1.20": four bytes read unsigned.
QString stringWithIPData(const QByteArray& data, qsizetype position = 0);
// Upper-case hex pairs with no separators.
QString stringWithUUIDData(const QByteArray& data, qsizetype position = 0, qsizetype length = 16);

// --- Texts to bytes (empty when the text does not read) -----------------------------------

// Six ":"-separated hex fields of at most 255 each.
QByteArray MACData(const QString& text);
// The last 32 characters as 16 hex pairs.
QByteArray UUIDData(const QString& text);

// --- A dictionary as one text ----------------------------------------------------------------

// key<parameterSeparator>value pairs joined by the separator, in the dictionary's
// order; a null value gives the key alone. No parameter separator means ":".
QString componentsJoinedByString(const Dict& d, const QString& separator, const QString& parameterSeparator);
QString components(const Dict& d);

// --- Tick counter -------------------------------------------------------------------------------

// Whole milliseconds since 2001-01-01 00:00:00 UTC, modulo 2147483647.
int64_t getTicks();

}  // namespace SlimProto
