// FuzzInput: what every fuzzing entry does first: the log goes quiet, and
// the input's first byte says how the rest is cut into reads.
#pragma once

#include "Log.h"

#include <cstddef>
#include <cstdint>

namespace FuzzInput {
inline void quietLog()
{
    static const bool quiet = [] {
        Log::setSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
}

// The read size the first byte chooses (0: all at once); call with size > 0.
inline size_t sliceSize(const uint8_t* data, size_t size) { return data[0] == 0 ? size : size_t(data[0]); }
}
