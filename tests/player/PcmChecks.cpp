/*
 * Decodes a whole Ogg Vorbis file held in memory and measures a tone in 16-bit PCM. The bytes go
 * through the Ogg sync layer into pages, pages into packets and packets into the integer decoder,
 * whose samples reach a callback block by block. Gathering those blocks gives the whole-file form,
 * while the tone measure takes any PCM of the same layout.
 */
#include "PcmChecks.h"

#include <ogg/ogg.h>
#include <tremor/ivorbiscodec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// The decoder's fixed point has 24 bits below 1.0: 9 of them go, and what lies beyond 16 bits
// is held at the nearest end.
int16_t sixteenBits(ogg_int32_t value)
{
    // Half scale, 8388608, becomes 16384; full scale, 16777216, would become 32768 and is held at
    // 32767.
    return int16_t(std::clamp<ogg_int32_t>(value >> 9, -32768, 32767));
}
}  // namespace

bool forEachOggBlock(const QByteArray& file, const std::function<void(const char*, size_t)>& block)
{
    ogg_sync_state oy;
    ogg_sync_init(&oy);
    char* buffer = ogg_sync_buffer(&oy, long(file.size()));
    std::memcpy(buffer, file.constData(), size_t(file.size()));
    ogg_sync_wrote(&oy, long(file.size()));
    ogg_stream_state os;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    bool open = false;
    int headers = 0;
    // Runs before each new logical stream and once after the last page; the open flag makes it
    // harmless when nothing was set up.
    const auto closeStream = [&] {
        if (!open)
            return;
        // The synthesis state exists only once the third header was read. It goes before vi, which
        // it refers to.
        if (headers >= 3) {
            vorbis_block_clear(&vb);
            vorbis_dsp_clear(&vd);
        }
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
        ogg_stream_clear(&os);
        open = false;
    };
    std::vector<char> pcm;
    bool good = true;
    ogg_page page;
    // Any result but 1 ends the walk, so a cut last page is left out and an empty file returns
    // true without a block.
    while (good && ogg_sync_pageout(&oy, &page) == 1) {
        if (ogg_page_bos(&page)) {
            closeStream();
            ogg_stream_init(&os, ogg_page_serialno(&page));
            vorbis_info_init(&vi);
            vorbis_comment_init(&vc);
            headers = 0;
            open = true;
        }
        if (!open)
            continue;
        ogg_stream_pagein(&os, &page);
        ogg_packet packet;
        while (good && ogg_stream_packetout(&os, &packet) == 1) {
            // The first three packets are the headers; the synthesis state can be built only when
            // vi holds all of them.
            if (headers < 3) {
                good = vorbis_synthesis_headerin(&vi, &vc, &packet) == 0;
                if (good && ++headers == 3) {
                    vorbis_synthesis_init(&vd, &vi);
                    vorbis_block_init(&vd, &vb);
                }
                continue;
            }
            if (vorbis_synthesis(&vb, &packet) == 0)
                vorbis_synthesis_blockin(&vd, &vb);
            ogg_int32_t** samples;
            int n;
            while ((n = vorbis_synthesis_pcmout(&vd, &samples)) > 0) {
                pcm.resize(size_t(n) * size_t(vi.channels) * 2);
                char* out = pcm.data();
                for (int i = 0; i < n; ++i) {
                    for (int c = 0; c < vi.channels; ++c) {
                        const int16_t v = sixteenBits(samples[c][i]);
                        *out++ = char(v & 0xFF);
                        *out++ = char((v >> 8) & 0xFF);
                    }
                }
                // The buffer is reused for the next block, so the callback must copy what it wants
                // to keep.
                block(pcm.data(), pcm.size());
                // Marks the samples as consumed; without it pcmout would offer the same ones again
                // and the loop would not end.
                vorbis_synthesis_read(&vd, n);
            }
        }
    }
    closeStream();
    ogg_sync_clear(&oy);
    return good;
}

QByteArray decodeOggWhole(const QByteArray& file)
{
    QByteArray out;
    // A bad header also discards the blocks decoded before it.
    if (!forEachOggBlock(file, [&out](const char* data, size_t size) { out.append(data, qsizetype(size)); }))
        return {};
    return out;
}

double toneShare(const QByteArray& pcm, int channels, int rate, double frequency)
{
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype frames = pcm.size() / (2 * channels);
    if (frames < 2)
        return 0;
    // Goertzel at the frequency against the total energy of the channel.
    const double w = 2.0 * M_PI * frequency / rate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double x = s[i * channels];
        total += x * x;
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    // A steady tone of amplitude A over N frames has power near (A*N/2)^2 and total near A*A*N/2,
    // which makes the ratio about 1. Silence gives 0 instead of a division by zero.
    return total > 0 ? 2.0 * power / (double(frames) * total) : 0;
}
