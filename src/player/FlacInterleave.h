// interleaveFlac: libFLAC's decoded channels as interleaved PCM, each
// sample low byte first, as the streamer's buffers take it.
#pragma once

#include <FLAC/ordinals.h>

// Frames [from, from + count) of a decoded block into out (count * channels * bytesPerSample
// bytes); bytesPerSample is 1 to 4.
void interleaveFlac(const FLAC__int32* const buffer[], unsigned channels, unsigned bytesPerSample, unsigned from,
                    unsigned count, char* out);
