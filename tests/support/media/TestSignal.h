// TestSignal: the generated signal every test file is made from: a tone per
// channel with a little deterministic noise, as interleaved integer samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace TestSignal {
// Samples of the given width (8 to 32 bits), interleaved, channel c at 440 × (1 + c/2) Hz.
inline std::vector<int32_t> samples(int rate, int channels, int bits, double seconds)
{
    const int64_t frames = int64_t(std::llround(seconds * rate));
    std::vector<int32_t> out(size_t(frames) * size_t(channels));
    const double peak = double((int64_t(1) << (bits - 1)) - 1);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = std::sin(2.0 * M_PI * 440.0 * (1.0 + c / 2.0) * double(i) / rate);
            const double hiss = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.002;
            out[size_t(i) * size_t(channels) + size_t(c)] = int32_t(std::lround((0.5 * tone + hiss) * peak));
        }
    }
    return out;
}

// The samples as little-endian bytes of bits/8 bytes each.
inline std::vector<char> littleEndian(const std::vector<int32_t>& s, int bits)
{
    const int bytes = bits / 8;
    std::vector<char> out(s.size() * size_t(bytes));
    char* p = out.data();
    for (const int32_t v : s) {
        for (int b = 0; b < bytes; ++b)
            *p++ = char(uint32_t(v) >> (8 * b));
    }
    return out;
}
}
