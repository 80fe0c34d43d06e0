#pragma once

#include <algorithm>
#include <cstddef>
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

    // Inline: an animator evaluates its clip's curves on every step.
    float Evaluate(float time) const {
        const Keyframe* k = m_keys.data();
        const size_t n = m_keys.size();
        if (n == 0) return 0.0f;
        if (!(time > k[0].time)) return k[0].value;  // also NaN
        if (time >= k[n - 1].time) return k[n - 1].value;
        // The first key after time: a scan over the few keys most curves
        // have, a binary search over more.
        size_t hi = 1;
        if (n <= kScanKeys)
            while (!(time < k[hi].time)) ++hi;
        else
            hi = size_t(
                std::upper_bound(k, k + n, time, [](float t, const Keyframe& key) { return t < key.time; }) -
                k);
        return Between(k[hi - 1], k[hi], time);
    }
    const std::vector<Keyframe>& keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }

private:
    static constexpr size_t kScanKeys = 16;
    static float Between(const Keyframe& k0, const Keyframe& k1, float time) {
        const float dt = k1.time - k0.time;
        if (dt <= 0.0f) return k1.value;
        const float s = (time - k0.time) / dt;
        const float s2 = s * s, s3 = s2 * s;
        const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        const float h10 = s3 - 2.0f * s2 + s;
        const float h01 = -2.0f * s3 + 3.0f * s2;
        const float h11 = s3 - s2;
        return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
    }

    std::vector<Keyframe> m_keys;
};

}  // namespace Oradun::Engine
