// Checks of decoded audio: the integer Vorbis decoder over a whole file in
// one go (the reference a stream is compared with), and how much of a
// channel's energy lies at a tone's frequency.
#pragma once

#include <QByteArray>

// 16-bit little-endian PCM of every logical stream of the Ogg Vorbis file, in order.
QByteArray decodeOggWhole(const QByteArray& file);
// 0..1: the share of channel 0's energy at the frequency (16-bit little-endian, interleaved).
double toneShare(const QByteArray& pcm, int channels, int rate, double frequency);
