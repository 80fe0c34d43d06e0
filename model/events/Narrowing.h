#pragma once
// Narrowing of 32-bit counts into the byte and 16-bit fields of the stats
// records: values beyond the field's range stop at its limit, so 300 kills
// read as 255, never as the 44 that wrapping would give.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace MMO::Common::Events {

template <class Narrow>
constexpr Narrow SaturateTo(int32_t v) {
    return static_cast<Narrow>(
        std::clamp<int32_t>(v, std::numeric_limits<Narrow>::min(), std::numeric_limits<Narrow>::max()));
}

}  // namespace MMO::Common::Events
