/*
 * A plain value type whose operations return new vectors and leave their operands unchanged.
 * Lengths build on SqrMagnitude, and the clamped interpolation is the unclamped one with t limited
 * first.
 */
#pragma once
// Two-float vector: screen and stick values, flat positions.
#include <cmath>

#include "engine/core/Mathf.h"

namespace Oradun::Engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Exact comparison per component, without tolerance: results that differ by rounding are
    // unequal.
    bool operator==(const Vector2&) const = default;

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }

    // Enough for comparing lengths, and spares the square root.
    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector; zero when shorter than Mathf::kEpsilonNormal.
    Vector2 Normalized() const {
        const float m = Magnitude();
        // A NaN length fails this comparison too, so it also gives zero.
        return m > Mathf::kEpsilonNormal ? Vector2{x / m, y / m} : Zero();
    }

    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) {
        return Vector2{a.x - b.x, a.y - b.y}.Magnitude();
    }
    // t clamped to [0, 1].
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // t outside [0, 1] extrapolates: from x = 2 to x = 4 with t = 1.5 gives 5.
    static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

inline Vector2 operator+(const Vector2& a, const Vector2& b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vector2 operator-(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vector2 operator-(const Vector2& a) {
    return {-a.x, -a.y};
}
inline Vector2 operator*(const Vector2& a, float s) {
    return {a.x * s, a.y * s};
}
inline Vector2 operator*(float s, const Vector2& a) {
    return {a.x * s, a.y * s};
}
// s must not be zero; there is no check, and the components would become infinite or NaN.
inline Vector2 operator/(const Vector2& a, float s) {
    return {a.x / s, a.y / s};
}

}  // namespace Oradun::Engine
