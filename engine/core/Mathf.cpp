/*
 * Wraps, folds and eases scalar values without keeping state; SmoothDamp's velocity lives with the
 * caller. PingPong and DeltaAngle both build on Repeat, which uses floor so that negative input
 * wraps upwards.
 */
#include "engine/core/Mathf.h"

namespace Oradun::Engine {

float Mathf::Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    // Repeat(-30, 360): floor(-30 / 360) is -1, so the result is -30 + 360 = 330.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    t = Repeat(t, length * 2.0f);
    // PingPong(3, 2) wraps 3 within 4, then gives 2 - |3 - 2| = 1.
    return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 10 to 350 the wrapped difference is 340, which becomes -20; exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float Mathf::WrapAngle360(float degrees) {
    // fmod keeps the sign of its first operand, so negative angles need the turn added below.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r = 0.0f;  // -tiny + 360 rounds up to 360
    return r;
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    // Spring of a critically damped system, exp(-omega * dt) by its
    // polynomial approximation.
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limiting the distance the spring sees is what limits its speed; with the default infinite
    // maxSpeed the clamp changes nothing.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float goal = target;
    const float shifted = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = shifted + (change + temp) * e;
    // Never overshoot the goal.
    if ((goal - current > 0.0f) == (out > goal)) {
        out = goal;
        velocity = 0.0f;
    }
    return out;
}

}  // namespace Oradun::Engine
