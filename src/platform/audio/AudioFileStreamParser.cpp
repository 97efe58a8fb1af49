// The stream parser for MP3 and ADTS: FFmpeg's codec parser over the bytes as they come.
#include "AudioFileStreamPrivate.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

using AudioFileStreamParts::compressed;

namespace {

// Either this bound or the next goes into packetSizeUpperBound_ by codec, and frame() drops any
// parsed frame that is larger.
constexpr uint32_t kMaxMP3Frame = 2881;   // MPEG-2.5 layer III at 160 kb/s and 8 kHz, padded
constexpr uint32_t kMaxADTSFrame = 8191;  // 13 bits of frame length
constexpr int64_t kMaxUnparsedBytes = 1 << 20;  // bytes without one frame: not this format

// Bytes go from parseBytes() through skipTag() to feed(), which has FFmpeg cut them into frames.
// frame() gathers those in batch_ and packets_, and finishBatch() delivers them together, so one
// call of parseBytes() makes at most one delivery however many frames it completes.
class CodecParserStream final : public AudioFileStream {
public:
    CodecParserStream(PropertyListener l, PacketsProc p, uint32_t hint, AVCodecID codec)
        : AudioFileStream(std::move(l), std::move(p), hint), codec_(codec)
    {
        packetSizeUpperBound_ = maximumPacketSize_ = codec == AV_CODEC_ID_MP3 ? kMaxMP3Frame : kMaxADTSFrame;
    }
    ~CodecParserStream() override { close(); }

    bool init()
    {
        // A repeated init() must first free the old pair, which also throws away a half-gathered
        // frame from the earlier position. If only one of the two is made here, it stays for
        // close() to free.
        close();
        parser_ = av_parser_init(codec_);
        context_ = avcodec_alloc_context3(nullptr);
        if (context_)
            context_->codec_id = codec_;
        return parser_ && context_;
    }

    OSStatus parseBytes(const char* data, uint32_t size, bool discontinuity) override
    {
        // Only bytes from a new read position (after a seek) start the parser afresh.
        if (discontinuity && sought_) {
            sought_ = false;
            if (!init())
                return AudioStatus::Invalid;
            // After a seek the bytes come from the middle of the stream, so they are not held back
            // to look for a tag.
            tagChecked_ = true;
        }
        if (!parser_)
            return AudioStatus::Invalid;
        if (!skipTag(data, size))
            return AudioStatus::NoErr;
        feed(reinterpret_cast<const uint8_t*>(data), int(size));
        return finishBatch();
    }

    OSStatus endOfInput() override
    {
        if (!parser_)
            return AudioStatus::Invalid;
        // An input shorter than ten bytes is still waiting in lead_ for the tag test. It goes to
        // the parser now as plain audio data.
        if (!lead_.isEmpty()) {
            const QByteArray rest = lead_;
            lead_.clear();
            tagChecked_ = true;
            feed(reinterpret_cast<const uint8_t*>(rest.constData()), int(rest.size()));
        }
        // The parser holds a frame back until it sees where the next begins. Empty input marks the
        // end and makes it give up the last one.
        feed(nullptr, 0);
        return finishBatch();
    }

    OSStatus seek(int64_t packet, int64_t* byteOffset, bool* estimated) override
    {
        if (packet < 0 || !byteOffset)
            return AudioStatus::Param;
        // With 100 packets of 41800 bytes in all seen so far, the average is 418, so packet 250 is
        // put at byte 104500. Before any packet was seen the answer is 0. dataOffset_ is not
        // added.
        const double average = packetsSeen_ > 0 ? double(packetBytesSeen_) / double(packetsSeen_) : 0;
        *byteOffset = int64_t(double(packet) * average);
        if (estimated)
            *estimated = true;
        // This only arms the restart: the parser is renewed when the next bytes arrive marked as a
        // discontinuity.
        sought_ = true;
        return AudioStatus::NoErr;
    }

private:
    void close()
    {
        if (parser_)
            av_parser_close(parser_);
        // Both pointers end up null, so a later close() finds nothing to free and parseBytes() can
        // tell that there is no parser.
        parser_ = nullptr;
        avcodec_free_context(&context_);
    }

    // An ID3v2 tag before the first frame is passed over. False: still too few bytes to tell.
    bool skipTag(const char*& data, uint32_t& size)
    {
        // The rest of a tag that was longer than the bytes at hand may span several calls. Each
        // takes its share off skip_, while position_ still counts the skipped bytes.
        if (skip_ > 0) {
            const uint32_t n = uint32_t(std::min<int64_t>(skip_, size));
            skip_ -= n;
            position_ += n;
            data += n;
            size -= n;
        }
        if (tagChecked_)
            return size > 0;
        // The tag header is ten bytes long, and the input may be cut anywhere inside it, so the
        // first bytes are gathered until it is complete.
        lead_.append(data, qsizetype(size));
        if (lead_.size() < 10)
            return false;
        tagChecked_ = true;
        int64_t tag = 0;
        // Each of the four size bytes carries seven bits. A set top bit means that this is no tag,
        // and tag stays 0.
        if (lead_.startsWith("ID3") && uint8_t(lead_[3]) != 0xFF && !((lead_[6] | lead_[7] | lead_[8] | lead_[9]) & 0x80)) {
            // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, and the ten header bytes make it 267.
            tag = 10 + ((int64_t(lead_[6]) << 21) | (int64_t(lead_[7]) << 14) | (int64_t(lead_[8]) << 7) | int64_t(lead_[9]));
            if (uint8_t(lead_[5]) & 0x10)
                tag += 10;  // a footer
        }
        // data will point into held_ after the return, so the bytes need a member to live in, not
        // a local.
        held_ = lead_;
        lead_.clear();
        const int64_t inLead = std::min<int64_t>(tag, held_.size());
        position_ += inLead;
        // With a tag of 267 bytes and 100 held, 100 are passed over here and 167 remain for later
        // calls. Nothing is left to parse this time.
        skip_ = tag - inLead;
        data = held_.constData() + inLead;
        size = uint32_t(held_.size() - inLead);
        return size > 0;
    }

