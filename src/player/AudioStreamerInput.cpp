// The streamer's input: the connection to the stream server, the reply
// header, the reader passes, the end of the stream and the parser's properties.
#include "AudioStreamer.h"

#include "AudioFileStream.h"
#include "AudioQueue.h"
#include "Log.h"
#include "ReaderChoice.h"
#include "SocketReadStream.h"
#include "StreamReader.h"

#include <QRegularExpression>

namespace {
// The metadata request is always turned off, in whatever letter case it came.
QString withoutMetadata(QString request)
{
    request.replace(QStringLiteral("Icy-MetaData:1"), QStringLiteral("Icy-MetaData: 0"), Qt::CaseInsensitive);
    request.replace(QStringLiteral("Icy-MetaData: 1"), QStringLiteral("Icy-MetaData: 0"), Qt::CaseInsensitive);
    return request;
}
}

void AudioStreamer::createFileReader(const QByteArray& frame)
{
    ReaderChoice choice = ReaderChoice::forStrmFrame(frame);
    setReader(std::move(choice.reader));
    if (choice.fileTypeHint)
        setFileTypeHint(choice.fileTypeHint);
}

void AudioStreamer::installStream(std::unique_ptr<ReadStream> stream)
{
    std::lock_guard l(lock_);
    stream_ = std::move(stream);
}

void AudioStreamer::closeStream()
{
    std::lock_guard l(lock_);
    if (stream_)
        stream_->close();
    stream_.reset();
}

bool AudioStreamer::openReadStream()
{
    QString host;
    int port = 0;
    QString request;
    {
        std::lock_guard l(lock_);
        if (host_.isEmpty() || port_ <= 0 || port_ > 65535 || request_.isEmpty())
            return false;
        if (state_.load() != Starting || cancelled_)
            return false;
        host = host_;
        port = port_;
        request = withoutMetadata(request_);
    }
    auto stream = std::make_unique<SocketReadStream>(host, uint16_t(port));
    // Before a read waits mid-pass, what the pass filled goes to be played.
    stream->setBeforeWaiting([this] { wakeQueue(); });
    const QString target = QStringLiteral("%1:%2").arg(host).arg(port);
    {
        std::lock_guard l(lock_);
        if (state_.load() != Starting || cancelled_)
            return false;
        opening_ = stream.get();
    }
    // The name service may take long: without the lock, so that neither a stop nor a status
    // report waits for it, and cancellable by stop().
    const bool opened = stream->open();
    SocketReadStream* socket = stream.get();
    {
        std::lock_guard l(lock_);
        opening_ = nullptr;
        if (!opened) {
            if (!stream->isCancelled())
                Log::line(QStringLiteral("Audio stream %1: %2").arg(target, stream->errorText()));
            return false;
        }
        if (state_.load() != Starting || cancelled_)
            return false;
        stream_ = std::move(stream);
        setState(WaitingForData);
        headersParsed_ = false;
    }
    // Connecting and writing may take a while: without the lock, and cancellable by stop().
    if (socket->writeAll(request.toUtf8()))
        return true;
    if (!socket->isCancelled())
        Log::line(QStringLiteral("Audio stream %1: %2").arg(target, socket->errorText()));
    closeStream();
    return false;
}

void AudioStreamer::handleReadFromStream(ReadStream& stream, int event)
{
    if (&stream != stream_.get())
        return;
    switch (ReadStream::Event(event)) {
    case ReadStream::Event::ErrorOccurred:
        if (!stream.isCancelled())
            Log::line(QStringLiteral("Audio stream: %1").arg(stream.errorText()));
        failWithErrorCode(AudioDataNotFound);
        return;
    case ReadStream::Event::EndEncountered:
        handleEndOfStream(stream);
        return;
    case ReadStream::Event::HasBytesAvailable:
        break;
    }
    if (!headersParsed_) {
        skipReplyHeader(stream);
        return;
    }
    {
        std::lock_guard l(lock_);
        if (!audioFileStream_ && reader_ && reader_->needsFileReader()) {
            OSStatus status = 0;
            audioFileStream_ = AudioFileStream::open(
                [this](AudioFileStream&, uint32_t property, uint32_t*) { handlePropertyChange(property); },
                [this](uint32_t bytes, uint32_t packets, const char* data, const PacketDescription* descriptions) {
                    handleAudioPackets(data, bytes, packets, descriptions);
                },
                fileTypeHint_, &status);
            if (!audioFileStream_) {
                err_ = status;
                failWithErrorCode(FileStreamOpenFailed);
                return;
            }
        }
    }
    StreamReader* r = reader_.get();
    if (!r) {
        // Nothing would ever read these bytes: the stream cannot play.
        Log::line(QStringLiteral("No reader for this stream"));
        failWithErrorCode(AudioDataNotFound);
        return;
    }
    r->readFromStream(stream, kReadSize, *this);
}

