#pragma once
// A colour over a 0..1 parameter: keys with linear blending between them,
// the first key's colour before it and the last key's after it.
#include <algorithm>
#include <vector>

#include "engine/effects/Color.h"

namespace Oradun::Render {

struct GradientKey {
    float time = 0.0f;
    Engine::Color color;
};

class ColorGradient {
public:
    ColorGradient() = default;
    // Sorted by time; equal times keep their order.
    explicit ColorGradient(std::vector<GradientKey> keys) : keys_(std::move(keys)) {
        std::stable_sort(keys_.begin(), keys_.end(),
                         [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
    }

    // White without keys.
    Engine::Color Evaluate(float t) const {
        if (keys_.empty()) return Engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
        if (!(t > keys_.front().time)) return keys_.front().color;  // also NaN
        if (t >= keys_.back().time) return keys_.back().color;
        size_t hi = 1;
        while (!(t < keys_[hi].time)) ++hi;
        const GradientKey& a = keys_[hi - 1];
        const GradientKey& b = keys_[hi];
        const float s = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
        return Engine::Color{a.color.r + (b.color.r - a.color.r) * s, a.color.g + (b.color.g - a.color.g) * s,
                             a.color.b + (b.color.b - a.color.b) * s,
                             a.color.a + (b.color.a - a.color.a) * s};
    }
    const std::vector<GradientKey>& Keys() const { return keys_; }

private:
    std::vector<GradientKey> keys_;
};

}  // namespace Oradun::Render
