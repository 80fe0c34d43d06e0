#pragma once
// Conversions between the engine's math types and the wire value types of
// the shared model. Quaternions travel as Vec4 (x, y, z, w).
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "model/world/Vec3.h"
#include "model/world/Vec4.h"

namespace Oradun::Engine {

inline Vector3 FromWire(const MMO::Common::Vec3& v) {
    return {v.x, v.y, v.z};
}
inline MMO::Common::Vec3 ToWire(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Quaternion FromWire(const MMO::Common::Vec4& v) {
    return {v.x, v.y, v.z, v.w};
}
inline MMO::Common::Vec4 ToWire(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace Oradun::Engine
