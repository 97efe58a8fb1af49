// The Now Playing time text: "m:ss" up to an hour, "h:mm:ss" above it.
#pragma once

#include <QString>

#include <cstdint>

namespace NPTimeText {
// Negative times show as 0:00.
QString text(int64_t seconds);
}
