// ZVSPDecode: what the second client's playback handler asks of its decoder,
// and a stand-in for it. No decoder of this kind exists in the system: the
// stand-in does nothing, gives no status, and logs its first call.
#pragma once

#include "Value.h"

#include <QString>

class ZVSlimProto;

class ZVSPDecode {
public:
    // The fields of a "strm" start that the decoder takes.
    struct Start {
        QString mode;
        QString transitionType;
        int transitionPeriod = 0;
        quint32 replayGain = 0;
        int outputThreshold = 0;
        int polarityInversion = 0;  // the stream flags' low two bits
        QString pcmSampleSize;
        QString pcmSampleRate;
        QString pcmChannels;
        QString pcmEndianness;
    };

    virtual ~ZVSPDecode() = default;

    virtual void initAudio(ZVSlimProto& client) = 0;
    // At least "decodeState", "audioState", "decodeFull", "decodeSize",
    // "bytesReceivedL", "bytesReceivedH", "outputTime", "tracksStarted",
    // "elapsed", "elapsed_jiffies", "outputSize" and "outputFull"; null: no status.
    virtual Dict status() = 0;
    virtual void start(const Start& start) = 0;
    virtual void stop() = 0;
    virtual void flush() = 0;
    virtual void resumeDecoder() = 0;
    virtual void songEnded() = 0;
    // Intervals in the server's units (milliseconds).
    virtual void pauseAudio(quint32 interval) = 0;
    virtual void resumeAudio(quint32 interval) = 0;
    virtual void skipAhead(quint32 interval) = 0;
    virtual void audioEnable(int enable) = 0;
    virtual void setGuid(const QString& guid, int length) = 0;
    // 16.16 fixed-point gains.
    virtual void audioGain(quint32 left, quint32 right) = 0;
    virtual void captureGain(quint32 left, quint32 right) = 0;
    virtual void capture(bool on) = 0;
    // A packet to send to the server, or null.
    virtual Dict dequeuePacket() = 0;
};

class ZVSPDecodeStandIn final : public ZVSPDecode {
public:
    void initAudio(ZVSlimProto&) override { once(); }
    Dict status() override { return Dict::null(); }
    void start(const Start&) override { once(); }
    void stop() override { once(); }
    void flush() override { once(); }
    void resumeDecoder() override { once(); }
    void songEnded() override { once(); }
    void pauseAudio(quint32) override { once(); }
    void resumeAudio(quint32) override { once(); }
    void skipAhead(quint32) override { once(); }
    void audioEnable(int) override { once(); }
    void setGuid(const QString&, int) override { once(); }
    void audioGain(quint32, quint32) override { once(); }
    void captureGain(quint32, quint32) override { once(); }
    void capture(bool) override { once(); }
    Dict dequeuePacket() override { return Dict::null(); }

private:
    void once();
    bool logged_ = false;
};
