// StreamReader: a format reader of the streaming engine. On every arrival
// of data it reads from the stream itself and feeds the streamer: undecoded
// bytes for the stream parser, or linear PCM with its description.
#pragma once

#include <QString>

class AudioStreamer;
class ReadStream;

class StreamReader {
public:
    virtual ~StreamReader() = default;

    // One pass over what the stream has now; the size is the most to read at once.
    virtual void readFromStream(ReadStream& stream, long bufSize, AudioStreamer& streamer) = 0;
    // Whether the streamer must open its stream parser before the first pass.
    virtual bool needsFileReader() const = 0;
    // Where in that file reading must restart to play from the time.
    virtual int getSeekOffset(const QString& path, int seconds) = 0;
    // Forgets decoder state of the old read position (a file reopened after a seek).
    virtual void resetStream() = 0;
    // The stream has ended: what the reader still holds goes out.
    virtual void endOfStream(ReadStream& stream, AudioStreamer& streamer) = 0;
};
