// VolumeThrottle: a volume slider's sends, at most one an interval while the finger moves;
// the last position always goes out, as it was when the user left it (a status echo that
// moves the slider meanwhile does not replace it).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace VolumeThrottle {

// `last` is when the previous send went out and outlives `owner`'s pending send; `send`
// runs now or at the end of the interval, unless `owner` is gone by then.
void offer(QObject* owner, const QString& name, std::optional<double>& last, double interval, float volume,
           const std::function<void(float)>& send);

}
