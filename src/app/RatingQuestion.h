// RatingQuestion: when to ask the user to rate the application. The entry
// "ZorvoRatingQuestion" of the application state counts the starts of one
// version; the fifteenth start of a version asks, at most once in 10,000,000 s.
#pragma once

#include "Value.h"

#include <QString>

namespace RatingQuestion {
inline const QString kStateKey = QStringLiteral("ZorvoRatingQuestion");
constexpr double kAskInterval = 10000000;
constexpr qint64 kAskAfterStarts = 14;

struct Step {
    Dict entry;  // to put back into the application state
    bool ask = false;
};

// One start of `version` at `now` (seconds since 1970) with the stored entry (none when absent).
Step advance(const Value& stored, const QString& version, double now);
}
