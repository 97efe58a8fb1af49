// HostClock: the machine's monotonic clock in ticks, as the audio services
// stamp their start times (one tick is a nanosecond here).
#pragma once

#include <cstdint>

namespace HostClock {
uint64_t now();
inline constexpr uint64_t kNumerator = 1;
inline constexpr uint64_t kDenominator = 1;
inline uint64_t toNanos(uint64_t ticks) { return ticks * kNumerator / kDenominator; }
inline uint64_t fromNanos(uint64_t ns) { return ns * kDenominator / kNumerator; }
}
