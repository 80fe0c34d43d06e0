#pragma once
// Rotations of the battle world (y up, left-handed). Euler angles are in
// degrees and apply roll about z first, then pitch about x, then yaw about
// y; EulerAngles() reads them back in [0, 360). Positive angles turn
// clockwise seen from an axis' tip: yaw +90 takes Forward to Right, pitch +90
// takes Forward to Down.
#include "engine/core/Vector3.h"

namespace Oradun::Engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Quaternion&) const = default;

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Roll z, then pitch x, then yaw y, in degrees.
    static Quaternion Euler(float pitchX, float yawY, float rollZ);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // (pitch x, yaw y, roll z), each in [0, 360).
    Vector3 EulerAngles() const;

    // degrees about axis; identity for a zero axis.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // The angle in [0, 360) and unit axis; the axis is Right for identity.
    void ToAngleAxis(float& degrees, Vector3& axis) const;
    // Turns forward onto +z and up as near +y as forward allows. A zero
    // forward gives identity; a forward along up gives the shortest turn
    // from +z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
    // The shortest turn taking from's direction onto to's; identity when
    // either is zero.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Turns from towards to by at most maxDegreesDelta (to once within it).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
    // Angle between two rotations in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);
    static float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static Quaternion Inverse(const Quaternion& q);
    // Normalised linear blend along the shorter way, t clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    // Spherical blend, t not clamped.
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Unit length; identity when (nearly) zero.
    Quaternion Normalized() const;
};

// a * b: b's turn first, then a's.
Quaternion operator*(const Quaternion& a, const Quaternion& b);
Vector3 operator*(const Quaternion& q, const Vector3& v);

}  // namespace Oradun::Engine
