/*
 * Holds the vector operations that need a length, a division or several steps. Most guard their
 * divisor first and fall back to a fixed result for degenerate input. None keeps state between
 * calls; SmoothDamp carries its motion in the caller's velocity, which must be passed back in at
 * each step.
 */
#include "engine/core/Vector3.h"

#include <algorithm>

namespace Oradun::Engine {

Vector3 Vector3::Normalized() const {
    const float m = Magnitude();
    return m > Mathf::kEpsilonNormal ? Vector3{x / m, y / m, z / m} : Zero();
}

float Vector3::Distance(const Vector3& a, const Vector3& b) {
    return (a - b).Magnitude();
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    // Multiplied in double, as the product of two squared lengths can leave float range.
    const double denom = std::sqrt(double(from.SqrMagnitude()) * double(to.SqrMagnitude()));
    if (denom < 1e-15) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos returns NaN.
    const double c = std::clamp(double(Dot(from, to)) / denom, -1.0, 1.0);
    return float(std::acos(c) * (180.0 / 3.14159265358979323846));
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float a = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    const float sq = onNormal.SqrMagnitude();
    if (sq < Mathf::kEpsilonNormal * Mathf::kEpsilonNormal) return Zero();
    // Dividing by the squared length lets the normal have any length: v (3, 4, 0) on (0, 2, 0)
    // gives 8 / 4 = 2, so (0, 4, 0).
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    const float sq = planeNormal.SqrMagnitude();
    if (sq < Mathf::kEpsilonNormal * Mathf::kEpsilonNormal) return v;
    return v - planeNormal * (Dot(v, planeNormal) / sq);
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float m = d.Magnitude();
    // The zero test matters when maxDistanceDelta is negative: it keeps the division below from
    // dividing by zero.
    if (m <= maxDistanceDelta || m == 0.0f) return target;
    return current + d / m * maxDistanceDelta;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
    // Written as a negation so NaN also returns here, with velocity untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Rational approximation of exp(-x), the decay over this step.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float len = change.Magnitude();
    // Limits the distance still to cover; an infinite maxSpeed never triggers it.
    if (len > maxChange && len > 0.0f) change = change / len * maxChange;
    const Vector3 shifted = current - change;
    const Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * e;
    Vector3 out = shifted + (change + temp) * e;
    // Never overshoot the goal.
    if (Dot(target - current, out - target) > 0.0f) {
        // The dot product is positive once out lies beyond target in the direction of travel.
        out = target;
        velocity = Zero();
    }
    return out;
}

}  // namespace Oradun::Engine
