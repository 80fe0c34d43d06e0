/*
 * Builds, combines, blends and takes apart rotations held as x, y, z, w, where a unit quaternion
 * stores the sine of half the angle times the axis, and the cosine of half the angle in w. Angle
 * and axis input goes through AngleAxis, direction input through FromToRotation or through an axis
 * frame turned into a quaternion. No state is kept between calls. q and -q mean the same turn, so
 * comparing and blending first settle the sign. Degenerate input mostly falls back to identity,
 * which keeps NaN out of later products.
 */
#include "engine/core/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q * v * inverse(q) into two cross products, which holds for unit q only. Yaw +90 on (0,
// 0, 1): u = (0, 0.707, 0), t = (1.414, 0, 0), and the sum is (0, 0, 1) + (1, 0, 0) + (0, 0, -1) =
// (1, 0, 0).
Vector3 operator*(const Quaternion& q, const Vector3& v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) return Identity();
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    const Quaternion q = Normalized();
    // Rounding can leave w just past 1, where acos gives NaN.
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    // The sign of w is kept, so w = -0.707 reads as 270 degrees about the stored axis, not 90
    // about its opposite.
    degrees = Mathf::WrapAngle360(2.0f * std::acos(w) * Mathf::Rad2Deg);
    const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    axis = s > 1e-6f ? Vector3{q.x / s, q.y / s, q.z / s} : Vector3::Right();
}

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
    // yaw * pitch * roll: roll applies first.
    return AngleAxis(yawY, Vector3::Up()) * AngleAxis(pitchX, Vector3::Right()) *
           AngleAxis(rollZ, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    // Rotation matrix entries of R = Ry * Rx * Rz that the angles come from:
    // m12 = -sin(x), m02 / m22 = tan(y), m10 / m11 = tan(z).
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    const double m00 = 1 - 2 * (qy * qy + qz * qz);
    const double m02 = 2 * (qx * qz + qw * qy);
    const double m10 = 2 * (qx * qy + qw * qz);
    const double m11 = 1 - 2 * (qx * qx + qz * qz);
    const double m12 = 2 * (qy * qz - qw * qx);
    const double m20 = 2 * (qx * qz - qw * qy);
    const double m22 = 1 - 2 * (qx * qx + qy * qy);
    const double sx = std::clamp(-m12, -1.0, 1.0);
    double ex, ey, ez;
    ex = std::asin(sx);
    // Near the poles m02, m22, m10 and m11 all shrink with cos(pitch), so their atan2 would return
    // mostly rounding noise. The limit lies about 0.06 degrees from 90.
    if (std::fabs(sx) < 0.9999995) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Pitch at +-90: yaw and roll turn about the same axis; all of it is
        // read as yaw.
        ey = std::atan2(-m20, m00);
        // Pitch 90, yaw 30, roll 10 reads back as (90, 20, 0); with pitch -90 it is (270, 40, 0).
        // The rotation is the same, the angles are not.
        ez = 0;
    }
    constexpr double r2d = 180.0 / 3.14159265358979323846;
    return {Mathf::WrapAngle360(float(ex * r2d)), Mathf::WrapAngle360(float(ey * r2d)),
            Mathf::WrapAngle360(float(ez * r2d))};
}

namespace {

// Quaternion of the rotation whose matrix columns are the unit axes r, u, f.
Quaternion FromAxes(const Vector3& r, const Vector3& u, const Vector3& f) {
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times one component, picked so that it is at least about 0.5 in
    // size. A trace above 0 means w is; otherwise the largest diagonal entry points to the largest
    // of x, y and z. A half turn about y has trace -1 and takes the m11 branch with s = 4, y = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

}  // namespace

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // up is not normalised, so a zero or very short up lands here as well as one parallel to
    // forward.
    if (r.Magnitude() <= Mathf::kEpsilonNormal) return FromToRotation(Vector3::Forward(), f);
    r = r.Normalized();
    // Square to both f and r and already unit length; it replaces up, whose lean along f is
    // dropped.
    const Vector3 u = Vector3::Cross(f, r);
    return FromAxes(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.Normalized(), b = to.Normalized();
    if (a == Vector3::Zero() || b == Vector3::Zero()) return Identity();
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis square to from.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // from lies along Right itself, so the first cross product vanished.
        if (axis.Magnitude() <= Mathf::kEpsilonNormal) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Cross product and 1 + dot are the sine and cosine of the half angle, both scaled by twice
    // that cosine, so normalising halves the angle without trigonometry. At 90 degrees the parts
    // are 1 and 1, a half angle of 45.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // Turns below about 0.16 degrees read as exactly 0, which RotateTowards relies on to finish on
    // its target.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // Without this test std::min would pick 1 for a NaN and jump straight to the target.
    if (!(maxDegreesDelta == maxDegreesDelta)) return from;  // NaN
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (n < 1e-12f) return Identity();
    // Dividing by the squared length makes this the true inverse for non-unit q too.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalized() const {
    const float m = std::sqrt(Dot(*this, *this));
    if (m < Mathf::kEpsilonNormal) return Identity();
    return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    const float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;  // the shorter way
    const float u = 1.0f - t;
    return Quaternion{a.x * u + b.x * s * t, a.y * u + b.y * s * t, a.z * u + b.z * s * t,
                      a.w * u + b.w * s * t}
        .Normalized();
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    float c = Dot(a, b);
    if (c < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    // Under about 1.8 degrees between the quaternions sin(theta) is too small to divide by well,
    // and a straight blend is nearly the same.
    if (c > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .Normalized();
    }
    const float theta = std::acos(std::clamp(c, -1.0f, 1.0f));
    const float s = std::sin(theta);
    // At theta 45 and t 0.5 both weights are 0.383 / 0.707 = 0.541. A t outside 0 to 1 carries on
    // along the same arc.
    const float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

}  // namespace Oradun::Engine
