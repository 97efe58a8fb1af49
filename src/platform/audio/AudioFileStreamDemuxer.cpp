// The stream parser for MP4, WAVE, AIFF and CAF: FFmpeg's demuxer over the bytes buffered so far.
#include "AudioFileStreamPrivate.h"

#include "FFmpegInput.h"
#include "Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

using AudioFileStreamParts::compressed;

namespace {

// Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise spread its sign over the higher bits. The bytes 00 00 00 18 give 24.
uint32_t readBE32(const char* p)
{
    return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
           uint32_t(uint8_t(p[3]));
}

constexpr int64_t kMaxHeaderBytes = 64 << 20;  // bytes buffered while looking for a file's header

// A linear PCM codec of a file as a stream description; formatID 0 when it is none.
StreamDescription pcmDescription(AVCodecID id, int rate, int channels)
{
    StreamDescription d;
    uint32_t bytes = 0;
    uint32_t flags = AudioFormat::FlagIsPacked;
    switch (id) {
    case AV_CODEC_ID_PCM_U8:
        bytes = 1;
        break;
    case AV_CODEC_ID_PCM_S8:
        bytes = 1;
        flags |= AudioFormat::FlagIsSignedInteger;
        break;
    case AV_CODEC_ID_PCM_S16LE:
        bytes = 2;
        flags |= AudioFormat::FlagIsSignedInteger;
        break;
    case AV_CODEC_ID_PCM_S16BE:
        bytes = 2;
        flags |= AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsBigEndian;
        break;
    case AV_CODEC_ID_PCM_S24LE:
        bytes = 3;
        flags |= AudioFormat::FlagIsSignedInteger;
        break;
    case AV_CODEC_ID_PCM_S24BE:
        bytes = 3;
        flags |= AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsBigEndian;
        break;
    case AV_CODEC_ID_PCM_S32LE:
        bytes = 4;
        flags |= AudioFormat::FlagIsSignedInteger;
        break;
    case AV_CODEC_ID_PCM_S32BE:
        bytes = 4;
        flags |= AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsBigEndian;
        break;
    case AV_CODEC_ID_PCM_F32LE:
        bytes = 4;
        flags |= AudioFormat::FlagIsFloat;
        break;
    case AV_CODEC_ID_PCM_F32BE:
        bytes = 4;
        flags |= AudioFormat::FlagIsFloat | AudioFormat::FlagIsBigEndian;
        break;
    default:
        return d;
    }
    d.sampleRate = rate;
    d.formatID = AudioFormat::LinearPCM;
    d.formatFlags = flags;
    // Packed samples, so a frame is the sample size times the channels: 24-bit stereo gives 3 * 2
    // = 6 bytes, and a packet is one frame.
    d.bytesPerFrame = bytes * uint32_t(channels);
    d.bytesPerPacket = d.bytesPerFrame;
    d.framesPerPacket = 1;
    d.channelsPerFrame = uint32_t(channels);
    d.bitsPerChannel = bytes * 8;
    return d;
}

// Keeps a window of the stream in data_, starting at stream position base_, and lets the demuxer
// read from it through callbacks. pump() first waits for a readable header, opens and describes
// the file, then emits packets. With a packet table they are cut straight out of the window by
// emitIndexed(); without one the demuxer reads them in emitRead(). Positions are absolute in the
// stream throughout, so a byte is found at position - base_.
class DemuxStream final : public AudioFileStream {
public:
    DemuxStream(PropertyListener l, PacketsProc p, uint32_t hint, const AVInputFormat* input)
        : AudioFileStream(std::move(l), std::move(p), hint), input_(input), mp4_(hint == AudioFileType::M4A || hint == AudioFileType::MPEG4)
    {
    }
    ~DemuxStream() override { closeInput(); }

