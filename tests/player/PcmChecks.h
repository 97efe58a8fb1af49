// Checks of decoded audio: the integer Vorbis decoder over a whole file in
// one go (the reference a stream is compared with), and how much of a
// channel's energy lies at a tone's frequency.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>

// Each block of 16-bit little-endian PCM as the integer decoder makes it (its fixed point cut
// to 16 bits and clipped, interleaved as the stream's reader does), over every logical stream
// of the file; false when a header is bad.
bool forEachOggBlock(const QByteArray& file, const std::function<void(const char*, size_t)>& block);
// 16-bit little-endian PCM of every logical stream of the Ogg Vorbis file, in order.
QByteArray decodeOggWhole(const QByteArray& file);
// 0..1: the share of channel 0's energy at the frequency (16-bit little-endian, interleaved).
double toneShare(const QByteArray& pcm, int channels, int rate, double frequency);
