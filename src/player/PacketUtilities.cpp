/*
 * One pair of width-driven helpers does the work, and the public functions only fix the width.
 */
#include "PacketUtilities.h"

namespace {
bool fits(const QByteArray& b, int position, int width) { return position >= 0 && position + width <= b.size(); }

// All or nothing: a value that doesn't fit whole leaves the buffer untouched. The highest byte
// goes first, so 0x1234 in two bytes is shifted by 8 for 0x12, then by 0 for 0x34.
void pack(QByteArray& b, int position, uint64_t value, int width)
{
    if (!fits(b, position, width))
        return;
    for (int i = 0; i < width; ++i)
        b[position + i] = char(uint8_t(value >> (8 * (width - 1 - i))));
}

uint64_t unpack(const QByteArray& b, int position, int width)
{
    if (!fits(b, position, width))
        return 0;
    uint64_t v = 0;
    // Without the cast a signed char such as 0xFF would extend its sign over the bytes already
    // read.
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(b[position + i]);
    return v;
}
}

void PacketUtilities::packN2(QByteArray& b, int position, uint32_t value) { pack(b, position, value & 0xFFFF, 2); }
void PacketUtilities::packN4(QByteArray& b, int position, uint32_t value) { pack(b, position, value, 4); }
void PacketUtilities::packN8(QByteArray& b, int position, uint64_t value) { pack(b, position, value, 8); }
uint16_t PacketUtilities::unpackN2(const QByteArray& b, int position) { return uint16_t(unpack(b, position, 2)); }
uint32_t PacketUtilities::unpackN4(const QByteArray& b, int position) { return uint32_t(unpack(b, position, 4)); }
