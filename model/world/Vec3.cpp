/*
 * Length, interpolation and rotation arithmetic on float vectors. Both distances reduce to Len of
 * a difference, and each single-axis turn builds one SinCos and mixes the two components off its
 * axis.
 */
#include "model/world/Vec3.h"

#include <cmath>

namespace MMO::Common {

namespace {
// Sine and cosine in double from the widened angle, each rounded to float
// before use, so the servers' rotations match ours bit for bit.
struct SinCos {
    float c;
    float s;
    explicit SinCos(float rad)
        : c(static_cast<float>(std::cos(static_cast<double>(rad)))),
          s(static_cast<float>(std::sin(static_cast<double>(rad)))) {}
};
}  // namespace

float Vec3::Len() const {
    float sum = x * x + y * y;
    sum = sum + z * z;
    return std::sqrt(sum);
}

Vec3 Vec3::normalized() const {
    float len = Len();
    return {x / len, y / len, z / len};
}

float Vec3::Normalize() {
    // Taken once before x changes; recomputing it between the divisions would scale y and z by a
    // different length.
    float len = Len();
    x = x / len;
    y = y / len;
    z = z / len;
    return len;
}

Vec3 Vec3::Lerp(const Vec3& v0, const Vec3& v1, float progress) {
    return v0 + (v1 - v0) * progress;
}

float Vec3::Distance(const Vec3& v0, const Vec3& v1) {
    return (v0 - v1).Len();
}

float Vec3::Distance2D(const Vec3& v0, const Vec3& v1) {
    return Vec3(v0.x - v1.x, 0.0f, v0.z - v1.z).Len();
}

Vec3 Vec3::RotateX(const Vec3& v, float rad) {
    SinCos t(rad);
    return {v.x, v.y * t.c - v.z * t.s, v.y * t.s + v.z * t.c};
}

// Positive angles turn +z toward +x, matching ToRotation: (0, 0, 1) by pi/2 gives about (1, 0, 0).
Vec3 Vec3::RotateY(const Vec3& v, float rad) {
    SinCos t(rad);
    return {v.z * t.s + v.x * t.c, v.y, v.z * t.c - v.x * t.s};
}

Vec3 Vec3::RotateZ(const Vec3& v, float rad) {
    SinCos t(rad);
    return {v.x * t.c - v.y * t.s, v.x * t.s + v.y * t.c, v.z};
}

// The order matters: with radX and radZ at pi/2, (0, 1, 0) ends near (0, 0, 1), while Z before X
// would give (-1, 0, 0).
Vec3 Vec3::Rotate(const Vec3& v, float radX, float radY, float radZ) {
    return RotateZ(RotateY(RotateX(v, radX), radY), radZ);
}

float Vec3::ToRotation() const {
    return static_cast<float>(std::atan2(static_cast<double>(x), static_cast<double>(z)));
}

}  // namespace MMO::Common
