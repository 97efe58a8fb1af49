/*
 * Sends a volume at once if the interval has passed, and otherwise schedules it for the interval's
 * end.
 */
#include "VolumeThrottle.h"

#include "Scheduler.h"

namespace VolumeThrottle {

void offer(QObject* owner, const QString& name, std::optional<double>& last, double interval, float volume,
           const std::function<void(float)>& send)
{
    Scheduler& scheduler = Scheduler::instance();
    const double t = scheduler.now();
    // Cancelled even when sending now; otherwise an older volume could go out after the newer one.
    scheduler.cancel(owner, name);
    const auto sendNow = [&last, send, volume] {
        last = Scheduler::instance().now();
        send(volume);
    };
    if (!last || t - *last >= interval) {
        sendNow();
        return;
    }
    // With an interval of 0.2 and the last send 0.05 ago, this waits 0.15.
    scheduler.after(owner, name, interval - (t - *last), sendNow);
}

}