    void feed(const uint8_t* input, int size)
    {
        const bool flushing = input == nullptr;
        // FFmpeg's parsers read a little past the bytes they are given: they get a padded copy.
        const uint8_t* data = nullptr;
        if (!flushing) {
            padded_.resize(qsizetype(size) + AV_INPUT_BUFFER_PADDING_SIZE);
            std::memcpy(padded_.data(), input, size_t(size));
            std::memset(padded_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            data = reinterpret_cast<const uint8_t*>(padded_.constData());
        }
        do {
            uint8_t* out = nullptr;
            int outSize = 0;
            // One call yields at most one frame and may consume just part of the input, hence the
            // loop. It may also consume everything and yield nothing, keeping the partial frame
            // for the next call.
            const int used = av_parser_parse2(parser_, context_, &out, &outSize, data, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                                              position_);
            if (used < 0)
                break;
            if (!flushing) {
                data += used;
                size -= used;
                position_ += used;
                unparsed_ += used;
            }
            if (outSize > 0)
                frame(out, outSize, parser_->pos);
            // A flush is a single call, as there is no input to advance through. A call that
            // neither consumes nor yields would repeat for ever, so it ends the loop too.
            if (flushing || (used == 0 && outSize == 0))
                break;
        } while (size > 0);
    }

    // The AAC parser leaves rate and channels to the decoder: the frame's own header tells them.
    static bool adtsHeader(const uint8_t* p, int size, int* rate, int* channels)
    {
        static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
        // The mask checks the sync bits and the two layer bits but ignores the MPEG version and
        // the checksum flag: 0xF1 and 0xF9 both pass.
        if (size < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
            return false;
        // Third byte 0x50 and fourth 0x80 give index 4, which is 44100 Hz, and 2 channels. The
        // channel number straddles the two bytes.
        const int index = (p[2] >> 2) & 0x0F;
        *channels = ((p[2] & 0x01) << 2) | (p[3] >> 6);
        if (index >= 13 || *channels == 0)
            return false;
        *rate = rates[index];
        return true;
    }

    void frame(const uint8_t* data, int size, int64_t at)
    {
        int rate = context_->sample_rate;
        int channels = context_->ch_layout.nb_channels;
        if (codec_ == AV_CODEC_ID_AAC && !adtsHeader(data, size, &rate, &channels))
            return;
        if (rate <= 0 || channels <= 0 || uint32_t(size) > packetSizeUpperBound_)
            return;
        // Only an accepted frame resets the count, so rejected ones still lead towards the limit
        // in finishBatch().
        unparsed_ = 0;
        if (!ready_) {
            const bool mp3 = codec_ == AV_CODEC_ID_MP3;
            const uint32_t frames = context_->frame_size > 0 ? uint32_t(context_->frame_size) : (mp3 ? 1152 : 1024);
            format_ = compressed(mp3 ? AudioFormat::MPEGLayer3 : AudioFormat::MPEG4AAC, rate, channels, frames);
            // position_ has counted the tag bytes as well, so this offset is measured from the
            // start of the input.
            dataOffset_ = std::max<int64_t>(0, at);
            announceFormat();
        }
        PacketDescription d;
        // The offset is taken before the append, so it names where this frame begins within the
        // batch.
        d.startOffset = batch_.size();
        d.dataByteSize = uint32_t(size);
        batch_.append(reinterpret_cast<const char*>(data), size);
        packets_.push_back(d);
        ++packetsSeen_;
        packetBytesSeen_ += size;
    }

    OSStatus finishBatch()
    {
        if (!packets_.empty()) {
            deliver(batch_, packets_, 0);
            batch_.clear();
            packets_.clear();
        }
        // So much without a single frame: these bytes are no stream of this kind.
        return unparsed_ > kMaxUnparsedBytes ? AudioStatus::Invalid : AudioStatus::NoErr;
    }

    const AVCodecID codec_;
    bool sought_ = false;
    AVCodecParserContext* parser_ = nullptr;
    AVCodecContext* context_ = nullptr;
    int64_t position_ = 0;
    int64_t skip_ = 0;
    int64_t unparsed_ = 0;
    bool tagChecked_ = false;
    QByteArray lead_;
    QByteArray held_;
    QByteArray padded_;
    QByteArray batch_;
    std::vector<PacketDescription> packets_;
    int64_t packetsSeen_ = 0;
    int64_t packetBytesSeen_ = 0;
};

}  // namespace

std::unique_ptr<AudioFileStream> AudioFileStreamParts::openCodecParser(AudioFileStream::PropertyListener listener,
                                                                       AudioFileStream::PacketsProc packets, uint32_t hint)
{
    // Any hint other than MP3 gets the AAC parser, so the caller must have sorted out the other
    // types before.
    auto stream = std::make_unique<CodecParserStream>(std::move(listener), std::move(packets), hint,
                                                      hint == AudioFileType::MP3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
    if (!stream->init())
        return nullptr;
    return stream;
}
