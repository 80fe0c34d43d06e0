#pragma once

#include <memory>
#include <string_view>

#include "engine/animation/AnimatorController.h"

namespace Oradun::Engine {

// Reads an animation state graph from its JSON content file (format in
// docs/engine-animation.md). The text is treated as hostile: sizes and counts
// are bounded, every number must be finite, every name must resolve. A bad
// file throws AnimatorDataError and yields nothing.
class AnimatorControllerReader {
public:
    static constexpr size_t kMaxTextBytes = 1 << 20;
    static constexpr size_t kMaxParameters = 256;
    static constexpr size_t kMaxClips = 256;
    static constexpr size_t kMaxCurvesPerClip = 64;
    static constexpr size_t kMaxKeysPerCurve = 1024;
    static constexpr size_t kMaxLayers = 32;
    static constexpr size_t kMaxStatesPerLayer = 256;
    static constexpr size_t kMaxTransitionsPerState = 64;
    static constexpr size_t kMaxConditions = 16;
    static constexpr size_t kMaxBehavioursPerState = 16;
    static constexpr size_t kMaxNameBytes = 128;

    static std::shared_ptr<const AnimatorController> Read(std::string_view text);
};

}  // namespace Oradun::Engine
