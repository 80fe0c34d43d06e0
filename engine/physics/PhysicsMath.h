#pragma once
// Vector and rotation types of the physics interface. Left-handed, y up,
// metres. Until the engine's own math types exist these are the shared wire
// values; the backend converts at its edge, so swapping them touches only
// this file and the conversions.
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"

namespace Oradun::Physics {

using Vector3 = MMO::Common::Vec3;
// Unit quaternion (x, y, z, w); identity is (0, 0, 0, 1). Note that the
// wire type's default value is all zeros, which the world refuses.
using Quaternion = MMO::Common::Vec4;

inline Quaternion IdentityRotation() {
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace Oradun::Physics
