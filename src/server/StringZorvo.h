// Text helpers: the SHA-1 text digest and a plain unsigned 32-bit reading.
#pragma once

#include <QString>

#include <cstdint>

// SHA-1 of the text's UTF-8 bytes as 40 lower-case hex digits.
QString getSHA1Hash(const QString& text);
// The text's leading integer as an unsigned 32-bit value (two's complement wrap).
uint32_t unsignedIntValue(const QString& text);
