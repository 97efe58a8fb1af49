/*
 * Describes raw PCM from the configured settings and passes the bytes on undecoded, announcing the
 * format once before the first of them.
 */
#include "PCMReader.h"

#include "AudioStreamer.h"
#include "AudioTypes.h"
#include "Log.h"
#include "ReadStream.h"


// Sample size must be at least 8 and channels at least 1, since readFromStream divides by
// bytesPerFrame. 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
StreamDescription PCMReader::description() const
{
    StreamDescription d;
    d.sampleRate = settings_.sampleRate;
    d.formatID = AudioFormat::LinearPCM;
    d.formatFlags = AudioFormat::FlagIsSignedInteger | AudioFormat::FlagIsPacked |
                    (settings_.bigEndian ? AudioFormat::FlagIsBigEndian : 0);
    d.bytesPerPacket = uint32_t(settings_.channels * (settings_.sampleSize / 8));
    d.framesPerPacket = 1;
    d.bytesPerFrame = d.bytesPerPacket;
    d.channelsPerFrame = uint32_t(settings_.channels);
    d.bitsPerChannel = uint32_t(settings_.sampleSize);
    return d;
}

void PCMReader::readFromStream(ReadStream& stream, long, StreamerFeed& streamer)
{
    const StreamDescription d = description();
    const int64_t n = readArrived(stream, streamer, buffer_, sizeof buffer_, [&] {
        // started_ is not cleared by resetStream, so the format is not announced again after one.
        if (!started_) {
            streamer.setAudioDescription(d);
            started_ = true;
        }
    });
    if (n > 0)
        streamer.handleAudioPackets(buffer_, uint32_t(n), uint32_t(n) / d.bytesPerFrame, nullptr);
}

// Answers 0, the start, for whatever second is asked.
int PCMReader::getSeekOffset(const QString&, int)
{
    Log::line(QStringLiteral("Seeking not implemented for PCM"));
    return 0;
}
