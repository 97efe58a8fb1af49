// RemoteControl: play, pause, stop, toggle, next and previous from outside
// the window: the desktop's media keys (an MPRIS service on the session bus,
// where there is one) and the media keys pressed in the window. Events reach
// the one receiver while receiving is on; the desktop sees the current
// title and whether it plays.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

struct RemoteControlEvent {
    enum Subtype { Play = 100, Pause = 101, Stop = 102, TogglePlayPause = 103, NextTrack = 104, PreviousTrack = 105 };
    int subtype = 0;
};

class MprisService;

class RemoteControl final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.kalvex";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    static RemoteControl& shared();
    ~RemoteControl() override;

    // While receiving, the service is on the session bus (when one exists) and events are delivered.
    // Beginning may be asked from any thread (the player's); it takes effect on the main thread.
    void beginReceivingRemoteControlEvents();
    void endReceivingRemoteControlEvents();
    bool isReceiving() const { return receiving_; }
    // Whether the service is registered on a session bus right now.
    bool isOnSessionBus() const;
    // The bus name taken (another instance may hold the plain one); empty when none.
    QString serviceName() const;

    // The first responder's handler (the window hands events to Now Playing); bound to a context.
    void setReceiver(QObject* context, std::function<void(const RemoteControlEvent&)> receiver);
    // An event from any source; dropped while not receiving.
    void deliver(int subtype);

    // What the desktop shows.
    enum class Playback { Stopped, Playing, Paused };
    void setNowPlaying(const QString& title, Playback playback);
    QString title() const { return title_; }
    Playback playback() const { return playback_; }

    // Tests: stop receiving, forget the receiver and the title.
    void resetForTests();

Q_SIGNALS:
    void nowPlayingChanged();

private:
    RemoteControl() = default;
    bool receiving_ = false;
    QPointer<QObject> receiverContext_;
    std::function<void(const RemoteControlEvent&)> receiver_;
    QString title_;
    Playback playback_ = Playback::Stopped;
    std::unique_ptr<MprisService> mpris_;
};
