// The test files' generator, a program of its own: FLAC with libFLAC's
// encoder, Ogg Vorbis with libvorbisenc (this process never loads the
// integer Vorbis decoder, whose symbols clash with libvorbis), MP3, AAC and
// Apple Lossless (and AIFF and CAF) with FFmpeg's encoders and muxers, WAVE by hand.
//
//   kalvex_test_media KIND PATH [SECONDS [RATE [CHANNELS [BITS]]]]
//   KIND: flac flac-new-format ogg ogg-chained ogg-chained-new-format ogg-loud mp3 mp3-vbr aac-adts aac-m4a aac-sbr-m4a
//         alac-m4a alac-m4a-tail alac-caf mp3-wav wav aiff caf raw
// A lossless kind also writes PATH.raw: the signal's samples, little-endian.
#include "TestSignal.h"

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The defaults stand for arguments left off the command line.
struct Recipe {
    int rate = 44100;
    int channels = 2;
    int bits = 16;
    double seconds = 2.0;
};

bool writeFile(const std::string& path, const void* data, size_t size, const char* mode = "wb")
{
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first so the file is closed after a short write too. Its result counts because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool writeRaw(const std::string& path, const Recipe& s)
{
    // The signal is generated anew here, so the raw file matches the encoded one only while both
    // ask TestSignal for the same rate, channels, bits and length.
    const auto bytes = TestSignal::littleEndian(TestSignal::samples(s.rate, s.channels, s.bits, s.seconds), s.bits);
    return writeFile(path, bytes.data(), bytes.size());
}

bool flac(const std::string& path, const Recipe& s)
{
    const auto samples = TestSignal::samples(s.rate, s.channels, s.bits, s.seconds);
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, unsigned(s.channels));
    FLAC__stream_encoder_set_bits_per_sample(e, unsigned(s.bits));
    FLAC__stream_encoder_set_sample_rate(e, unsigned(s.rate));
    FLAC__stream_encoder_set_compression_level(e, 5);
    // libFLAC counts samples per channel while the vector holds all channels interleaved: two
    // seconds of 44100 Hz stereo are 176400 values but 88200 samples.
    FLAC__stream_encoder_set_total_samples_estimate(e, samples.size() / size_t(s.channels));
    // The settings above have to come before this call, as the encoder refuses them once it is
    // initialised.
    bool ok = FLAC__stream_encoder_init_file(e, path.c_str(), nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(e, samples.data(), unsigned(samples.size() / size_t(s.channels)));
    // Finishing writes the last frames and completes the header. It stands before "&& ok" so that
    // it runs after an earlier failure too.
    ok = FLAC__stream_encoder_finish(e) && ok;
    FLAC__stream_encoder_delete(e);
    return ok && writeRaw(path + ".raw", s);
}

bool readFile(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    // The bytes are appended, so the caller passes an empty string to get just the file.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    return std::fclose(f) == 0;
}

// A FLAC file whose frames change their format halfway: the recipe's frames, then those of
// a second encoding at half the rate with the other channel count, without its own header.
// PATH.raw holds both signals one after the other.
bool flacNewFormat(const std::string& path, const Recipe& s)
{
    Recipe next = s;
    // A 44100 Hz stereo recipe is followed by 22050 Hz mono; a mono one is followed by stereo.
    next.rate = s.rate / 2;
    next.channels = s.channels == 2 ? 1 : 2;
    const std::string second = path + ".second";
    std::string first, frames, raw, rawNext;
    if (!flac(path, s) || !flac(second, next) || !readFile(path, &first) || !readFile(second, &frames) ||
        !readFile(path + ".raw", &raw) || !readFile(second + ".raw", &rawNext))
        return false;
    // Past "fLaC" and the metadata blocks: a 4-byte header each (last-block flag, type, length).
    size_t at = 4;
    bool last = false;
    while (!last && at + 4 <= frames.size()) {
        // The top bit of a header's first byte marks the last block, and the next three bytes are
        // the length, big-endian. A lone STREAMINFO starts 80 00 00 22, which moves the position
        // from 4 to 4 + 4 + 34 = 42, the first frame.
        last = uint8_t(frames[at]) & 0x80;
        at += 4 + ((size_t(uint8_t(frames[at + 1])) << 16) | (size_t(uint8_t(frames[at + 2])) << 8) | uint8_t(frames[at + 3]));
    }
    std::remove(second.c_str());
    std::remove((second + ".raw").c_str());
    // Either no block was marked as the last, or a length led past the end of the file.
    if (!last || at > frames.size())
        return false;
    // The file keeps the header of the first encoding, so the new format shows only in the headers
    // of the appended frames.
    first += frames.substr(at);
    raw += rawNext;
    // Both files already exist from the first encoding and are overwritten with the joined
    // contents.
    return writeFile(path, first.data(), first.size()) && writeFile(path + ".raw", raw.data(), raw.size());
}

// One logical Vorbis stream appended to the file, the signal times the gain (past 2 it goes
// beyond full scale, which a decoder then gives back beyond it too).
bool vorbisStream(FILE* out, const Recipe& s, int serial, float gain = 1.0f)
{
    // Always 16 bits, whatever the recipe says, to match the division by 32768 below.
    const auto samples = TestSignal::samples(s.rate, s.channels, 16, s.seconds);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, s.channels, s.rate, 0.4f) != 0)
        return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The serial number tells logical streams apart, so streams chained in one file need different
    // ones.
    ogg_stream_init(&os, serial);
    ogg_packet h, hc, hs;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hs);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hs);
    ogg_page og;
    bool ok = true;
    // After one failed write the later ones are skipped, but encoding runs on to its end so that
    // the cleanup below is reached.
    const auto put = [&](const ogg_page& p) {
        ok = ok && std::fwrite(p.header, 1, size_t(p.header_len), out) == size_t(p.header_len) &&
             std::fwrite(p.body, 1, size_t(p.body_len), out) == size_t(p.body_len);
    };
    // Flushing forces the three header packets out now, so the audio begins on a new page as Ogg
    // Vorbis requires.
    while (ogg_stream_flush(&os, &og))
        put(og);
    const size_t frames = samples.size() / size_t(s.channels);
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // After the last sample n is 0, and reporting 0 samples written tells libvorbis that the
        // stream ends. 44100 frames go in as 43 chunks of 1024, one of 68, then the empty one.
        const size_t n = std::min<size_t>(1024, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        // libvorbis takes one float array per channel with full scale at 1.0. A sample of 16384
        // gives 0.5, or 1.25 with a gain of 2.5.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < s.channels; ++c)
                buffer[c][i] = gain * float(samples[(at + i) * size_t(s.channels) + size_t(c)]) / 32768.0f;
        vorbis_analysis_wrote(&vd, int(n));
        at += n;
        // Blocks do not line up with the chunks written: one chunk may complete none or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    // The outer loop ends on the page that carries the end mark, so it cannot stop
                    // before the last page is written.
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    // The block and the analysis state refer to the vorbis_info, so that is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

bool ogg(const std::string& path, const Recipe& s, int logicalStreams, bool newFormat)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // Chaining is plain concatenation: each stream brings its own headers, with serial 1001, then
    // 1002.
    bool ok = vorbisStream(out, s, 1001);
    for (int i = 1; i < logicalStreams && ok; ++i) {
        Recipe next = s;
        if (newFormat) {
            // The second stream's rate has to differ from the first: 44100 becomes 22050, and
            // other rates become 44100.
            next.rate = s.rate == 44100 ? 22050 : 44100;
            next.channels = s.channels == 2 ? 1 : 2;
        }
        ok = vorbisStream(out, next, 1001 + i);
    }
    return std::fclose(out) == 0 && ok;
}

