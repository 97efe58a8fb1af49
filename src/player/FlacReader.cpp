#include "FlacReader.h"

#include "AudioStreamer.h"
#include "AudioTypes.h"
#include "FlacInterleave.h"
#include "LocalFiles.h"
#include "Log.h"
#include "ReadStream.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

FLAC__StreamDecoderReadStatus read_cb(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    return static_cast<FlacReader*>(client)->readFromCFStream(buffer, bytes);
}

FLAC__StreamDecoderWriteStatus interleave_write_cb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const buffer[], void* client)
{
    return static_cast<FlacReader*>(client)->write(frame, buffer);
}

void error_cb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    static_cast<FlacReader*>(client)->error(status);
}

// The decoder stopped in a state it cannot get out of by itself.
bool stuck(FLAC__StreamDecoderState s)
{
    return s == FLAC__STREAM_DECODER_OGG_ERROR || s == FLAC__STREAM_DECODER_SEEK_ERROR || s == FLAC__STREAM_DECODER_ABORTED ||
           s == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR || s == FLAC__STREAM_DECODER_UNINITIALIZED;
}

// A pass ends once it has decoded about this much, several of the streamer's buffers, so that
// the receiving thread looks at its other work between passes.
constexpr size_t kPassBytes = 256 << 10;

}  // namespace

