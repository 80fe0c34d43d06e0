#pragma once
// Three-float vector shared with the servers: position and direction of
// every record that carries a location. A reference record on the wire: a
// presence byte, then x, y, z in the trimmed float form.
//
// In memory Vec3 is a copied value. Record members that may be absent hold a
// std::optional<Vec3>; ZERO and ONE are single const instances, so nothing can
// modify them and copying one out is the same as reading the shared object.
#include "model/serializer/VorbRecord.h"

namespace MMO::Common {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const Vec3&) const = default;

    static const Vec3 ZERO;  // (0, 0, 0)
    static const Vec3 ONE;   // (1, 1, 1)

    // sqrt((x*x + y*y) + z*z) in single precision, summed in that order.
    float Len() const;
    // A new unit vector; a zero vector gives NaN components.
    Vec3 normalized() const;
    // Divides the components by Len() in place and returns that length.
    float Normalize();

    // Component-wise; progress is not clamped, so values above 1 extrapolate.
    static Vec3 Lerp(const Vec3& v0, const Vec3& v1, float progress);
    static float Distance(const Vec3& v0, const Vec3& v1);
    // Distance in the horizontal x/z plane; y is ignored.
    static float Distance2D(const Vec3& v0, const Vec3& v1);
    // Right-handed turns by rad radians about one axis.
    static Vec3 RotateX(const Vec3& v, float rad);
    static Vec3 RotateY(const Vec3& v, float rad);
    static Vec3 RotateZ(const Vec3& v, float rad);
    // About X first, then Y, then Z.
    static Vec3 Rotate(const Vec3& v, float radX, float radY, float radZ);
    // Heading from +z toward +x, in (-pi, pi]; atan2(x, z).
    float ToRotation() const;

    VORB_RECORD(Vec3, x, y, z)
};

inline const Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline const Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
// Component-wise product.
inline Vec3 operator*(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

}  // namespace MMO::Common
