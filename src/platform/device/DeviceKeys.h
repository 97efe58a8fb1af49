// DeviceKeys: the keys of the keyboard that stand for the handheld's own
// buttons: media keys become remote-control events, volume keys move the
// system volume. Installed once on the application.
#pragma once

#include <QObject>

class DeviceKeys final : public QObject {
    Q_OBJECT
public:
    // Watches every key press of the application (idempotent).
    static void install();
    // True when the key was one of ours and has been acted on.
    static bool handleKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeviceKeys() = default;
};
