// AudioDecoder: the output stage's decoder of compressed packets (MP3, AAC,
// Apple Lossless) into interleaved PCM, on FFmpeg's libavcodec. The PCM
// keeps the decoder's own sample type, only interleaved.
#pragma once

#include "AudioOutput.h"
#include "AudioTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class AudioDecoder {
public:
    using Sink = std::function<void(const PcmFormat& format, const char* pcm, size_t size)>;

    // None (and the error) when no decoder serves the description.
    static std::unique_ptr<AudioDecoder> create(const StreamDescription& description, const QByteArray& cookie,
                                                QString* error);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // One packet; every frame that comes out goes to the sink. False: the decoder refused it.
    bool decode(const char* data, size_t size, const Sink& sink);
    // What the decoder still holds, at the end of a stream.
    void drain(const Sink& sink);
    // Forgets the decoder's state (a discontinuity).
    void reset();

private:
    AudioDecoder() = default;
    void receive(const Sink& sink);
    void emitFrame(const AVFrame& frame, const Sink& sink);

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    QByteArray interleaved_;
    bool draining_ = false;
};
