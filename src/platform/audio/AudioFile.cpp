/*
 * Opens a local audio file through an FFmpeg demuxer fed by QFile callbacks, and works out its
 * format, duration and packet positions. open() fills the stored format and duration once, so
 * later questions about them read no file. byteOffsetForPacket() goes back to the demuxer kept in
 * Io, and may move its read position when it has to count packets.
 */
#include "AudioFile.h"

#include "FFmpegInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <algorithm>


// Owns the file and the FFmpeg objects that read from it. The destructor body runs before the
// members are destroyed, so the QFile is still there while the demuxer closes.
struct AudioFile::Io {
    QFile file;
    AVIOContext* avio = nullptr;
    AVFormatContext* context = nullptr;

    ~Io()
    {
        // The demuxer goes first, because it reads through avio. The buffer is freed through
        // avio->buffer, as FFmpeg may have replaced the one that open() allocated.
        if (context)
            avformat_close_input(&context);
        if (avio) {
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
    }

    static int read(void* opaque, uint8_t* buf, int size)
    {
        const qint64 n = static_cast<Io*>(opaque)->file.read(reinterpret_cast<char*>(buf), size);
        // QFile gives 0 at the end and -1 on an error; FFmpeg wants a distinct negative code for
        // each and no zero.
        return n > 0 ? int(n) : (n == 0 ? AVERROR_EOF : AVERROR(EIO));
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        QFile& f = static_cast<Io*>(opaque)->file;
        // AVSEEK_FORCE is a flag added to the mode, so it is masked out first. AVSEEK_SIZE asks
        // for the length and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return f.size();
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += f.pos();
            break;
        case SEEK_END:
            offset += f.size();
            break;
        default:
            return AVERROR(EINVAL);
        }
        return f.seek(offset) ? offset : AVERROR(EIO);
    }
};

std::unique_ptr<AudioFile> AudioFile::open(const QString& path, uint32_t hint)
{
    const AVInputFormat* input = FFmpegInput::demuxerFor(hint);
    if (!input)
        return nullptr;
    std::unique_ptr<AudioFile> f(new AudioFile());
    f->io_ = std::make_unique<Io>();
    Io& io = *f->io_;
    io.file.setFileName(path);
    if (!io.file.open(QIODevice::ReadOnly))
        return nullptr;
    constexpr int kBuffer = 32 << 10;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    // FFmpeg keeps the address of io for its callbacks; it stays valid because Io lives on the
    // heap. The 0 makes the context read-only.
    io.avio = buffer ? avio_alloc_context(buffer, kBuffer, 0, &io, Io::read, nullptr, Io::seek) : nullptr;
    if (!io.avio) {
        // Without a context nobody else owns the buffer; av_free accepts null if that allocation
        // was what failed.
        av_free(buffer);
        return nullptr;
    }
    io.context = FFmpegInput::open(io.avio, input);
    if (!io.context)
        return nullptr;
    // Raw MP3 and ADTS name their rate only in the frames: a local file's first frames are read for it.
    if (io.context->nb_streams > 0 && io.context->streams[0]->codecpar->sample_rate <= 0) {
        // The search stops at 1 MiB or five seconds of audio. Its result is not looked at, as the
        // sample rate check below decides.
        io.context->probesize = 1 << 20;
        io.context->max_analyze_duration = 5 * AV_TIME_BASE;
        avformat_find_stream_info(io.context, nullptr);
    }
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < io.context->nb_streams && !audio; ++i) {
        if (io.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio = io.context->streams[i];
            f->streamIndex_ = int(i);
        }
    }
    f->dataStart_ = avio_tell(io.avio);
    f->fileSize_ = io.file.size();
    if (!audio || audio->codecpar->sample_rate <= 0)
        return nullptr;
    const AVCodecParameters* par = audio->codecpar;
    f->format_.sampleRate = par->sample_rate;
    f->format_.channelsPerFrame = uint32_t(std::max(0, par->ch_layout.nb_channels));
    switch (par->codec_id) {
    case AV_CODEC_ID_MP3:
        f->format_.formatID = AudioFormat::MPEGLayer3;
        f->format_.framesPerPacket = par->frame_size > 0 ? uint32_t(par->frame_size) : 1152;
        break;
    case AV_CODEC_ID_AAC:
        f->format_.formatID = AudioFormat::MPEG4AAC;
        f->format_.framesPerPacket = 1024;
        break;
    case AV_CODEC_ID_ALAC:
        f->format_.formatID = AudioFormat::AppleLossless;
        f->format_.framesPerPacket = par->frame_size > 0 ? uint32_t(par->frame_size) : 4096;
        break;
    default:
        f->format_.formatID = AudioFormat::LinearPCM;
        f->format_.framesPerPacket = 1;
        f->format_.bitsPerChannel = uint32_t(std::max(0, par->bits_per_coded_sample));
        // 16 bits in 2 channels give 2 * (16 / 8) = 4 bytes. An unknown bit depth gives 0, which
        // byteOffsetForPacket() takes as no fixed size.
        f->format_.bytesPerFrame = f->format_.bytesPerPacket = f->format_.channelsPerFrame * (f->format_.bitsPerChannel / 8);
    }
    // The container's duration is preferred, then the stream's own, then an estimate from the
    // bytes left: 1,600,000 bytes at 128,000 bit/s make 100 seconds.
    if (io.context->duration > 0)
        f->duration_ = double(io.context->duration) / AV_TIME_BASE;
    else if (audio->duration > 0)
        f->duration_ = double(audio->duration) * av_q2d(audio->time_base);
    else if (par->bit_rate > 0)
        f->duration_ = double(io.file.size() - avio_tell(io.avio)) * 8.0 / double(par->bit_rate);
    return f;
}

AudioFile::~AudioFile() = default;

int64_t AudioFile::byteOffsetForPacket(int64_t packet)
{
    if (packet < 0)
        return 0;
    AVStream* st = io_->context->streams[streamIndex_];
    if (const int count = avformat_index_get_entries_count(st); count > 0) {
        // Past the last packet: where the last one ends, so that nothing is left to read.
        const AVIndexEntry* e = avformat_index_get_entry(st, int(std::min<int64_t>(packet, count - 1)));
        if (!e)
            return 0;
        return packet >= count ? e->pos + e->size : e->pos;
    }
    // With 4 bytes a packet, packet 100 starts 400 bytes after the start of the data.
    if (format_.bytesPerPacket > 0)
        return dataStart_ + packet * format_.bytesPerPacket;
    // Frames of their own sizes (MP3, ADTS): counted from the start, as no estimate is exact.
    AVPacket* p = av_packet_alloc();
    if (!p)
        return dataStart_;
    // This stays the answer when the packets run out before the one asked for.
    int64_t at = fileSize_;
    // Counting begins at the demuxer's present position, which each read moves on, so a second
    // call would not count from the first packet.
    for (int64_t n = 0; av_read_frame(io_->context, p) >= 0;) {
        const bool ours = p->stream_index == streamIndex_ && p->pos >= 0;
        // Taken before the unref, which resets the packet's fields.
        const int64_t pos = p->pos;
        av_packet_unref(p);
        if (ours && n++ == packet) {
            at = pos;
            break;
        }
    }
    av_packet_free(&p);
    return at;
}

int64_t AudioFile::packetForFrame(int64_t frame) const
{
    if (format_.framesPerPacket == 0 || frame < 0)
        return -1;
    // Rounds down to the packet holding the frame: frame 5000 at 1152 frames a packet is in packet
    // 4, which covers 4608 to 5759.
    return frame / format_.framesPerPacket;
}
