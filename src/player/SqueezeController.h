// SqueezeController: the local player's SlimProto client. It connects to
// the music server's SlimProto port, introduces itself with "HELO", reads
// the server's framed commands, drives its streamer on "strm", and reports
// in "STAT" packets: one after every server frame, one for every change of
// the streamer the server must know, one a second while a streamer exists.
// One per process (sharedSqueezeController()); all of it runs on the main thread.
#pragma once

#include "NotificationCenter.h"
#include "SlimProtoPackets.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class AsyncSocket;
class AudioStreamer;

class SqueezeController final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kSlimProtoPort = 3483;
    static const QString PLAYERCONNECTED;     // the first "strm" after a start
    static const QString PLAYERDISCONNECTED;  // the connection closed by the far end, or never made
    static const QString VOLUME_UPDATE;       // user information "volume": percent

    // The process-wide client, made on first use and never freed.
    static SqueezeController& sharedSqueezeController();
    // Tests make clients of their own.
    explicit SqueezeController(QObject* parent = nullptr);
    ~SqueezeController() override;

    // Starts (or restarts) toward that server.
    void initSingleton(const QString& serverAddress, bool isLossless);
    // Stops and drops the streamer and the connection; posts nothing.
    void disconnect();
    bool connected() const { return connected_; }
    bool isPlaying() const;

    AudioStreamer* streamer() const { return streamer_; }
    QString serverName() const { return serverName_; }
    bool respondedToServer() const { return respondedToServer_; }
    bool playoutMode() const { return playoutMode_; }
    bool isLossless() const { return isLossless_; }
    uint64_t connectionDate() const { return connectionDate_; }
    uint64_t outjifs() const { return outjifs_; }
    // The server's SlimProto port: 3483 unless a test or the double says otherwise.
    void setServerPort(quint16 port) { serverPort_ = port; }
    // Sent only while connected; nothing calls it.
    void generateBye();

private:
    void connectToServer();
    void generateHello();
    void generateStatus(const QByteArray& event, bool withTimestamp = false);
    void sendMessage(const QByteArray& bytes, long tag);
    void handleFrame(const QByteArray& frame);
    void processSTRM(const SlimProtoPackets::Strm& strm);
    void startStream(const SlimProtoPackets::Strm& strm);
    void createStreamer();
    void destroyStreamer();
    void updateProgress();
    void playbackStateChanged(int state, int stopReason, uint32_t stream);
    void bufferedUpdate();
    void disconnected();
    void observeStartNotifications(bool on);
    void postLater(const QString& name);
    uint64_t nowNanos() const;

    std::unique_ptr<AsyncSocket> socket_;
    AudioStreamer* streamer_ = nullptr;  // owned; released with deleteLater()
    QString serverName_;
    quint16 serverPort_ = kSlimProtoPort;
    uint64_t connectionDate_ = 0;
    uint64_t outjifs_ = 0;
    char serverCommand_ = 0;
    uint32_t replayGain_ = 0;
    uint32_t serverIp_ = 0;
    uint16_t streamPort_ = 0;
    bool connected_ = false;
    bool respondedToServer_ = false;
    bool onData_ = false;
    bool playoutMode_ = false;
    bool isLossless_ = true;
    bool autostart_ = false;
    std::mutex statusLock_;
};
