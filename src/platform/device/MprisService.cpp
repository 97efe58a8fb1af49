/*
 * Puts two adaptors on the session bus and links them to the RemoteControl. Calls from the bus
 * enter through the player adaptor and end in RemoteControl::deliver(); state travels the other
 * way, read from the RemoteControl when a property is asked for or a change is announced. A
 * non-empty serviceName_ means both object and name are registered, and registration,
 * announcements and the destructor all go by it.
 */
#include "MprisService.h"

#include "Log.h"
#include "RemoteControl.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
// Names the interface whose properties changed, so it must equal the D-Bus Interface class info of
// MprisPlayerAdaptor.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}

MprisService::MprisService(RemoteControl& remote) : remote_(remote), bus_(QDBusConnection::sessionBus())
{
    // The adaptors attach themselves as children, which is how ExportAdaptors finds them and why
    // nothing here deletes them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    // After a failed registration there is nothing to undo, since registerOnBus() takes the object
    // back itself.
    if (serviceName_.isEmpty())
        return;
    bus_.unregisterObject(QString::fromLatin1(RemoteControl::kObjectPath));
    bus_.unregisterService(serviceName_);
}

bool MprisService::registerOnBus()
{
    if (!serviceName_.isEmpty())
        return true;
    if (!bus_.isConnected()) {
        Log::line(QStringLiteral("No session bus: media keys of the desktop are not heard"));
        return false;
    }
    // The object goes up before the name, so a desktop that sees the name appear finds the object
    // already there.
    if (!bus_.registerObject(QString::fromLatin1(RemoteControl::kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        Log::line(QStringLiteral("Cannot offer the media-player object on the session bus"));
        return false;
    }
    // A second instance takes a name of its own, as the media-player naming allows.
    const QString plain = QString::fromLatin1(RemoteControl::kServiceName);
    for (const QString& name : {plain, plain + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        if (bus_.registerService(name)) {
            serviceName_ = name;
            return true;
        }
    }
    bus_.unregisterObject(QString::fromLatin1(RemoteControl::kObjectPath));
    Log::line(QStringLiteral("Cannot take a media-player name on the session bus"));
    return false;
}

void MprisService::announceChanges()
{
    if (serviceName_.isEmpty())
        return;
    auto* player = findChild<MprisPlayerAdaptor*>();
    if (!player)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(RemoteControl::kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // Both values are sent whatever changed, so the list of invalidated properties that follows
    // stays empty.
    const QVariantMap changed{{QStringLiteral("PlaybackStatus"), player->playbackStatus()}, {QStringLiteral("Metadata"), player->metadata()}};
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    switch (service_->remote().playback()) {
    case RemoteControl::Playback::Playing:
        return QStringLiteral("Playing");
    case RemoteControl::Playback::Paused:
        return QStringLiteral("Paused");
    case RemoteControl::Playback::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    // The track id must travel as an object path, not as a string; it stays the same for every
    // title.
    QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/current")))}};
    const QString title = service_->remote().title();
    if (!title.isEmpty())
        m.insert(QStringLiteral("xesam:title"), title);
    return m;
}

void MprisPlayerAdaptor::Play() { service_->remote().deliver(RemoteControlEvent::Play); }
void MprisPlayerAdaptor::Pause() { service_->remote().deliver(RemoteControlEvent::Pause); }
void MprisPlayerAdaptor::PlayPause() { service_->remote().deliver(RemoteControlEvent::TogglePlayPause); }
void MprisPlayerAdaptor::Stop() { service_->remote().deliver(RemoteControlEvent::Stop); }
void MprisPlayerAdaptor::Next() { service_->remote().deliver(RemoteControlEvent::NextTrack); }
void MprisPlayerAdaptor::Previous() { service_->remote().deliver(RemoteControlEvent::PreviousTrack); }
