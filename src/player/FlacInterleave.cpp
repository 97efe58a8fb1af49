/*
 * Turns one sample array per channel into packed frames. The width is chosen once per call and
 * becomes a template argument, so the inner loops work with a constant byte count. Stereo has its
 * own loop, and 16-bit stereo uses SSE2 where the build has it, with the same resulting bytes.
 */
#include "FlacInterleave.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <unsigned Bytes>
char* put(char* out, FLAC__int32 sample)
{
    // Unsigned, so the shifts below carry the two's complement bits: -2 in three bytes is FE FF
    // FF.
    const uint32_t v = uint32_t(sample);
    if constexpr (Bytes == 2) {
        qToLittleEndian<uint16_t>(uint16_t(v), out);
    } else if constexpr (Bytes == 4) {
        qToLittleEndian<uint32_t>(v, out);
    } else {
        for (unsigned b = 0; b < Bytes; ++b)
            out[b] = char(v >> (8 * b));
    }
    return out + Bytes;
}

template <unsigned Bytes>
void interleave(const FLAC__int32* const buffer[], unsigned channels, unsigned from, unsigned end, char* out)
{
#if defined(__SSE2__)
    if constexpr (Bytes == 2) {
        if (channels == 2) {
            // The common case, four frames at a time: each sample's low 16 bits, left and right.
            const FLAC__int32* left = buffer[0];
            const FLAC__int32* right = buffer[1];
            unsigned i = from;
            for (; i + 4 <= end; i += 4) {
                const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
                const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
                // Sign-extending the low half keeps the saturating pack below from clamping:
                // 0x00018000 becomes -32768 and packs to 0x8000, as put<2> writes it, not to
                // 0x7FFF.
                const auto low16 = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
                // Unpacking gives L0 R0 L1 R1 and L2 R2 L3 R3, so the pack comes out in frame
                // order.
                const __m128i frames = _mm_packs_epi32(low16(_mm_unpacklo_epi32(l, r)), low16(_mm_unpackhi_epi32(l, r)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), frames);
                out += 16;
            }
            // The last zero to three frames, since a full vector step would run past end.
            for (; i < end; ++i)
                out = put<2>(put<2>(out, left[i]), right[i]);
            return;
        }
    }
#endif
    if (channels == 2) {
        const FLAC__int32* left = buffer[0];
        const FLAC__int32* right = buffer[1];
        for (unsigned i = from; i < end; ++i)
            out = put<Bytes>(put<Bytes>(out, left[i]), right[i]);
        return;
    }
    for (unsigned i = from; i < end; ++i)
        for (unsigned ch = 0; ch < channels; ++ch)
            out = put<Bytes>(out, buffer[ch][i]);
}

}  // namespace

void interleaveFlac(const FLAC__int32* const buffer[], unsigned channels, unsigned bytesPerSample, unsigned from,
                    unsigned count, char* out)
{
    const unsigned end = from + count;
    switch (bytesPerSample) {
    case 1:
        interleave<1>(buffer, channels, from, end, out);
        break;
    case 2:
        interleave<2>(buffer, channels, from, end, out);
        break;
    case 3:
        interleave<3>(buffer, channels, from, end, out);
        break;
    default:
        interleave<4>(buffer, channels, from, end, out);
    }
}
