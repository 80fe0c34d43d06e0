/*
 * Puts a curve's keys in time order, which the interval search in Evaluate needs to work.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>

namespace Oradun::Engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

}  // namespace Oradun::Engine
