/*
 * Turns an incoming byte stream into JSON messages for a Sink. Bytes are appended to buffer_ and
 * process loops over them from pos_: a reply header chooses the mode, the mode decides how the
 * body is cut out, and handleBody parses each piece and passes on its objects. Incomplete input
 * stays buffered, so process can be called after every read, and finish settles what is left at
 * the end of the connection. Since a sink may call clear() from a callback, process and handleBody
 * compare generation_ before they go on.
 */
#include "StreamParser.h"

#include "Digits.h"
#include "Json.h"
#include "Log.h"

#include <cstring>

namespace {
constexpr qsizetype kMaxSizeLine = 256;

// A chunk-size line: optional blanks, hex digits, then blanks or an extension.
qint64 chunkSize(const char* line, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    qint64 size = 0;
    qsizetype digits = 0;
    // The limit is tested after each digit, so size stays small enough that the next
    // multiplication cannot overflow. The line "20;x" gives 2 * 16 + 0 = 32.
    for (; i < n && hexDigitValue(line[i]) >= 0; ++i, ++digits) {
        size = size * 16 + hexDigitValue(line[i]);
        if (size > StreamParser::kMaxBodyBytes)
            return -1;
    }
    if (digits == 0)
        return -1;
    for (; i < n; ++i) {
        if (line[i] == ';')
            break;
        if (line[i] != ' ' && line[i] != '\t')
            return -1;
    }
    return size;
}

qsizetype findCrlf(const char* p, qsizetype n, qsizetype from = 0)
{
    for (qsizetype i = from; i + 1 < n; ++i) {
        if (p[i] == '\r' && p[i + 1] == '\n')
            return i;
    }
    return -1;
}
}

void StreamParser::clear()
{
    buffer_.clear();
    pos_ = 0;
    headerScanned_ = 0;
    mode_ = Mode::Idle;
    remaining_ = 0;
    // Tells a process or handleBody call further up the stack that its buffer is gone; both stop
    // when the number has changed.
    ++generation_;
}

void StreamParser::compact()
{
    if (pos_ >= buffer_.size()) {
        buffer_.clear();
    } else if (pos_ > 0) {
        buffer_.remove(0, pos_);
    }
    // headerScanned_ counts from pos_, not from the buffer's start, so it stays right when the
    // bytes move.
    pos_ = 0;
}

void StreamParser::process(Sink& sink)
{
    const quint64 generation = generation_;
    for (;;) {
        if (generation != generation_)
            return;
        const qsizetype avail = buffer_.size() - pos_;
        if (avail <= 0) {
            compact();
            return;
        }
        const char* p = buffer_.constData() + pos_;

        // Plain and unframed bodies are dealt with before the minimum-size test below, so a body
        // as short as {} is not held back.
        if (mode_ == Mode::PlainBody) {
            if (avail < remaining_) {
                compact();
                return;
            }
            const qsizetype n = qsizetype(remaining_);
            // pos_ and mode_ move on before the sink runs: if it calls clear(), nothing is written
            // over the fresh state afterwards.
            pos_ += n;
            mode_ = Mode::Idle;
            handleBody(sink, p, n);
            if (generation == generation_)
                sink.replyFinished();
            continue;
        }
        if (mode_ == Mode::UntilClose) {
            // Framed only by the end of the connection: taken as soon as it reads as JSON.
            if (avail > kMaxUnframedBytes) {
                Log::line(QStringLiteral("no JSON value!"));
                clear();
                return;
            }
            qsizetype last = avail - 1;
            while (last > 0 && (p[last] == ' ' || p[last] == '\r' || p[last] == '\n' || p[last] == '\t'))
                --last;
            // A cheap look at the last non-blank byte saves a full parse at each read while the
            // text is still open.
            const bool mayBeWhole = p[last] == '}' || p[last] == ']';
            if (!mayBeWhole || !Json::parse(p, avail).ok) {
                compact();
                return;
            }
            pos_ = buffer_.size();
            mode_ = Mode::Idle;
            handleBody(sink, p, avail);
            if (generation == generation_)
                sink.replyFinished();
            continue;
        }
        if (avail < kMinimumBytes) {
            Log::line(QStringLiteral("too little data: %1").arg(avail));
            compact();
            return;
        }
        // Tested ahead of the chunked branch, so a new status line is taken as a header even in
        // chunked mode. No valid size line starts with H.
        if (std::memcmp(p, "HTTP/1.1", 8) == 0) {
            // Scan only what is new for the end of the header block.
            const qsizetype from = std::max<qsizetype>(0, headerScanned_ - 3);
            // Up to 3 bytes of the end mark may have arrived last time: after 100 scanned bytes
            // the search resumes at 97.
            const qsizetype end = buffer_.indexOf("\r\n\r\n", pos_ + from);
            if (end < 0) {
                headerScanned_ = avail;
                if (avail >= HttpResponseHeader::kMaxHeaderBytes) {
                    Log::line(QStringLiteral("unreadable reply header, dropped"));
                    clear();
                    return;
                }
                compact();
                return;
            }
            headerScanned_ = 0;
            HttpResponseHeader header;
            const auto result = header.parse(p, avail);
            if (result == HttpResponseHeader::Result::Incomplete) {
                compact();
                return;
            }
            if (result == HttpResponseHeader::Result::Invalid) {
                Log::line(QStringLiteral("unreadable reply header, dropped"));
                clear();
                return;
            }
            pos_ += header.headerLength();
            mode_ = Mode::Idle;
            if (sink.replyHeader(header) == Verdict::Stop) {
                if (generation == generation_)
                    clear();
                return;
            }
            if (generation != generation_)
                return;
            if (header.isChunked()) {
                mode_ = Mode::Chunked;
                continue;
            }
            const auto length = header.contentLength();
            if (!length) {
                mode_ = Mode::UntilClose;
                continue;
            }
            if (*length > kMaxBodyBytes) {
                Log::line(QStringLiteral("reply body of %1 bytes, dropped").arg(*length));
                clear();
                return;
            }
            mode_ = Mode::PlainBody;
            remaining_ = *length;
            continue;
        }
        if (mode_ == Mode::Chunked) {
            if (!nextChunk(sink)) {
                if (generation == generation_)
                    compact();
                return;
            }
            continue;
        }
        // Neither a header nor a chunked body: the whole buffer is one text.
        pos_ = buffer_.size();
        handleBody(sink, p, avail);
        if (generation == generation_)
            sink.replyFinished();
    }
}

