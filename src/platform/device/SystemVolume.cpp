/*
 * Holds one level for the process and sends each accepted change to the output, the Qt signal and
 * the notification, in that order.
 */
#include "SystemVolume.h"

#include "NotificationCenter.h"

#include <algorithm>
#include <cmath>

SystemVolume& SystemVolume::shared()
{
    static auto* volume = new SystemVolume();  // lives for the process
    return *volume;
}

float SystemVolume::level() const { return output_ ? output_->volume() : level_; }

void SystemVolume::setLevel(float level, const QString& reason)
{
    // NaN would pass through std::clamp unchanged, so it is refused first.
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0f, 1.0f);
    // Kept even with an output, as the fallback once that is removed.
    level_ = level;
    if (output_)
        output_->setVolume(level);
    Q_EMIT levelChanged(level);
    NotificationCenter::defaultCenter().post(QString(notificationName), this,
                                             Dict{{QString(volumeKey), double(level)}, {QString(reasonKey), reason}});
}

void SystemVolume::setOutput(Output* output) { output_ = output; }

void SystemVolume::resetForTests()
{
    output_ = nullptr;
    level_ = 0.5f;
}
