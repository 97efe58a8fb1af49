// Shared pieces of the audio tests: a capture output that takes PCM as fast
// as it comes, installed for every queue a test makes, and the whole-file
// decoding that streamed audio is compared with.
#pragma once

#include "AudioDecoder.h"
#include "AudioFileStream.h"
#include "AudioOutput.h"
#include "PacedOutput.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Every output made while it lives writes to its file, as fast as fed (or at real-time pace),
// and tells the formats it was opened in.
class CaptureAll {
public:
    explicit CaptureAll(PacedOutput::Pace pace = PacedOutput::Pace::AsFed);
    ~CaptureAll() { AudioOutputs::setFactory({}); }
    QString path() const { return path_; }
    QByteArray bytes() const;
    // Every opening of every output, in order.
    QList<PcmFormat> formats() const;

    struct Openings;

private:
    std::shared_ptr<Openings> openings_;
    static int& count()
    {
        static int n = 0;
        return n;
    }
    QTemporaryDir dir_;
    QString path_;
};

// Every output made while it lives keeps what it takes in memory, lets through only the writes
// allowed (every one once opened), and tells where a write waits: at the gate, or paused.
class GatedCapture {
public:
    GatedCapture();
    ~GatedCapture();
    GatedCapture(const GatedCapture&) = delete;
    GatedCapture& operator=(const GatedCapture&) = delete;
    void allowWrites(int count);
    void open();
    QByteArray bytes() const;
    bool writeAtGate() const;
    bool writeHeldByPause() const;
    // Every volume the outputs were given, in order.
    QList<float> volumes() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The packets a parser gives for the bytes, fed in pieces of the given size (0: whole).
struct ParsedStream {
    StreamDescription format;
    QByteArray cookie;
    QList<QByteArray> packets;
    OSStatus status = 0;
    QList<uint32_t> properties;  // in the order announced
};
ParsedStream parse(const QByteArray& bytes, uint32_t hint, int pieceSize);
// The PCM the decoder library gives for the packets of the file read whole.
QByteArray decodeWhole(const QByteArray& file, uint32_t hint);
