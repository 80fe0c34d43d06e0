#pragma once
// Scalar helpers of the battle world's math. Angles in degrees unless a name
// says radians. NaN factors clamp to 0.
#include <cmath>
#include <limits>

namespace Oradun::Engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    // Below this length a vector counts as zero.
    static constexpr float kEpsilonNormal = 1e-5f;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // [0, 1]; NaN gives 0.
    static float Clamp01(float t) {
        if (!(t > 0.0f)) return 0.0f;
        return t > 1.0f ? 1.0f : t;
    }
    // a + (b - a) * t with t clamped to [0, 1].
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    // t wrapped into [0, length); 0 for a length that is not positive.
    static float Repeat(float t, float length);
    // t bounced between 0 and length: 0 at t = 0, length at t = length, 0
    // again at 2 * length.
    static float PingPong(float t, float length);
    // Shortest signed difference target - current in (-180, 180].
    static float DeltaAngle(float current, float target);
    // An angle wrapped into [0, 360).
    static float WrapAngle360(float degrees);
    static float MoveTowards(float current, float target, float maxDelta);
    // Critically damped approach of target. velocity is the caller's state
    // [Units: per s]; smoothTime ~ time to reach the target [Limit: >= 1e-4 s];
    // deltaTime [Units: s] not positive leaves current and velocity unchanged.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                            float maxSpeed = Infinity);
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)),
                                            std::numeric_limits<float>::epsilon() * 8);
    }
};

}  // namespace Oradun::Engine
