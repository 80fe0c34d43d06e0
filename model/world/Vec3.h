#pragma once
// Three-float vector shared with the servers: position and direction of
// every record that carries a location. A reference record on the wire: a
// presence byte, then x, y, z in the trimmed float form.
#include "model/serializer/VorbRecord.h"

namespace MMO::Common {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const Vec3&) const = default;

    VORB_RECORD(Vec3, x, y, z)
};

}  // namespace MMO::Common
