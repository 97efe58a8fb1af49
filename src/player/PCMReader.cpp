#include "PCMReader.h"

#include "AudioStreamer.h"
#include "AudioTypes.h"
#include "Log.h"
#include "ReadStream.h"

#include <mutex>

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
    int64_t n;
    uint32_t frameBytes;
    {
        std::lock_guard l(streamer.lock());
        if (streamer.isFinishing() || !stream.hasBytesAvailable())
            return;
        const StreamDescription d = description();
        if (!started_) {
            streamer.setAudioDescription(d);
            started_ = true;
        }
        frameBytes = d.bytesPerFrame;
        n = stream.read(buffer_, sizeof buffer_);
        if (n == 0)
            return;
        if (n < 0) {
            streamer.failWithErrorCode(AudioStreamer::AudioDataNotFound);
            return;
        }
    }
    streamer.handleAudioPackets(buffer_, uint32_t(n), uint32_t(n) / frameBytes, nullptr);
}

int PCMReader::getSeekOffset(const QString&, int)
{
    Log::line(QStringLiteral("Seeking not implemented for PCM"));
    return 0;
}