void AudioStreamer::skipReplyHeader(ReadStream& stream)
{
    // Byte by byte up to the first empty line; the rest is left for the next event.
    QByteArray statusLine;
    bool inStatusLine = true;
    bool lineEmpty = true;
    bool sawCR = false;
    for (;;) {
        char c;
        const int64_t n = stream.read(&c, 1);
        if (n == 0)
            return;
        if (n < 0) {
            failWithErrorCode(AudioDataNotFound);
            return;
        }
        if (sawCR && c == '\n') {
            if (lineEmpty)
                break;
            inStatusLine = false;
            lineEmpty = true;
            sawCR = false;
            continue;
        }
        sawCR = c == '\r';
        if (!sawCR)
            lineEmpty = false;
        if (inStatusLine && !sawCR && statusLine.size() < 256)
            statusLine.append(c);
    }
    headersParsed_ = true;
    // An error page is no audio: "HTTP/1.1 404 Not Found" and the like.
    static const QRegularExpression status(QStringLiteral("^HTTP/\\d\\.\\d\\s+(\\d{3})"));
    const QRegularExpressionMatch m = status.match(QString::fromLatin1(statusLine));
    if (m.hasMatch() && !m.captured(1).startsWith(u'2')) {
        Log::line(QStringLiteral("Audio stream: the server answered \"%1\"").arg(QString::fromLatin1(statusLine)));
        failWithErrorCode(AudioDataNotFound);
    }
}

void AudioStreamer::handleEndOfStream(ReadStream& stream)
{
    if (isFinishing())
        return;
    // What the reader still holds (a frame in progress, buffered pages) goes out first.
    if (headersParsed_ && reader_)
        reader_->endOfStream(stream, *this);
    bool enqueue = false;
    {
        std::lock_guard l(lock_);
        if (isFinishing())
            return;
        bool queued;
        {
            std::lock_guard b(queueBuffersMutex_);
            queued = buffersUsed_ > 0;
        }
        if (state_.load() == WaitingForData && (bytesFilled_ > 0 || queued))
            setState(FlushingEOF);
        enqueue = bytesFilled_ > 0;
    }
    if (enqueue)
        enqueueBuffer();
    std::lock_guard l(lock_);
    if (isFinishing())
        return;
    if (state_.load() == FlushingEOF)
        primeQueue();  // fewer buffers than the prime takes: play what came
    const int s = state_.load();
    if (s == WaitingForData) {
        if (audioQueue_ && stopReason_ == StoppingTemporarily) {
            // Reopened past its last audio (a seek beyond the end): it ends as at its own end.
            stopReason_ = StoppingEOF;
            setState(Stopped);
            return;
        }
        failWithErrorCode(AudioDataNotFound);
        return;
    }
    if (s == FlushingEOF || isFinishing())
        return;
    if (!audioQueue_) {
        stopReason_ = StoppingEOF;
        setState(Stopped);
        return;
    }
    if (s == Primed || s == Paused || s == WaitingForQueueToStart) {
        // Not playing yet (or paused): what is queued plays out once output runs.
        Log::line(QStringLiteral("End of stream: what is queued plays once output runs"));
        endOfStream_ = true;
        return;
    }
    if (s == Buffering) {
        err_ = audioQueue_->start();
        if (err_) {
            failWithErrorCode(AudioQueueStartFailed);
            return;
        }
        setState(Playing);
    }
    finishAtEnd();
}

void AudioStreamer::writeToAudioFileStream(const char* data, uint32_t size)
{
    AudioFileStream* parser = audioFileStream_.get();
    if (!parser || size == 0)
        return;
    const OSStatus status = parser->parseBytes(data, size, discontinuous_);
    if (status) {
        err_ = status;
        failWithErrorCode(FileStreamParseBytesFailed);
    }
}

void AudioStreamer::endAudioFileStream()
{
    AudioFileStream* parser = audioFileStream_.get();
    if (!parser)
        return;
    const OSStatus status = parser->endOfInput();
    if (status) {
        err_ = status;
        failWithErrorCode(FileStreamParseBytesFailed);
    }
}

void AudioStreamer::handlePropertyChange(uint32_t property)
{
    std::lock_guard l(lock_);
    if (isFinishing() || !audioFileStream_)
        return;
    AudioFileStream& parser = *audioFileStream_;
    const auto readFailed = [this](OSStatus status) {
        err_ = status;
        failWithErrorCode(FileStreamGetPropertyFailed);
    };
    // A fixed-size property into its field; false (and the failure recorded) when unreadable.
    const auto read = [&](auto& field) {
        uint32_t size = sizeof field;
        if (const OSStatus s = parser.getProperty(property, &size, &field)) {
            readFailed(s);
            return false;
        }
        return true;
    };
    switch (property) {
    case StreamProperty::ReadyToProducePackets:
        discontinuous_ = true;
        break;
    case StreamProperty::DataOffset: {
        int64_t offset = 0;
        if (!read(offset))
            return;
        dataOffset_ = int32_t(offset);
        if (audioDataByteCount_)
            fileLength_ = dataOffset_ + int64_t(audioDataByteCount_);
        break;
    }
    case StreamProperty::AudioDataByteCount: {
        uint64_t count = 0;
        if (!read(count))
            return;
        audioDataByteCount_ = count;
        fileLength_ = int32_t(dataOffset_ + int64_t(count));
        break;
    }
    case StreamProperty::DataFormat:
        if (!read(asbd_))
            return;
        break;
    case StreamProperty::FormatList: {
        uint32_t size = 0;
        if (const OSStatus s = parser.getPropertyInfo(property, &size)) {
            readFailed(s);
            return;
        }
        std::vector<FormatListItem> list(size / sizeof(FormatListItem));
        if (const OSStatus s = parser.getProperty(property, &size, list.data())) {
            readFailed(s);
            return;
        }
        // The decoder here plays both kinds of HE-AAC.
        for (const FormatListItem& item : list) {
            if (item.format.formatID == AudioFormat::MPEG4AAC_HE || item.format.formatID == AudioFormat::MPEG4AAC_HE_V2) {
                asbd_ = item.format;
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}
