/*
 * An application-wide event filter passes key presses to handleKey(), which either sends a
 * remote-control event or steps the system volume. A handled key stops there; the rest continue to
 * the window.
 */
#include "DeviceKeys.h"

#include "RemoteControl.h"
#include "SystemVolume.h"

#include <QCoreApplication>
#include <QKeyEvent>

void DeviceKeys::install()
{
    static DeviceKeys* keys = nullptr;
    // Without an application nothing is created and the pointer stays null, so a later call can
    // still install the filter.
    if (keys || !QCoreApplication::instance())
        return;
    keys = new DeviceKeys();
    // The application owns the filter and deletes it with its other children.
    keys->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keys);
}

bool DeviceKeys::handleKey(int key)
{
    RemoteControl& remote = RemoteControl::shared();
    switch (key) {
    case Qt::Key_MediaPlay:
        remote.deliver(RemoteControlEvent::Play);
        return true;
    case Qt::Key_MediaPause:
        remote.deliver(RemoteControlEvent::Pause);
        return true;
    case Qt::Key_MediaStop:
        remote.deliver(RemoteControlEvent::Stop);
        return true;
    case Qt::Key_MediaTogglePlayPause:
        remote.deliver(RemoteControlEvent::TogglePlayPause);
        return true;
    case Qt::Key_MediaNext:
        remote.deliver(RemoteControlEvent::NextTrack);
        return true;
    case Qt::Key_MediaPrevious:
        remote.deliver(RemoteControlEvent::PreviousTrack);
        return true;
    case Qt::Key_VolumeUp:
        SystemVolume::shared().stepUp();
        return true;
    case Qt::Key_VolumeDown:
        SystemVolume::shared().stepDown();
        return true;
    default:
        return false;
    }
}

bool DeviceKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own delivery counts, not the copies sent to its parents.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        // Returning true consumes the press. Auto-repeated presses are not filtered out, so
        // holding a volume key keeps stepping.
        if (handleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
