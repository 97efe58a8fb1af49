// SystemVolume: the machine's volume as the application sees it, from 0 to
// 1: the built-in player's output volume once it installs one, an in-process
// level until then. Every change is posted as the system-volume notification
// with the new level and the reason.
#pragma once

#include <QLatin1String>
#include <QObject>
#include <QString>

class SystemVolume final : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String notificationName{"AVSystemController_SystemVolumeDidChangeNotification"};
    static constexpr QLatin1String volumeKey{"AVSystemController_AudioVolumeNotificationParameter"};
    static constexpr QLatin1String reasonKey{"AVSystemController_AudioVolumeChangeReasonNotificationParameter"};
    static constexpr QLatin1String explicitChange{"ExplicitVolumeChange"};
    static constexpr QLatin1String categoryChange{"CategoryChange"};
    // A volume key moves the level by one of 16 steps.
    static constexpr float kKeyStep = 1.0f / 16.0f;

    // Where the level goes once the built-in player plays through an output of its own.
    class Output {
    public:
        virtual ~Output() = default;
        virtual float volume() const = 0;
        virtual void setVolume(float level) = 0;
    };

    static SystemVolume& shared();

    float level() const;
    // Clamped to 0..1; posts the notification even when the level stays (a key pressed at an end).
    void setLevel(float level, const QString& reason = explicitChange);
    void stepUp() { setLevel(level() + kKeyStep); }
    void stepDown() { setLevel(level() - kKeyStep); }

    // Not owned; none: the in-process level.
    void setOutput(Output* output);
    // Tests: back to the in-process level at 0.5, no output.
    void resetForTests();

Q_SIGNALS:
    void levelChanged(float level);

private:
    SystemVolume() = default;
    float level_ = 0.5f;
    Output* output_ = nullptr;
};
