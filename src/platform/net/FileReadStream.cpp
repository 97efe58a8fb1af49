/*
 * Reads a local file through QFile; a stream that is not open or has been cancelled answers with
 * an error instead of data.
 */
#include "FileReadStream.h"

FileReadStream::FileReadStream(const QString& path) : file_(path) {}

bool FileReadStream::open() { return file_.open(QIODevice::ReadOnly); }

// An offset equal to the file size is accepted and puts the stream at its end.
bool FileReadStream::seek(int64_t offset) { return file_.isOpen() && offset >= 0 && offset <= file_.size() && file_.seek(offset); }

void FileReadStream::close()
{
    file_.close();
    setDone();
}

bool FileReadStream::hasBytesAvailable() { return file_.isOpen() && !cancelled_ && file_.pos() < file_.size(); }

int64_t FileReadStream::read(char* buffer, int64_t maxBytes)
{
    if (!file_.isOpen() || cancelled_)
        return -1;
    return file_.read(buffer, maxBytes);
}

ReadStream::Event FileReadStream::pendingEvent()
{
    if (!file_.isOpen() || cancelled_)
        return Event::ErrorOccurred;
    return file_.pos() < file_.size() ? Event::HasBytesAvailable : Event::EndEncountered;
}
