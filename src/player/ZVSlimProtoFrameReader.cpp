/*
 * Rebuilds length-prefixed frames from a stream that may pause at any byte; the unfinished length
 * or body stays in the members until the next read resumes it.
 */
#include "ZVSlimProtoFrameReader.h"

#include <algorithm>

void ZVSlimProtoFrameReader::read(const ReadSome& readSome, const FrameDone& frameDone)
{
    for (;;) {
        if (!haveLength_) {
            const QByteArray b = readSome(2 - lengthBytes_.size());
            if (b.isEmpty())
                return;
            lengthBytes_ += b;
            if (lengthBytes_.size() < 2)
                continue;
            packetSize_ = quint32(quint8(lengthBytes_[0])) << 8 | quint8(lengthBytes_[1]);
            lengthBytes_.clear();
            haveLength_ = true;
        }
        // A length of 0 skips this read, and an empty frame is handed on at once.
        if (quint32(data_.size()) < packetSize_) {
            const QByteArray b = readSome(std::min<qint64>(qint64(packetSize_) - data_.size(), kPiece));
            if (b.isEmpty())
                return;
            data_ += b;
        }
        if (quint32(data_.size()) == packetSize_) {
            const QByteArray frame = data_;
            // Reset before the callback, so that stopping there leaves the reader at a frame
            // boundary.
            clear();
            if (!frameDone(frame))
                return;
        }
    }
}

void ZVSlimProtoFrameReader::clear()
{
    lengthBytes_.clear();
    haveLength_ = false;
    packetSize_ = 0;
    data_.clear();
}
