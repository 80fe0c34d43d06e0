/*
 * Finds parameters and clips by linear search, the first match winning, and maps normalised time
 * to clip time.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

int AnimatorController::FindParameter(int32_t nameHash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

const AnimationClipData* AnimatorController::FindClip(const std::string& name) const {
    for (const auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

float AnimationClipData::TimeAt(float normalizedTime) const {
    if (!std::isfinite(normalizedTime) || normalizedTime < 0.0f) normalizedTime = 0.0f;
    // With length 2, a normalised time of 2.25 gives 0.5 s when looping and 2 s when not.
    const float phase = loop ? normalizedTime - std::floor(normalizedTime) : std::min(normalizedTime, 1.0f);
    return phase * length;
}

}  // namespace Oradun::Engine