    OSStatus parseBytes(const char* data, uint32_t size, bool discontinuity) override
    {
        // A failure is final: later input is refused without being buffered.
        if (failed_)
            return AudioStatus::Invalid;
        // The jump needs a seek() before it and an open file. A discontinuity without them changes
        // nothing, and the bytes are appended as if they followed on.
        if (discontinuity && sought_ && context_) {
            // A new read position: the bytes that follow start at the packet last sought.
            sought_ = false;
            ended_ = false;
            data_.clear();
            base_ = seekTarget_;
            nextSample_ = seekPacket_;
            if (indexed_) {
                // Indexed packets are cut by position, so the demuxer itself need not be moved.
                readPos_ = base_;
            } else {
                // The demuxer reads on from there, with nothing it held back from before.
                avformat_flush(context_);
                if (avio_seek(io_, seekTarget_, SEEK_SET) < 0)
                    return AudioStatus::Invalid;
            }
        }
        data_.append(data, qsizetype(size));
        return pump();
    }

    OSStatus endOfInput() override
    {
        if (failed_)
            return AudioStatus::Invalid;
        // From here the end of the window is the real end of the stream: worthOpening() no longer
        // waits, seekTo() can answer about the size, and emitRead() reads down to the last byte.
        ended_ = true;
        return pump();
    }

    // Only notes the target; the window moves when parseBytes() next gets a discontinuity. The
    // offset given back counts from dataOffset_, while seekTarget_ is absolute.
    OSStatus seek(int64_t packet, int64_t* byteOffset, bool* estimated) override
    {
        if (!context_ || packet < 0 || !byteOffset)
            return AudioStatus::Param;
        if (indexed_) {
            const int64_t count = int64_t(table_.size());
            // The table is not empty while indexed_ is set, so count - 1 is a valid index. With 10
            // packets, asking for packet 10 picks entry 9 and then uses its end.
            const Span& e = table_[size_t(std::min<int64_t>(packet, count - 1))];
            // Past the last packet nothing is left: the read position is where the last one ends.
            const bool past = packet >= count;
            seekTarget_ = past ? e.pos + e.size : e.pos;
            seekPacket_ = past ? size_t(count) : size_t(packet);
            sought_ = true;
            *byteOffset = seekTarget_ - dataOffset_;
            if (estimated)
                *estimated = false;
            return AudioStatus::NoErr;
        }
        // Fixed-size packets give an exact offset: packet 1000 at 4 bytes is 4000. With no table
        // and no fixed size the answer is the start of the audio, marked as an estimate.
        const int64_t bytes = format_.bytesPerPacket > 0 ? packet * format_.bytesPerPacket : 0;
        seekTarget_ = dataOffset_ + bytes;
        sought_ = true;
        *byteOffset = bytes;
        if (estimated)
            *estimated = format_.bytesPerPacket == 0;
        return AudioStatus::NoErr;
    }

private:
    // The demuxer's read callback, serving bytes from the window. A position before base_ is an
    // error, as those bytes have been dropped.
    static int readPacket(void* opaque, uint8_t* buf, int size)
    {
        auto* self = static_cast<DemuxStream*>(opaque);
        if (self->readPos_ < self->base_)
            return AVERROR(EIO);
        const int64_t end = self->base_ + self->data_.size();
        const int64_t n = std::min<int64_t>(size, end - self->readPos_);
        // Also reached when the next bytes have merely not arrived yet; emitRead() clears the
        // end-of-file mark this leaves in io_.
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(buf, self->data_.constData() + (self->readPos_ - self->base_), size_t(n));
        self->readPos_ += n;
        return int(n);
    }

    // Moves readPos_ without checking it against the window, so a seek past the buffered bytes
    // succeeds and the next read reports the end.
    static int64_t seekTo(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<DemuxStream*>(opaque);
        const int64_t end = self->base_ + self->data_.size();
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            // The length is not known until the input has ended; before that the demuxer is told
            // that the question is not supported.
            return self->ended_ ? end : AVERROR(ENOSYS);
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->readPos_;
            break;
        case SEEK_END:
            if (!self->ended_)
                return AVERROR(ENOSYS);
            offset += end;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        self->readPos_ = offset;
        return offset;
    }

