// ZVSlimProtoFrameReader: cuts the server's SlimProto byte stream into
// frames (a 2-byte big-endian length, then that many bytes: the opcode and
// the body). The length bytes may arrive one at a time; a body is read in
// pieces of at most 1024 bytes and never into the next frame.
#pragma once

#include <QByteArray>

#include <functional>

class ZVSlimProtoFrameReader {
public:
    static constexpr qint64 kPiece = 1024;
    // Up to maxBytes of what has arrived; empty when nothing has.
    using ReadSome = std::function<QByteArray(qint64 maxBytes)>;
    // A whole frame; answers whether to go on reading.
    using FrameDone = std::function<bool(const QByteArray& frame)>;

    // Reads until nothing more has arrived, handing on each frame as it completes.
    void read(const ReadSome& readSome, const FrameDone& frameDone);
    void clear();
    // Bytes of an unfinished frame (its length bytes included).
    bool hasPartialFrame() const { return !lengthBytes_.isEmpty() || haveLength_; }
    quint32 packetSize() const { return haveLength_ ? packetSize_ : 0; }
    qsizetype buffered() const { return data_.size(); }

private:
    QByteArray lengthBytes_;
    bool haveLength_ = false;
    quint32 packetSize_ = 0;
    QByteArray data_;
};
