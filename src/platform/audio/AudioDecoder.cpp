/*
 * Turns compressed audio packets into interleaved PCM with libavcodec. create() picks and opens
 * the codec; decode() then feeds one packet at a time and passes each finished frame through
 * receive() and emitFrame() to the sink before it returns. drain() ends the stream and delivers
 * what the codec still held back, after which decode() refuses data until reset(). Context, frame,
 * packet and interleaving buffer are reused between calls, so calls on one decoder must not
 * overlap.
 */
#include "AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>

namespace {

AVCodecID codecFor(uint32_t formatID)
{
    switch (formatID) {
    case AudioFormat::MPEGLayer3:
        return AV_CODEC_ID_MP3;
    case AudioFormat::MPEG4AAC:
    case AudioFormat::MPEG4AAC_HE:
    case AudioFormat::MPEG4AAC_HE_V2:
        return AV_CODEC_ID_AAC;
    case AudioFormat::AppleLossless:
        return AV_CODEC_ID_ALAC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

QString fourCCText(uint32_t code)
{
    // The highest byte comes first: 0x61616320 reads "aac ".
    const char c[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return QString::fromLatin1(c);
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::create(const StreamDescription& d, const QByteArray& cookie, QString* error)
{
    const AVCodecID id = codecFor(d.formatID);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) {
        if (error)
            *error = QStringLiteral("no decoder for format '%1'").arg(fourCCText(d.formatID));
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
    // All three are assigned before any is tested, so on an early return the destructor finds
    // valid or null pointers, and the free functions accept both.
    decoder->context_ = avcodec_alloc_context3(codec);
    decoder->frame_ = av_frame_alloc();
    decoder->packet_ = av_packet_alloc();
    if (!decoder->context_ || !decoder->frame_ || !decoder->packet_) {
        if (error)
            *error = QStringLiteral("out of memory");
        return nullptr;
    }
    AVCodecContext* c = decoder->context_;
    // A rate outside the range leaves the codec's default in place; the upper bound also keeps the
    // cast to int defined.
    if (d.sampleRate >= 1 && d.sampleRate <= 1e6)
        c->sample_rate = int(d.sampleRate);
    if (d.channelsPerFrame > 0 && d.channelsPerFrame <= 64)
        av_channel_layout_default(&c->ch_layout, int(d.channelsPerFrame));
    if (!cookie.isEmpty()) {
        // libavcodec may read past the end of the extradata, so it needs zeroed padding there. The
        // context owns the buffer, and avcodec_free_context() frees it.
        c->extradata = static_cast<uint8_t*>(av_mallocz(size_t(cookie.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata) {
            if (error)
                *error = QStringLiteral("out of memory");
            return nullptr;
        }
        std::memcpy(c->extradata, cookie.constData(), size_t(cookie.size()));
        c->extradata_size = int(cookie.size());
    }
    const int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        if (error) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(rc, text, sizeof text);
            *error = QStringLiteral("decoder for '%1' does not open: %2").arg(fourCCText(d.formatID), QString::fromUtf8(text));
        }
        return nullptr;
    }
    return decoder;
}

AudioDecoder::~AudioDecoder()
{
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
}

bool AudioDecoder::decode(const char* data, size_t size, const Sink& sink)
{
    // av_new_packet() takes an int and adds the padding itself, so the largest size has to leave
    // room for it.
    if (draining_ || size == 0 || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    if (av_new_packet(packet_, int(size)) < 0)
        return false;
    std::memcpy(packet_->data, data, size);
    const int rc = avcodec_send_packet(context_, packet_);
    // The codec keeps its own reference to what it accepted, so the packet can be emptied for the
    // next call.
    av_packet_unref(packet_);
    // Runs even if the packet was refused, so the sink may get frames although the result is
    // false. Emptying the codec each time also keeps its output from blocking the next packet.
    receive(sink);
    return rc >= 0;
}

void AudioDecoder::drain(const Sink& sink)
{
    if (draining_)
        return;
    draining_ = true;
    // A null packet tells the codec that the stream has ended; draining_ keeps this from being
    // sent twice.
    avcodec_send_packet(context_, nullptr);
    receive(sink);
}

void AudioDecoder::reset()
{
    // Drops frames still held in the codec and takes it out of its end-of-stream state.
    avcodec_flush_buffers(context_);
    draining_ = false;
}

void AudioDecoder::receive(const Sink& sink)
{
    // Ends alike when the codec needs more input, has reached the end or reports an error.
    while (avcodec_receive_frame(context_, frame_) >= 0) {
        emitFrame(*frame_, sink);
        av_frame_unref(frame_);
    }
}

void AudioDecoder::emitFrame(const AVFrame& frame, const Sink& sink)
{
    const int channels = frame.ch_layout.nb_channels;
    if (channels <= 0 || frame.nb_samples <= 0 || frame.sample_rate <= 0)
        return;
    PcmFormat format;
    format.sampleRate = frame.sample_rate;
    format.channels = channels;
    const auto sampleFormat = AVSampleFormat(frame.format);
    // Planar and packed variants map to the same type here, S16P to S16 for instance; the layout
    // is dealt with below.
    switch (av_get_packed_sample_fmt(sampleFormat)) {
    case AV_SAMPLE_FMT_U8:
        format.type = SampleType::U8;
        break;
    case AV_SAMPLE_FMT_S16:
        format.type = SampleType::S16;
        break;
    case AV_SAMPLE_FMT_S32:
        format.type = SampleType::S32;
        break;
    case AV_SAMPLE_FMT_FLT:
        format.type = SampleType::F32;
        break;
    default:
        return;  // no decoder we open gives doubles or 64-bit samples
    }
    const int bytes = av_get_bytes_per_sample(sampleFormat);
    // For example, 1024 stereo samples of 2 bytes make 1024 * 2 * 2 = 4096 bytes.
    const size_t total = size_t(frame.nb_samples) * size_t(channels) * size_t(bytes);
    if (!av_sample_fmt_is_planar(sampleFormat)) {
        // Points straight into the frame, which receive() releases afterwards, so the sink has to
        // use or copy the data during the call.
        sink(format, reinterpret_cast<const char*>(frame.extended_data[0]), total);
        return;
    }
    interleaved_.resize(qsizetype(total));
    char* out = interleaved_.data();
    for (int i = 0; i < frame.nb_samples; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            // Planar data has one plane per channel; taking one sample from each in turn gives L0
            // R0 L1 R1 for stereo.
            std::memcpy(out, frame.extended_data[ch] + size_t(i) * size_t(bytes), size_t(bytes));
            out += bytes;
        }
    }
    sink(format, interleaved_.constData(), total);
}
