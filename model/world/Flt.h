#pragma once
// Stateless float helpers: clamp, interpolation and packing a value of
// [-1, 1] into one signed byte.
#include <cstdint>

namespace MMO::Common {

struct Flt {
    // minf if val < minf, else maxf if val > maxf, else val (NaN passes through).
    static float Clamp(float val, float minf, float maxf) {
        if (val < minf) return minf;
        if (val > maxf) return maxf;
        return val;
    }
    // (value2 - value1) * amount + value1; amount is not clamped.
    static float Lerp(float value1, float value2, float amount) {
        return (value2 - value1) * amount + value1;
    }
    // Positive values scale by 127, the others by 128, so -1 packs to -128 and
    // the sign survives. Saturates at the byte's range; NaN packs to 0.
    static int8_t PackSByte(float val);
    // Inverse of PackSByte: 127 -> 1, -128 -> -1.
    static float UnPackSByte(int8_t val);
};

}  // namespace MMO::Common
