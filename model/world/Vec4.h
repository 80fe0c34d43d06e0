#pragma once
// Four-float vector, a value kind of the item property bag. A reference
// record on the wire: a presence byte, then x, y, z, w.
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

    VORB_RECORD(Vec4, x, y, z, w)
};

}  // namespace MMO::Common