FlacReader::FlacReader() : flac_(FLAC__stream_decoder_new())
{
    if (!flac_ || FLAC__stream_decoder_init_stream(flac_, read_cb, nullptr, nullptr, nullptr, nullptr, interleave_write_cb,
                                                   nullptr, error_cb, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        Log::line(QStringLiteral("Couldn't start flac stream"));
}

FlacReader::~FlacReader()
{
    finishDecoder();
    st_ = nullptr;
}

void FlacReader::finishDecoder()
{
    if (!flac_)
        return;
    FLAC__stream_decoder_finish(flac_);
    FLAC__stream_decoder_delete(flac_);
    flac_ = nullptr;
}

void FlacReader::readFromStream(ReadStream& stream, long, StreamerFeed& streamer)
{
    readStream_ = &stream;
    st_ = &streamer;
    {
        std::lock_guard l(streamer.lock());
        if (streamer.isFinishing() || !stream.hasBytesAvailable())
            return;
    }
    decode(false);
    room_.handOver(st_);
}

void FlacReader::endOfStream(ReadStream& stream, StreamerFeed& streamer)
{
    readStream_ = &stream;
    st_ = &streamer;
    // The frames still held in the decoder's buffer come out; its reads now meet the end.
    draining_ = true;
    decode(true);
    room_.handOver(st_);
}

void FlacReader::decode(bool drain)
{
    passEnds_ = false;
    passBytes_ = 0;
    while (flac_ && !ended_ && (drain || !passEnds_) && !st_->passMustEnd()) {
        const FLAC__bool ok = FLAC__stream_decoder_process_single(flac_);
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(flac_);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM) {
            // Kept, so that a seek back into the stream (resetStream) decodes again.
            ended_ = true;
            break;
        }
        if (!ok || stuck(state)) {
            // No progress can come of another pass: end this one, and the stream with it.
            if (!draining_ && !st_->isFinishing() && !(readStream_ && readStream_->isCancelled())) {
                Log::line(QStringLiteral("FLAC decoder stopped: %1").arg(QString::fromLatin1(FLAC__StreamDecoderStateString[state])));
                st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
            }
            finishDecoder();
            break;
        }
    }
    if (!drain && readStream_ && (!flac_ || ended_)) {
        // Nothing decodes these bytes: they are passed over, so that the stream moves on.
        char discard[2048];
        std::lock_guard l(st_->lock());
        if (readStream_->hasBytesAvailable())
            readStream_->read(discard, sizeof discard);
    }
}

FLAC__StreamDecoderReadStatus FlacReader::readFromCFStream(FLAC__byte buffer[], size_t* bytes)
{
    if (*bytes == 0 || !readStream_)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const int64_t n = readStream_->read(reinterpret_cast<char*>(buffer), int64_t(*bytes));
    if (n < 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    // A read that found less than asked has taken all there was: the pass ends after this frame.
    if (size_t(n) < *bytes)
        passEnds_ = true;
    *bytes = size_t(n);
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacReader::write(const FLAC__Frame* frame, const FLAC__int32* const buffer[])
{
    if (!st_)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned blocksize = frame->header.blocksize;
    const unsigned channels = frame->header.channels;
    const unsigned bits = frame->header.bits_per_sample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        // Nothing is handed on in a size the description cannot say.
        Log::line(QStringLiteral("FLAC stream of %1-bit samples: not played").arg(bits));
        st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const unsigned bytesPerSample = bits / 8;
    // A frame in another format than the last is described first, so no byte is misread.
    if (started_ && (frame->header.sample_rate != sent_.sampleRate || channels != sent_.channels || bits != sent_.bits)) {
        Log::line(QStringLiteral("FLAC stream changed its format to %1 Hz, %2 channels, %3 bits")
                      .arg(frame->header.sample_rate)
                      .arg(channels)
                      .arg(bits));
        room_.handOver(st_);
        started_ = false;
    }
    if (!started_) {
        StreamDescription d;
        d.sampleRate = frame->header.sample_rate;
        d.formatID = AudioFormat::LinearPCM;
        d.formatFlags = AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsPacked;
        d.bytesPerPacket = channels * bytesPerSample;
        d.framesPerPacket = 1;
        d.bytesPerFrame = d.bytesPerPacket;
        d.channelsPerFrame = channels;
        d.bitsPerChannel = bits;
        st_->setAudioDescription(d);
        started_ = true;
        sent_ = {frame->header.sample_rate, channels, bits};
    }
    // Straight into the streamer's buffers, as many frames as the one being filled takes at a
    // time; a full one goes on before the rest of the block.
    const uint32_t frameBytes = channels * bytesPerSample;
    for (unsigned done = 0; done < blocksize;) {
        if (!room_.makeRoom(*st_, blocksize, frameBytes)) {
            // Nowhere to go (the stream stops or seeks): the rest of the block is dropped.
            passEnds_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        const unsigned n = std::min(blocksize - done, room_.freeFrames(frameBytes));
        interleaveFlac(buffer, channels, bytesPerSample, done, n, room_.end());
        room_.wrote(n, frameBytes);
        done += n;
    }
    passBytes_ += size_t(blocksize) * frameBytes;
    if (passBytes_ >= kPassBytes)
        passEnds_ = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacReader::error(FLAC__StreamDecoderErrorStatus status)
{
    const QString text = QString::fromLatin1(FLAC__StreamDecoderErrorStatusString[status]);
    if (draining_ || !st_) {
        // What follows the last frame (a tag, a cut) ends nothing that already played.
        Log::line(QStringLiteral("FLAC at the end of the stream: %1").arg(text));
        return;
    }
    Log::line(QStringLiteral("FLAC decoding error: %1").arg(text));
    st_->failWithErrorCode(AudioStreamer::AudioDataNotFound);
}

void FlacReader::resetStream()
{
    if (!flac_)
        return;
    FLAC__stream_decoder_flush(flac_);
    ended_ = false;
    draining_ = false;
    room_.forget();  // frames of the old position
}

int FlacReader::getSeekOffset(const QString& path, int seconds)
{
    FlacFile file(path, QStringLiteral("Something gone wrong finding flac offset"));
    if (!file.isOpen())
        return 0;
    const FLAC__uint64 sample = FLAC__uint64(uint32_t(uint32_t(seconds) * file.info().sample_rate));
    // At or past the last sample there is nothing left to play: reading restarts at the file's end.
    if (file.info().total_samples > 0 && sample >= file.info().total_samples)
        return int(uint32_t(QFileInfo(path).size()));
    FLAC__stream_decoder_seek_absolute(file.decoder(), sample);
    FLAC__uint64 position = 0;
    if (!FLAC__stream_decoder_get_decode_position(file.decoder(), &position))
        position = 0;
    return int(uint32_t(position));
}
