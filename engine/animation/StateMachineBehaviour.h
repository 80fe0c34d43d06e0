#pragma once

#include <cstdint>
#include <string_view>

#include "engine/animation/AnimatorHash.h"

namespace Oradun::Engine {

class Animator;

// What a behaviour learns of the state it runs in.
struct AnimatorStateInfo {
    int32_t shortNameHash = 0;
    float normalizedTime = 0.0f;  // whole part: completed loops; fraction: progress of this loop
    float length = 0.0f;          // clip length [Units: s]
    float speed = 1.0f;
    bool loop = false;

    bool IsName(std::string_view name) const { return StringToHash(name) == shortNameHash; }
};

// Logic attached to a state: called when the layer enters the state, on each
// later update while it stays, and when it leaves. A call that throws is
// logged and the others still run.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                              int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                               int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                             int /*layerIndex*/) {}
};

}  // namespace Oradun::Engine
