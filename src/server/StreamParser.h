// StreamParser: frames the bytes of a Cometd stream connection (reply
// headers, plain bodies by their Content-Length, chunked bodies by their
// chunk sizes) and hands on every JSON message they carry.
#pragma once

#include "HttpMessage.h"
#include "Value.h"

#include <QByteArray>

class StreamParser {
public:
    // Fewer bytes than this wait for the next read (a message is never shorter).
    static constexpr qsizetype kMinimumBytes = 12;
    // Larger bodies and chunks are taken for garbage.
    static constexpr qint64 kMaxBodyBytes = 8 << 20;
    // A body framed only by the end of the connection is kept to this.
    static constexpr qint64 kMaxUnframedBytes = 1 << 20;

    enum class Verdict { Continue, Stop };

    class Sink {
    public:
        virtual ~Sink() = default;
        // A complete reply header. Stop drops the buffer and ends parsing.
        virtual Verdict replyHeader(const HttpResponseHeader& header) = 0;
        // Every JSON object of a body, in order (an array element by element).
        virtual void message(const Dict& message) = 0;
        // A plain (not chunked) body has been handed on.
        virtual void replyFinished() {}
    };

    void append(const char* data, qsizetype size) { buffer_.append(data, size); }
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    // Parses everything that is complete; the rest waits for more bytes. The
    // sink may call clear() from inside; parsing then stops.
    void process(Sink& sink);
    // The connection ended: a body framed by the end is complete now, anything
    // cut short is dropped with a logged line.
    void finish(Sink& sink);
    void clear();

    bool isChunked() const { return mode_ == Mode::Chunked; }
    qsizetype bufferedBytes() const { return buffer_.size() - pos_; }

private:
    enum class Mode { Idle, PlainBody, UntilClose, Chunked };

    bool nextChunk(Sink& sink);
    void handleBody(Sink& sink, const char* data, qsizetype size);
    void compact();

    QByteArray buffer_;
    qsizetype pos_ = 0;
    Mode mode_ = Mode::Idle;
    qint64 remaining_ = 0;
    quint64 generation_ = 0;
    qsizetype headerScanned_ = 0;  // bytes after pos_ known to hold no end of a header block
};
