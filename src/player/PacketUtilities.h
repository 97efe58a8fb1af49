// PacketUtilities: big-endian packing and unpacking of integers in a byte
// buffer at a byte position. Reads past the end answer 0; writes past it do nothing.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace PacketUtilities {
void packN2(QByteArray& buffer, int position, uint32_t value);
void packN4(QByteArray& buffer, int position, uint32_t value);
void packN8(QByteArray& buffer, int position, uint64_t value);
uint16_t unpackN2(const QByteArray& buffer, int position);
uint32_t unpackN4(const QByteArray& buffer, int position);
}
