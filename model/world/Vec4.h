#pragma once
// Four-float vector, a value kind of the item property bag. A reference
// record on the wire: a presence byte, then x, y, z, w. No arithmetic.
#include "model/serializer/VorbRecord.h"

namespace MMO::Common {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    Vec4() = default;
    Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Vec4&) const = default;

    static const Vec4 ZERO;  // (0, 0, 0, 0)
    static const Vec4 ONE;   // (1, 1, 1, 1)

    VORB_RECORD(Vec4, x, y, z, w)
};

inline const Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline const Vec4 Vec4::ONE{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace MMO::Common
