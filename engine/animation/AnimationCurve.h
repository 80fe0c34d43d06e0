#pragma once

#include <vector>

namespace Oradun::Engine {

// One key of a curve: the value at a time and the slopes on either side.
struct Keyframe {
    float time = 0.0f;  // [Units: s]
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key [Units: value/s]
    float outTangent = 0.0f;  // slope leaving the key [Units: value/s]
};

// A cubic Hermite curve through its keys. Before the first key it holds the
// first value and after the last key the last value (clamped, no looping).
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; keys with equal times keep their order.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace Oradun::Engine
