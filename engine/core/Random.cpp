#include "engine/core/Random.h"

#include <algorithm>

namespace Oradun::Engine {

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));  // 1..2^32-1
    // Rejection keeps every value equally likely.
    const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t r;
    do {
        r = NextUInt();
    } while (r >= limit);
    return int32_t(int64_t(minInclusive) + int64_t(r % span));
}

float Random::Value() {
    // 24 bits: every step is a float, and 0 and 1 are both reachable.
    return float(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float u = Value();
    if (u >= 1.0f) return maxInclusive;
    const float v = minInclusive + (maxInclusive - minInclusive) * u;
    // Rounding of the span may step past an end.
    const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
    return std::clamp(v, lo, hi);
}

}  // namespace Oradun::Engine
