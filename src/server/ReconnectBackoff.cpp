#include "ReconnectBackoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {
ReconnectBackoff::RandomSource& installed()
{
    static ReconnectBackoff::RandomSource source;
    return source;
}

double uniform()
{
    const auto& source = installed();
    const double r = source ? source() : QRandomGenerator::global()->generateDouble();
    return std::clamp(std::isfinite(r) ? r : 0.0, 0.0, 1.0);
}
}

void ReconnectBackoff::setRandomSource(RandomSource source) { installed() = std::move(source); }

double ReconnectBackoff::delay(double advised) const
{
    const int n = step();
    if (n == 0)
        return advised;
    // The exponent is bounded so that a long outage cannot overflow it.
    const double doubled = std::max(advised, kFloor) * std::exp2(double(std::min(n - 1, 16)));
    // Never sooner than the server asked for.
    return std::max(advised, std::min(doubled, kCeiling) * (1.0 - kJitter * uniform()));
}
