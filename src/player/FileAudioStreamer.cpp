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
    if (seekWasRequested_) {
        if (reader())
            reader()->resetStream();
    } else {
        hintForFileExtension(QFileInfo(fileURL_.toLocalFile()).suffix());
    }
    auto stream = std::make_unique<FileReadStream>(fileURL_.toLocalFile());
    if (!stream->open())
        return false;
    setFileLength(stream->length());
    if (stream->length() > 0 && seekByteOffset_ > 0 && !stream->seek(seekByteOffset_))
        return false;
    setState(WaitingForData);
    setHeadersParsed(true);  // a file has no reply header
    installStream(std::move(stream));
    return true;
}

void FileAudioStreamer::seekToTime(int seconds)
{
    int offset = 0;
    if (StreamReader* r = reader())
        offset = r->getSeekOffset(fileURL_.toLocalFile(), seconds);
    std::lock_guard l(lock());
    seekByteOffset_ = offset;
    seekWasRequested_ = true;
    requestedSeekTime_ = seconds;
}

void FileAudioStreamer::checkSeek()
{
    std::lock_guard l(lock());
    if (!seekWasRequested_)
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
    setState(Stopping);
    setStopReason(StoppingTemporarily);
    if (!stopQueueForSeek()) {
        failWithErrorCode(AudioQueueStopFailed);
        return;
    }
    openReadStream();
}