// The signal for a file of frames of very different sizes: loud noise for its first second,
// the tone made faint after it.
std::vector<int32_t> burstThenFaint(std::vector<int32_t> samples, int rate, int channels)
{
    // A fixed seed makes the noise the same on every run.
    uint32_t noise = 54321;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The values are interleaved, so the first second is rate times channels of them, 88200
        // for 44100 Hz stereo.
        if (i < size_t(rate) * size_t(channels)) {
            noise = noise * 1664525u + 1013904223u;
            // The upper half of the state is used because the low bits of such a generator repeat
            // after short periods.
            samples[i] = int32_t(int16_t(noise >> 16));
        } else {
            samples[i] /= 64;
        }
    }
    return samples;
}

// An AAC-LC configuration rewritten to announce spectral band replication explicitly (object
// type 5, the output at twice the core's rate), as HE-AAC files do; the frames stay plain AAC,
// which a decoder plays at the doubled rate.
bool announceBandReplication(AVCodecParameters* par)
{
    if (par->extradata_size < 2)
        return false;
    const uint8_t* lc = par->extradata;
    // The fields are 5 bits object type, 4 bits rate index and 4 bits channels, so the rate index
    // straddles the two bytes. 13 90 reads as type 2, index 7 (22050 Hz) and 2 channels.
    const int rateIndex = ((lc[0] & 0x07) << 1) | (lc[1] >> 7);
    const int channels = (lc[1] >> 3) & 0x0F;
    // In the AAC rate table the doubled rate stands three places earlier, 7 (22050) to 4 (44100),
    // so an index below 3 has none. The example 13 90 becomes 2b 92 08 00.
    if ((lc[0] >> 3) != 2 || rateIndex < 3)
        return false;
    // 5 bits object type 5, 4 rate index, 4 channels, 4 doubled rate index, 5 object type 2, 3 zero.
    const uint32_t bits = (5u << 27) | (uint32_t(rateIndex) << 23) | (uint32_t(channels) << 19) |
                          (uint32_t(rateIndex - 3) << 15) | (2u << 10);
    // FFmpeg frees this buffer itself, so it has to come from its own allocator, with the zeroed
    // padding its bit readers may run into.
    auto* config = static_cast<uint8_t*>(av_mallocz(4 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!config)
        return false;
    for (int i = 0; i < 4; ++i)
        config[i] = uint8_t(bits >> (24 - 8 * i));
    // The old configuration is released only once the new one exists, so a failed allocation
    // leaves the parameters whole.
    av_freep(&par->extradata);
    par->extradata = config;
    par->extradata_size = 4;
    return true;
}

// FFmpeg: an encoder into a muxer, from the signal; a variable bit rate when bitRate is 0 and
// the encoder has one (the signal then a burst, then faint).
bool ffmpeg(const std::string& path, const Recipe& s, const char* encoderName, const char* muxer, int bitRate, bool faststart,
            bool variable = false, bool bandReplication = false)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) {
        std::fprintf(stderr, "no encoder %s\n", encoderName);
        return false;
    }
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, muxer, path.c_str()) < 0)
        return false;
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = s.rate;
    av_channel_layout_default(&c->ch_layout, s.channels);
    c->bit_rate = bitRate;
    if (variable) {
        // With this flag the encoder goes by global_quality, which is in lambda units: this asks
        // for quality 2.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
    }
    // 16-bit input where the encoder takes it, so a lossless one decodes to the signal itself.
    const AVSampleFormat* formats = codec->sample_fmts;
    // The first format listed is the fallback, or planar float when the encoder lists none.
    c->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = formats; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_S16)
            c->sample_fmt = *f;
    }
    // One tick per sample, so a frame's time stamp is simply the index of its first sample.
    c->time_base = AVRational{1, s.rate};
    // Containers like MP4 keep the codec configuration in their header instead of in the packets.
    // The encoder has to know that before it is opened.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return false;
    // Copied after opening, because the encoder creates its configuration bytes then. The rewrite
    // below needs those bytes and has to come before the muxer writes its header.
    avcodec_parameters_from_context(st->codecpar, c);
    if (bandReplication && !announceBandReplication(st->codecpar))
        return false;
    st->time_base = c->time_base;
    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    AVDictionary* options = nullptr;
    // This moves the MP4 index ahead of the audio; without it the index stays at the file's end.
    if (faststart)
        av_dict_set(&options, "movflags", "+faststart", 0);
    if (avformat_write_header(oc, &options) < 0)
        return false;
    av_dict_free(&options);

    auto samples = TestSignal::samples(s.rate, s.channels, 16, s.seconds);
    if (variable)
        samples = burstThenFaint(std::move(samples), s.rate, s.channels);
    const int64_t frames = int64_t(samples.size()) / s.channels;
    // Encoders with a fixed frame length want just that many samples; PCM encoders report 0 and
    // take any number.
    const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    // One frame may yield no packet or several, so packets are fetched until the encoder has none
    // ready. A null frame tells it to give up what it still holds.
    const auto drain = [&](AVFrame* f) {
        avcodec_send_frame(c, f);
        while (avcodec_receive_packet(c, pkt) == 0) {
            // The muxer may have replaced the stream's time base while writing the header, so the
            // encoder's ticks are converted.
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    for (int64_t at = 0; at < frames; at += chunk) {
        const int n = int(std::min<int64_t>(chunk, frames - at));
        // The sample count, format and channel layout have to be set before av_frame_get_buffer,
        // which works out the buffer size from them.
        frame->nb_samples = n;
        frame->format = c->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = s.rate;
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i < n; ++i) {
            for (int ch = 0; ch < s.channels; ++ch) {
                const int32_t v = samples[size_t(at + i) * size_t(s.channels) + size_t(ch)];
                // Planar formats have a plane per channel, packed ones a single interleaved plane.
                // In stereo, sample 3 of channel 1 is at plane 1, index 3, or at plane 0, index 7.
                const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
                const int plane = planar ? ch : 0;
                const int index = planar ? i : i * s.channels + ch;
                // Mapping to the packed name lets one case serve both layouts of a sample type.
                switch (av_get_packed_sample_fmt(c->sample_fmt)) {
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(frame->data[plane])[index] = float(v) / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(frame->data[plane])[index] = int16_t(v);
                    break;
                case AV_SAMPLE_FMT_S32:
                    // The 16-bit value moves to the upper half, so 1 becomes 65536 and -32768
                    // becomes the lowest 32-bit value.
                    reinterpret_cast<int32_t*>(frame->data[plane])[index] = v * 65536;
                    break;
                default:
                    return false;
                }
            }
        }
        frame->pts = at;
        drain(frame);
        // The frame is reused, and it has to be empty before it gets a new buffer.
        av_frame_unref(frame);
    }
    // The encoder's last packets have to be written before the trailer, and the trailer needs the
    // file still open.
    drain(nullptr);
    av_write_trailer(oc);
    avio_closep(&oc->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(oc);
    return true;
}

bool wav(const std::string& path, const Recipe& s)
{
    const auto data = TestSignal::littleEndian(TestSignal::samples(s.rate, s.channels, s.bits, s.seconds), s.bits);
    std::string header(44, '\0');
    const auto put32 = [&header](size_t at, uint32_t v) {
        // WAVE numbers are little-endian, so the lowest byte goes first.
        for (int i = 0; i < 4; ++i)
            header[at + size_t(i)] = char(v >> (8 * i));
    };
    const auto put16 = [&header](size_t at, uint16_t v) {
        header[at] = char(v);
        header[at + 1] = char(v >> 8);
    };
    std::memcpy(&header[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data. Two seconds
    // of 16-bit stereo at 44100 Hz are 352800 bytes, so 352836 is written.
    put32(4, uint32_t(36 + data.size()));
    std::memcpy(&header[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format tag 1 is plain PCM.
    put16(20, 1);
    put16(22, uint16_t(s.channels));
    put32(24, uint32_t(s.rate));
    // Bytes per second, 44100 * 2 * 16 / 8 = 176400, followed by the bytes per frame, here 4.
    put32(28, uint32_t(s.rate * s.channels * s.bits / 8));
    put16(32, uint16_t(s.channels * s.bits / 8));
    put16(34, uint16_t(s.bits));
    std::memcpy(&header[36], "data", 4);
    put32(40, uint32_t(data.size()));
    // The order matters: the first write truncates the file and the second appends the samples to
    // the header.
    return writeFile(path, header.data(), header.size()) && writeFile(path, data.data(), data.size(), "ab") &&
           writeRaw(path + ".raw", s);
}

}  // namespace

// The exit status is 0 when the file was made, 1 when it was not and 2 for too few arguments.
// Optional arguments are positional, so giving the rate means giving the seconds too.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s KIND PATH [SECONDS [RATE [CHANNELS [BITS]]]]\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const std::string kind = argv[1];
    const std::string path = argv[2];
    Recipe s;
    if (argc > 3)
        s.seconds = std::atof(argv[3]);
    if (argc > 4)
        s.rate = std::atoi(argv[4]);
    if (argc > 5)
        s.channels = std::atoi(argv[5]);
    if (argc > 6)
        s.bits = std::atoi(argv[6]);
    // Stays false for a kind that no branch below knows, which then ends in the error message.
    bool ok = false;
    if (kind == "flac")
        ok = flac(path, s);
    else if (kind == "flac-new-format")
        ok = flacNewFormat(path, s);
    else if (kind == "ogg")
        ok = ogg(path, s, 1, false);
    else if (kind == "ogg-chained")
        ok = ogg(path, s, 2, false);
    else if (kind == "ogg-chained-new-format")
        ok = ogg(path, s, 2, true);
    else if (kind == "ogg-loud") {
        FILE* out = std::fopen(path.c_str(), "wb");
        ok = out && vorbisStream(out, s, 1001, 2.5f);
        // fclose stands before "&& ok" so the file is closed even when the encoding failed.
        ok = out && std::fclose(out) == 0 && ok;
    }
    else if (kind == "mp3")
        ok = ffmpeg(path, s, "libmp3lame", "mp3", 128000, false);
    else if (kind == "mp3-vbr")
        ok = ffmpeg(path, s, "libmp3lame", "mp3", 0, false, true);
    else if (kind == "aac-adts")
        ok = ffmpeg(path, s, "aac", "adts", 128000, false);
    else if (kind == "aac-m4a")
        ok = ffmpeg(path, s, "aac", "ipod", 128000, true);
    else if (kind == "aac-sbr-m4a") {
        Recipe core = s;  // the core runs at half the rate asked for
        // For 44100 the core is encoded at 22050, and the rewritten configuration announces 44100
        // again.
        core.rate = s.rate / 2;
        ok = ffmpeg(path, core, "aac", "ipod", 64000, true, false, true);
    }
    else if (kind == "alac-m4a")
        ok = ffmpeg(path, s, "alac", "ipod", 0, true) && writeRaw(path + ".raw", s);
    else if (kind == "alac-m4a-tail")
        ok = ffmpeg(path, s, "alac", "ipod", 0, false) && writeRaw(path + ".raw", s);
    else if (kind == "wav")
        ok = wav(path, s);
    else if (kind == "aiff")
        ok = ffmpeg(path, s, "pcm_s16be", "aiff", 0, false) && writeRaw(path + ".raw", s);
    else if (kind == "mp3-wav")
        ok = ffmpeg(path, s, "libmp3lame", "wav", 128000, false);
    else if (kind == "alac-caf")
        ok = ffmpeg(path, s, "alac", "caf", 0, false) && writeRaw(path + ".raw", s);
    else if (kind == "caf")
        ok = ffmpeg(path, s, "pcm_s16le", "caf", 0, false) && writeRaw(path + ".raw", s);
    else if (kind == "raw")
        ok = writeRaw(path, s) && writeRaw(path + ".raw", s);
    if (!ok) {
        std::fprintf(stderr, "could not make %s %s\n", kind.c_str(), path.c_str());
        return 1;
    }
    return 0;
}
