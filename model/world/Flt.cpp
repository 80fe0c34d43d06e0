#include "model/world/Flt.h"

#include <cmath>

namespace MMO::Common {

int8_t Flt::PackSByte(float val) {
    if (std::isnan(val)) return 0;
    double scaled = val > 0.0f ? 127.0 * static_cast<double>(val) : 128.0 * static_cast<double>(val);
    // Out-of-range values saturate rather than wrap: a wrapped byte would
    // flip the sign of anything beyond +-1.
    if (scaled >= 127.0) return 127;
    if (scaled <= -128.0) return -128;
    return static_cast<int8_t>(static_cast<int32_t>(scaled));
}

float Flt::UnPackSByte(int8_t val) {
    if (val > 0) return static_cast<float>(static_cast<double>(val) / 127.0);
    return static_cast<float>(val) * 0.0078125f;
}

}  // namespace MMO::Common
