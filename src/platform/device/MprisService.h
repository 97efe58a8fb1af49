// MprisService: the application as a media player on the session bus
// (org.mpris.MediaPlayer2 and its Player interface); calls from the desktop
// become remote-control events, the title and playback state go out as
// properties with their change signal.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class RemoteControl;

// Owned by the RemoteControl it refers to, which creates it when receiving begins and destroys it
// when receiving ends. Destruction is what takes the player off the bus.
class MprisService final : public QObject {
    Q_OBJECT
public:
    explicit MprisService(RemoteControl& remote);
    ~MprisService() override;

    // False when there is no session bus or the object cannot be registered.
    bool registerOnBus();
    // Empty until registerOnBus() has succeeded; RemoteControl::isOnSessionBus() relies on that.
    QString serviceName() const { return serviceName_; }
    // Does nothing while no name is held; a desktop that finds the player later reads the
    // properties instead.
    void announceChanges();

    RemoteControl& remote() const { return remote_; }

private:
    RemoteControl& remote_;
    QDBusConnection bus_;
    QString serviceName_;
};

// Must be created with the service as its parent, because Qt exports adaptors found among the
// children of the registered object.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Kalvex VYX"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Empty to match canRaise() and canQuit(), which tell the desktop that neither call is
    // supported.
    void Raise() {}
    void Quit() {}
};

// Holds no playback state of its own: status and title are read from the RemoteControl at each
// request. Several properties share one getter, so changing yes() would alter five capabilities at
// once.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Serves as current, minimum and maximum rate, which tells the desktop that the speed is
    // fixed.
    double rate() const { return 1.0; }
    bool yes() const { return true; }
    bool no() const { return false; }

public Q_SLOTS:
    // The slot names are the D-Bus method names, so renaming one breaks callers on the bus.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();

private:
    // The parent object as well, so it outlives this adaptor.
    MprisService* service_;
};
