/*
 * Passes arrived bytes on to the streamer unchanged, and turns a seek time into a byte offset by
 * opening the file separately.
 */
#include "DefaultReader.h"

#include "AudioFile.h"
#include "AudioFileUtils.h"
#include "AudioStreamer.h"
#include "ReadStream.h"

#include <QFileInfo>


void DefaultReader::readFromStream(ReadStream& stream, long, StreamerFeed& streamer)
{
    const int64_t n = readArrived(stream, streamer, buffer_, sizeof buffer_);
    if (n > 0)
        streamer.writeToAudioFileStream(buffer_, uint32_t(n));
}

void DefaultReader::endOfStream(ReadStream&, StreamerFeed& streamer) { streamer.endAudioFileStream(); }

int DefaultReader::getSeekOffset(const QString& path, int seconds)
{
    const auto file = AudioFile::open(path, AudioFileUtils::hintForFileExtension(QFileInfo(path).suffix()));
    if (!file)
        return 0;
    // Seconds become a frame, then its packet: 10 s at 44100 Hz is frame 441000. A negative packet
    // gives offset 0.
    const int64_t packet = file->packetForFrame(int64_t(file->dataFormat().sampleRate * seconds));
    return packet < 0 ? 0 : int(uint32_t(file->byteOffsetForPacket(packet)));
}
