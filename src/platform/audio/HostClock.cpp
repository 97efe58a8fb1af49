/*
 * Reads the steady clock in nanoseconds, unaffected by wall-clock changes.
 */
#include "HostClock.h"

#include <chrono>

uint64_t HostClock::now()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
