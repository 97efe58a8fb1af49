// ZVPlayback: the second SlimProto client's playback handler. It takes the
// server's stream and audio commands ("strm", "cont", "audg", "aude"),
// drives the decoder and the audio stream connections, polls the decoder
// every 0.1 s and reports what it sees as the player's status events, and
// keeps the volume and the gain of a capture source. Nothing creates it.
#pragma once

#include "ZVSPDecode.h"
#include "ZVSPStream.h"

#include "Value.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class ZVSlimProto;

class ZVPlayback final : public QObject, public ZVSPStreamDelegate {
    Q_OBJECT
public:
    static constexpr double kStatusInterval = 0.1;
    static constexpr double kLocalTimeout = 0.4;
    static constexpr int kVolumeSteps = 100;

    // Subscribes to the client and becomes its status callback; the parts are not owned and outlive it.
    ZVPlayback(ZVSlimProto& client, ZVSPDecode& decoder, ZVSPStreamClass& streams, QObject* parent = nullptr);
    ~ZVPlayback() override;

    void stop();
    void pause() { pauseInternal(0); }
    void playFileInLoop(const QString& file);
    Dict playbackStatusCallback(const QString& event, const Value& timestamp);
    void sendStatus(Dict status, const QString& event, const Value& timestamp);

    // --- Volume, 0 to 99 ---------------------------------------------------------------
    void setVolume(int index);
    int getVolume() const { return volume_; }
    static quint32 getGainFromVolume(int index);
    static int translateServerGain(quint32 gain);
    void setGain(quint32 gain);

    // --- Volume sequence numbers -------------------------------------------------------
    quint32 incrementSequenceNumber() { return ++sequenceNumber_; }
    quint32 getCurrentSequenceNumber() const { return sequenceNumber_; }
    bool isSequenceNumberInSync(quint32 number) const;

    // --- Capture source ------------------------------------------------------------------
    void setCaptureVolume(int index);
    int getCaptureVolume() const { return captureVolume_; }
    // A mode ("play" or another) makes the source "capture"; none makes it "off".
    void setCapturePlayMode(const QString& mode);
    QString getCapturePlayMode() const { return capturePlayMode_; }

    // --- Local time-outs -------------------------------------------------------------------
    void startLocalPauseTimeout();
    void startLocalStopTimeout();
    bool isLocalPauseOrStopTimeoutActive() const;

    // --- The audio stream ------------------------------------------------------------------
    void streamWriteHeader(ZVSPStream& stream, const QString& error) override;
    void streamReadClose(ZVSPStream& stream, const QString& error, bool flag) override;
    // The stream's HTTP reply header, passed on to the server.
    void streamHttpHeaders(const QByteArray& headers);

    QString getSource() const { return source_; }
    void setSource(const QString& source);
    int signalStrength() const { return signalStrength_; }
    void setSignalStrength(int strength) { signalStrength_ = strength; }
    Value statusTimestamp() const { return statusTimestamp_; }
    ZVSPStream* stream() const { return stream_.get(); }
    QByteArray header() const { return header_; }
    bool isLooping() const { return isLooping_; }

private:
    bool strm(const Dict& packet);
    bool cont(const Dict& packet);
    bool audg(const Dict& packet, bool isLocal);
    bool aude(const Dict& packet);
    void pauseInternal(quint32 interval);
    void stopInternal();
    void stopPauseAndStopTimers();
    void streamConnect(quint32 ip, quint16 port);
    void streamDisconnect(int reason, bool flush);
    void timerCallback();
    void report(const QString& event, const Value& timestamp = Value());

    ZVSlimProto& client_;
    ZVSPDecode& decoder_;
    ZVSPStreamClass& streams_;
    std::unique_ptr<ZVSPStream> stream_;
    QByteArray header_;
    QString source_ = QStringLiteral("off");
    bool isLooping_ = false;
    int signalStrength_ = 0;
    quint32 sequenceNumber_ = 1;
    QChar mode_;
    int threshold_ = 0;
    int tracksStarted_ = 0;
    Value statusTimestamp_;
    bool sentResume_ = false;
    bool sentResumeDecoder_ = false;
    bool sentDecoderFullEvent_ = false;
    bool sentDecoderUnderrunEvent_ = false;
    bool sentOutputUnderrunEvent_ = false;
    bool sentAudioUnderrunEvent_ = false;
    QChar autostart_;
    int volume_ = 0;
    int captureVolume_ = 0;
    QString capturePlayMode_;
};
