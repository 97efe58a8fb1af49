/*
 * Holds one process-wide volume, atomic so threads may share it; set(1.5) stores 1.0.
 */
#include "ApplicationVolume.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<float> volume{1.0f};
}

void ApplicationVolume::set(float v) { volume.store(std::clamp(v, 0.0f, 1.0f)); }
float ApplicationVolume::get() { return volume.load(); }