    // MP4: whether the whole "moov" box is here; other files: whether enough is here to try.
    bool worthOpening() const
    {
        // No more bytes will come, so this is the last chance to try with what is here.
        if (ended_)
            return true;
        // After a failed attempt the next waits for twice the bytes: a damaged
        // header is not read again for every piece that arrives.
        if (data_.size() < 2 * lastAttempt_)
            return false;
        if (!mp4_)
            return data_.size() >= int64_t(64 << 10);
        // Walks the top-level boxes by their sizes. With a 24-byte first box and a 5000-byte
        // "moov" after it, the answer turns true at 5024 bytes.
        int64_t at = 0;
        const int64_t size = data_.size();
        while (at + 8 <= size) {
            int64_t box = readBE32(data_.constData() + at);
            int64_t head = 8;
            // A size of 1 means that the real one follows as 64 bits, which makes the box's head
            // 16 bytes long.
            if (box == 1) {
                if (at + 16 > size)
                    return false;
                box = (int64_t(readBE32(data_.constData() + at + 8)) << 32) | readBE32(data_.constData() + at + 12);
                head = 16;
            }
            if (box == 0)
                return false;  // runs to the end of the file
            if (box < head)
                return true;  // damaged: let the demuxer say so
            if (std::memcmp(data_.constData() + at + 4, "moov", 4) == 0)
                return at + box <= size;
            // This may land beyond the bytes here, as when a large box comes before "moov"; the
            // loop then ends and more input is awaited.
            at += box;
        }
        return false;
    }

    bool openInput()
    {
        // Noted before the attempt, so that worthOpening() can hold back the next one if this
        // fails.
        lastAttempt_ = data_.size();
        // Nothing is dropped from the window before a file is open, so base_ is still 0 and each
        // attempt starts from the first byte.
        readPos_ = 0;
        constexpr int kIoBuffer = 32 << 10;
        auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        // The callbacks get this object's address, so it must stay where it is while io_ exists.
        io_ = ioBuffer ? avio_alloc_context(ioBuffer, kIoBuffer, 0, this, readPacket, nullptr, seekTo) : nullptr;
        if (!io_) {
            av_free(ioBuffer);
            return false;
        }
        context_ = FFmpegInput::open(io_, input_);
        if (!context_) {
            // The half-made state is torn down so that a later attempt can start afresh with more
            // bytes.
            closeInput();
            return false;
        }
        return true;
    }

