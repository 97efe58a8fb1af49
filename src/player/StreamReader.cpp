#include "StreamReader.h"

#include "AudioStreamer.h"
#include "ReadStream.h"

#include <mutex>

int64_t readArrived(ReadStream& stream, StreamerFeed& feed, char* buffer, int64_t size, const std::function<void()>& beforeRead)
{
    std::lock_guard l(feed.lock());
    if (feed.isFinishing() || !stream.hasBytesAvailable())
        return 0;
    if (beforeRead)
        beforeRead();
    const int64_t n = stream.read(buffer, size);
    if (n < 0)
        feed.failWithErrorCode(AudioStreamer::AudioDataNotFound);
    return n;
}
