#include "FileAudioStreamer.h"

#include "AudioFileStream.h"
#include "FileReadStream.h"
#include "NotificationCenter.h"
#include "ReaderChoice.h"
#include "StreamReader.h"

#include <QFileInfo>

#include <cmath>
#include <mutex>

FileAudioStreamer::FileAudioStreamer(const QUrl& url, QObject* parent) : AudioStreamer(parent), fileURL_(url)
{
    NotificationCenter::defaultCenter().addObserver(this, BufferedNotification, nullptr, [this](const Notification& n) {
        if (n.object == this)
            playBufferWithTime(0);
    });
}

FileAudioStreamer::~FileAudioStreamer()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    stop();
}

uint32_t FileAudioStreamer::hintForFileExtension(const QString& extension)
{
    ReaderChoice choice = ReaderChoice::forFileExtension(extension);
    {
        std::lock_guard l(lock());
        setReaderUnchecked(std::move(choice.reader));
    }
    if (choice.fileTypeHint)
        setFileTypeHint(choice.fileTypeHint);
    return fileTypeHint();
}

bool FileAudioStreamer::openReadStream()
{
    std::lock_guard l(lock());
    // A reopening after a seek keeps the reader and starts at the offset. The first opening
    // chooses the reader and reads from the start, whose headers every format needs; a seek
    // asked meanwhile waits for the stream's first audio (checkSeek).
    const bool reopening = audioQueue() != nullptr;
    if (reopening) {
        if (reader())
            reader()->resetStream();
    } else {
        hintForFileExtension(QFileInfo(fileURL_.toLocalFile()).suffix());
    }
    auto stream = std::make_unique<FileReadStream>(fileURL_.toLocalFile());
    if (!stream->open())
        return false;
    setFileLength(stream->length());
    if (reopening && stream->length() > 0 && seekByteOffset_ > 0 && !stream->seek(seekByteOffset_))
        return false;
    setState(WaitingForData);
    setHeadersParsed(true);  // a file has no reply header
    installStream(std::move(stream));
    return true;
}

void FileAudioStreamer::seekToTime(int seconds)
{
    // The offset query runs without the lock, on a reader this call holds a share of: the
    // receiving thread may replace or release the stream's own meanwhile. Before the first
    // opening there is none yet: the reader the file's extension gives answers.
    std::shared_ptr<StreamReader> r = readerShare();
    if (!r)
        r = ReaderChoice::forFileExtension(QFileInfo(fileURL_.toLocalFile()).suffix()).reader;
    const int offset = r ? r->getSeekOffset(fileURL_.toLocalFile(), seconds) : 0;
    {
        std::lock_guard l(lock());
        seekByteOffset_ = offset;
        seekWasRequested_ = true;
        requestedSeekTime_ = seconds;
    }
    interruptPass();
}

void FileAudioStreamer::checkSeek()
{
    std::lock_guard l(lock());
    // Once the first audio has come the reader and the parser know the file.
    if (!seekWasRequested_ || !audioQueue())
        return;
    internalSeekToTime(int(std::lround(requestedSeekTime_)));
    seekWasRequested_ = false;
}

void FileAudioStreamer::internalSeekToTime(int seconds)
{
    setSeekTime(seconds);
    if (reader() && reader()->needsFileReader() && audioFileStream() && packetDuration() > 0) {
        int64_t byteOffset = 0;
        bool estimated = true;
        if (audioFileStream()->seek(int64_t(std::floor(seconds / packetDuration())), &byteOffset, &estimated) == 0 && !estimated)
            seekByteOffset_ = int(byteOffset + dataOffset());
    }
    closeStream();
    setStopReason(StoppingTemporarily);
    setState(Stopping);
    if (!stopQueueForSeek()) {
        failWithErrorCode(AudioQueueStopFailed);
        return;
    }
    if (!openReadStream()) {
        // Nothing to play from there (past the end, or the file is gone): the stream ends.
        setStopReason(StoppingEOF);
        setState(Stopped);
    }
}
