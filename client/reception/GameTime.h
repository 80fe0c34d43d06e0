#pragma once
// Game time of the current client and whole seconds between two game times.
#include <cmath>
#include <cstdint>
#include <limits>

#include "client/ClientContext.h"

namespace MMO::Client::Vantor {

// [Units: s] the current client's game time.
inline float GameTimeNow() {
    return ClientContext::Current().Engine().Clock().Time();
}

// Whole seconds from `from` to `to`, truncated toward zero; NaN counts as 0
// and the result stops at the int range.
inline int32_t WholeSecondsBetween(float from, float to) {
    const double d = std::trunc(double(to) - double(from));
    if (std::isnan(d)) return 0;
    if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

}  // namespace MMO::Client::Vantor