    // The demuxer is closed before the I/O context it reads through. Each pointer ends up null, so
    // a second call, such as the destructor's after a failed attempt, does nothing.
    void closeInput()
    {
        if (context_)
            avformat_close_input(&context_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        av_packet_free(&packet_);
    }

    // The stream's description from the demuxer; false when it is nothing we play.
    bool describe()
    {
        streamIndex_ = -1;
        // The first audio stream is the one played. The others are marked to be discarded, so that
        // the demuxer need not return their packets.
        for (unsigned i = 0; i < context_->nb_streams; ++i) {
            AVStream* st = context_->streams[i];
            if (streamIndex_ < 0 && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                streamIndex_ = int(i);
            else
                st->discard = AVDISCARD_ALL;
        }
        if (streamIndex_ < 0)
            return false;
        const AVCodecParameters* par = context_->streams[streamIndex_]->codecpar;
        const int rate = par->sample_rate;
        const int channels = par->ch_layout.nb_channels;
        // The upper bounds also keep the later size sums small: 32 channels of 4 bytes make a
        // frame of 128 bytes.
        if (rate <= 0 || rate > 1000000 || channels <= 0 || channels > 32)
            return false;
        cookie_ = QByteArray(reinterpret_cast<const char*>(par->extradata), par->extradata ? par->extradata_size : 0);
        switch (par->codec_id) {
        case AV_CODEC_ID_AAC:
            // With band replication the demuxer names the doubled rate: the core runs at half.
            format_ = compressed(AudioFormat::MPEG4AAC, rate / 2, channels, 1024);
            // If the demuxer says 44100, the core is first taken as 22050 and the list doubles it
            // back to 44100. An empty list means plain AAC, and the full rate is put back.
            formatList_ = aacFormatList(cookie_, format_);
            if (formatList_.empty())
                format_.sampleRate = rate;
            break;
        case AV_CODEC_ID_ALAC: {
            uint32_t frames = par->frame_size > 0 ? uint32_t(par->frame_size) : 4096;
            // In a cookie that carries its "alac" tag at byte 4, the frames per packet stand at
            // byte 12: 00 00 10 00 gives 4096. This takes precedence over the demuxer's value.
            if (cookie_.size() >= 16 && std::memcmp(cookie_.constData() + 4, "alac", 4) == 0)
                frames = readBE32(cookie_.constData() + 12);
            format_ = compressed(AudioFormat::AppleLossless, rate, channels, frames);
            break;
        }
        case AV_CODEC_ID_MP3:
            format_ = compressed(AudioFormat::MPEGLayer3, rate, channels, par->frame_size > 0 ? uint32_t(par->frame_size) : 1152);
            break;
        default:
            format_ = pcmDescription(par->codec_id, rate, channels);
            if (format_.formatID == 0)
                return false;
        }
        // Where the demuxer stands after the header. readPacketTable() relies on it, so it is set
        // first; a table then replaces it with the place of its first packet.
        dataOffset_ = avio_tell(context_->pb);
        readPacketTable();
        indexed_ = !table_.empty();
        if (indexed_) {
            dataOffset_ = table_.front().pos;
            uint64_t total = 0;
            uint32_t largest = 0;
            // Adds up the packets themselves, so bytes of other streams lying between them are not
            // counted.
            for (const Span& e : table_) {
                total += uint64_t(e.size);
                largest = std::max<uint32_t>(largest, uint32_t(e.size));
            }
            audioDataByteCount_ = total;
            hasByteCount_ = true;
            packetSizeUpperBound_ = maximumPacketSize_ = largest;
        } else {
            // Without a table the largest packet is known for PCM alone; 0 stands for unknown.
            packetSizeUpperBound_ = maximumPacketSize_ = format_.isLinearPCM() ? format_.bytesPerPacket : 0;
            packet_ = av_packet_alloc();
            if (!packet_)
                return false;
        }
        return true;
    }

    // The demuxer's index as packets in the file. MP4 names each packet's place and size; CAF's
    // packet table gives only sizes, which the demuxer keeps as places from the audio's start.
    void readPacketTable()
    {
        table_.clear();
        // Linear PCM is left without a table: its packets have a fixed size, so offsets are
        // computed and emitRead() delivers it.
        if (format_.isLinearPCM())
            return;
        AVStream* st = context_->streams[streamIndex_];
        const int count = avformat_index_get_entries_count(st);
        // Indexes of other containers are not used, and their packets come from the demuxer
        // instead.
        if (count <= 0 || !(mp4_ || fileTypeHint() == AudioFileType::CAF))
            return;
        table_.reserve(size_t(count));
        const AVIndexEntry* first = avformat_index_get_entry(st, 0);
        // A first place below dataOffset_ shows that the places count from the audio's start. With
        // the audio at 4096, entries 0 and 300 become 4096 and 4396.
        const int64_t shift = !mp4_ && first && first->pos < dataOffset_ ? dataOffset_ : 0;
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(st, i);
            table_.push_back({e ? e->pos + shift : 0, e ? e->size : 0});
        }
        if (mp4_)
            return;
        const int64_t audioEnd = cafAudioEnd();
        // An entry without a size reaches to the next one: places 4096 and 4396 give 300 bytes.
        // The last reaches to the end of the audio, and places out of order give 0 instead of a
        // negative size.
        for (size_t i = 0; i < table_.size(); ++i) {
            const int64_t next = i + 1 < table_.size() ? table_[i + 1].pos : audioEnd;
            if (table_[i].size <= 0)
                table_[i].size = std::max<int64_t>(0, next - table_[i].pos);
        }
    }

    // Where a CAF file's audio ends: its data chunk's size, or the end of the file when that
    // size is left open; the file's bytes are all here while the packet table is read.
    int64_t cafAudioEnd() const
    {
        constexpr int64_t kChunkHead = 16;  // "data", its 64-bit size, the edit count
        // An index into data_, not a stream position; it is checked against both ends of the
        // window before the chunk's head is read.
        const int64_t head = dataOffset_ - kChunkHead - base_;
        if (head >= 0 && head + kChunkHead <= data_.size() && std::memcmp(data_.constData() + head, "data", 4) == 0) {
            const char* p = data_.constData() + head + 4;
            const int64_t size = int64_t((uint64_t(readBE32(p)) << 32) | readBE32(p + 4));
            // The chunk's size includes the 4-byte edit count, which lies before dataOffset_.
            // Audio at 4096 with a size of 10004 ends at 14096. A size left open is -1 and fails
            // this test.
            if (size >= 4)
                return dataOffset_ + size - 4;
        }
        return ended_ ? base_ + data_.size() : dataOffset_;
    }

    // Runs after each change of input and goes as far as the bytes allow. Too few bytes is not an
    // error: it returns NoErr and the next call tries again.
    OSStatus pump()
    {
        if (!context_) {
            if (data_.size() > kMaxHeaderBytes) {
                Log::line(QStringLiteral("Audio stream: no playable header in the first %1 bytes").arg(kMaxHeaderBytes));
                failed_ = true;
                return AudioStatus::Invalid;
            }
            if (!worthOpening())
                return AudioStatus::NoErr;
            if (!openInput()) {
                // A failed opening is final just when the input has ended; until then the header
                // may simply be incomplete.
                if (ended_) {
                    failed_ = true;
                    return AudioStatus::Invalid;
                }
                return AudioStatus::NoErr;
            }
            // The header was read but holds nothing playable, and more bytes would not change
            // that, so there is no second try.
            if (!describe()) {
                failed_ = true;
                return AudioStatus::Unsupported;
            }
            // Comes before the first packet goes out, so the listener knows the format by then.
            announceFormat();
        }
        return indexed_ ? emitIndexed() : emitRead();
    }

    // Gathers each packet that lies wholly in the window into one block and hands it on in a
    // single callback. Bytes between packets, such as another stream's, are not copied.
    OSStatus emitIndexed()
    {
        const int64_t end = base_ + data_.size();
        QByteArray block;
        std::vector<PacketDescription> packets;
        while (nextSample_ < table_.size()) {
            const Span& e = table_[nextSample_];
            if (e.pos < base_ || e.size <= 0) {
                ++nextSample_;  // not among the bytes here: passed over
                continue;
            }
            // The packet's tail has not arrived; nextSample_ stays on it and the next call takes
            // it up again.
            if (e.pos + e.size > end)
                break;
            PacketDescription d;
            // Offsets are within the block, not the stream: packets of 300 and 280 bytes start at
            // 0 and 300.
            d.startOffset = block.size();
            d.dataByteSize = uint32_t(e.size);
            block.append(data_.constData() + (e.pos - base_), qsizetype(e.size));
            packets.push_back(d);
            ++nextSample_;
        }
        if (!packets.empty())
            deliver(block, packets, 0);
        // Bytes before the next sample are no longer needed.
        if (nextSample_ < table_.size()) {
            const int64_t next = table_[nextSample_].pos;
            // If the next packet starts beyond the window, nothing is dropped yet.
            if (next > base_ && next <= end)
                dropBefore(next);
        } else {
            dropBefore(end);
        }
        return AudioStatus::NoErr;
    }

    // Lets the demuxer cut the packets and gathers them into one block. An end or an error from it
    // stops the loop, and what was gathered before still goes out.
    OSStatus emitRead()
    {
        constexpr int64_t kMargin = 64 << 10;  // so that the demuxer never meets the end in mid-packet
        QByteArray block;
        std::vector<PacketDescription> packets;
        // FFmpeg keeps this mark once a read has met the end of the window, and would not ask for
        // the bytes that have arrived since.
        io_->eof_reached = 0;
        // Until the input ends, a read needs 64 KiB ahead of it: at position 100000 the window
        // must reach 165536.
        while (ended_ || base_ + data_.size() - readPos_ >= kMargin) {
            if (av_read_frame(context_, packet_) < 0)
                break;
            if (packet_->stream_index == streamIndex_ && packet_->size > 0) {
                PacketDescription d;
                d.startOffset = block.size();
                d.dataByteSize = uint32_t(packet_->size);
                block.append(reinterpret_cast<const char*>(packet_->data), packet_->size);
                packets.push_back(d);
            }
            av_packet_unref(packet_);
        }
        if (!packets.empty()) {
            if (format_.isLinearPCM()) {
                // Only whole frames go out: with 4-byte frames a block of 10 bytes is cut to 8 and
                // counts as 2 frames.
                const uint32_t frames = uint32_t(block.size() / qsizetype(format_.bytesPerFrame));
                block.truncate(qsizetype(frames * format_.bytesPerFrame));
                // No descriptions is how deliver() recognises PCM and takes the frame count.
                packets.clear();
                deliver(block, packets, frames);
            } else {
                deliver(block, packets, 0);
            }
        }
        // Keeps 64 KiB behind the read position, so that the demuxer can still step back a little.
        dropBefore(readPos_ - kMargin);
        return AudioStatus::NoErr;
    }

    // Shortens the window from the front. base_ must move by the same amount, or positions would
    // point at the wrong bytes: dropping up to 5000 from a base of 4000 removes 1000 bytes. It
    // never cuts more than the window holds, and a position at or before base_ does nothing.
    void dropBefore(int64_t position)
    {
        const int64_t n = std::min<int64_t>(position - base_, data_.size());
        if (n <= 0)
            return;
        data_.remove(0, qsizetype(n));
        base_ += n;
    }

    const AVInputFormat* const input_;
    const bool mp4_;
    QByteArray data_;
    int64_t base_ = 0;     // the stream position of data_'s first byte
    int64_t readPos_ = 0;  // the demuxer's read position
    // Bytes buffered at the last attempt to open; 0 until there has been one.
    int64_t lastAttempt_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;
    // Where each packet lies in the file, when the file has a table of them (MP4, CAF).
    struct Span {
        int64_t pos = 0;
        int64_t size = 0;
    };
    std::vector<Span> table_;
    bool indexed_ = false;
    // Index into table_ of the next packet to emit; equal to the table's size once all are done.
    size_t nextSample_ = 0;
    // Absolute position of the last seek, which becomes base_ at the discontinuity.
    int64_t seekTarget_ = 0;
    size_t seekPacket_ = 0;
    bool sought_ = false;
};

}  // namespace

// Reads nothing yet: the demuxer is opened from pump() once enough bytes have come in, so a bad
// file shows up as a status from parseBytes() or endOfInput(), not here.
std::unique_ptr<AudioFileStream> AudioFileStreamParts::openDemuxer(AudioFileStream::PropertyListener listener,
                                                                   AudioFileStream::PacketsProc packets, uint32_t hint,
                                                                   const AVInputFormat* input)
{
    return std::make_unique<DemuxStream>(std::move(listener), std::move(packets), hint, input);
}