// Handles one chunk at pos_. False means that more bytes are needed and nothing was consumed; true
// means that pos_ moved on, past a chunk or past skipped garbage, and the caller loops again.
bool StreamParser::nextChunk(Sink& sink)
{
    const char* p = buffer_.constData() + pos_;
    const qsizetype avail = buffer_.size() - pos_;
    const qsizetype eol = findCrlf(p, std::min(avail, kMaxSizeLine));
    if (eol < 0) {
        if (avail < kMaxSizeLine)
            return false;
        Log::line(QStringLiteral("chunk size line too long, dropped"));
        pos_ += kMaxSizeLine;
        return true;
    }
    const qint64 size = chunkSize(p, eol);
    if (size < 0) {
        // Resynchronise on the next line.
        Log::line(QStringLiteral("unreadable chunk size line, skipped"));
        pos_ += eol + 2;
        return true;
    }
    const qsizetype dataStart = eol + 2;
    if (size == 0) {
        // The last chunk, then optional trailer fields and an empty line.
        if (avail < dataStart + 2)
            return false;
        // For "0\r\n\r\n" eol is 1, dataStart 3 and end 5. Otherwise the search looks for the
        // empty line that closes the trailer fields.
        qsizetype end = -1;
        if (p[dataStart] == '\r' && p[dataStart + 1] == '\n') {
            end = dataStart + 2;
        } else {
            for (qsizetype i = eol; i + 3 < avail; ++i) {
                if (std::memcmp(p + i, "\r\n\r\n", 4) == 0) {
                    end = i + 4;
                    break;
                }
            }
            if (end < 0)
                return false;
        }
        pos_ += end;
        mode_ = Mode::Idle;
        return true;
    }
    // The chunk "5\r\nhello\r\n" has eol 1, dataStart 3 and need 3 + 5 + 2 = 10. It must be in the
    // buffer as a whole, since it is parsed as one JSON text.
    const qsizetype need = dataStart + qsizetype(size) + 2;
    if (avail < need)
        return false;
    if (p[dataStart + size] != '\r' || p[dataStart + size + 1] != '\n') {
        Log::line(QStringLiteral("chunk of %1 bytes not followed by CRLF, skipped").arg(size));
        // Only the size line is skipped, as its number cannot be relied on; the hunt for the next
        // readable size line goes on inside the data.
        pos_ += dataStart;
        return true;
    }
    pos_ += need;
    handleBody(sink, p + dataStart, qsizetype(size));
    return true;
}

// The bytes stay valid while they are parsed; the sink is called only after.
void StreamParser::handleBody(Sink& sink, const char* data, qsizetype size)
{
    const Json::ParseResult r = Json::parse(data, size);
    if (!r.ok) {
        Log::line(QStringLiteral("no JSON value!"));
        return;
    }
    if (r.value.isDict()) {
        sink.message(r.value.toDict());
        return;
    }
    if (!r.value.isList()) {
        Log::line(QStringLiteral("no JSON value!"));
        return;
    }
    // The elements come from list, not from the buffer, so a clear() by the sink does not
    // invalidate them; it only stops the remaining ones.
    const quint64 generation = generation_;
    const List list = r.value.toList();
    for (const Value& element : list) {
        if (generation != generation_)
            return;
        if (element.isDict())
            sink.message(element.toDict());
    }
}

void StreamParser::finish(Sink& sink)
{
    process(sink);
    if (mode_ == Mode::UntilClose && bufferedBytes() > 0) {
        // Copied out because clear() empties the buffer; clearing first lets the sink find the
        // parser already reset.
        const QByteArray body(buffer_.constData() + pos_, bufferedBytes());
        clear();
        handleBody(sink, body.constData(), body.size());
        sink.replyFinished();
        return;
    }
    if (mode_ == Mode::PlainBody || (mode_ == Mode::Chunked && bufferedBytes() > 0))
        Log::line(QStringLiteral("connection ended inside a reply, %1 bytes dropped").arg(bufferedBytes()));
    clear();
}
