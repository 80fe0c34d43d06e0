#include "engine/animation/AnimatorController.h"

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

}  // namespace Oradun::Engine
