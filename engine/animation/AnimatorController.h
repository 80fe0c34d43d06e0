#pragma once

// The data of an animation state graph: parameters, clips with their
// parameter curves, and layers of states joined by transitions. Read from a
// content file by AnimatorControllerReader; shared read-only by every
// Animator that plays it.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "engine/animation/AnimationCurve.h"

namespace Oradun::Engine {

#define RC_ANIMATOR_PARAMETER_TYPE_LIST(X) X(Float, 1) X(Int, 3) X(Bool, 4) X(Trigger, 9)
RC_ENUM(AnimatorControllerParameterType, int32_t, RC_ANIMATOR_PARAMETER_TYPE_LIST)

#define RC_ANIMATOR_CONDITION_MODE_LIST(X) \
    X(If, 1) X(IfNot, 2) X(Greater, 3) X(Less, 4) X(Equals, 6) X(NotEqual, 7)
RC_ENUM(AnimatorConditionMode, int32_t, RC_ANIMATOR_CONDITION_MODE_LIST)

// A content file that does not describe a valid graph.
class AnimatorDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

// A curve that writes a float parameter while its clip plays.
struct ClipParameterCurve {
    int parameter = 0;  // index into AnimatorController::parameters (a Float)
    AnimationCurve curve;
};

// A curve that drives a named property of an object of the animated tree
// while its clip plays; the binding that applies it gives the names meaning
// (the UI's alpha, position, scale and colour: engine/ui/UiAnimation.h).
struct ClipPropertyCurve {
    std::string path;      // from the animated object: "" itself, "Icon/Glow" below it
    std::string property;  // e.g. "alpha", "position.x", "color.a"
    AnimationCurve curve;
};

// A clip as far as the logic needs it: its length, its parameter curves and
// its property curves (poses come with the renderer).
struct AnimationClipData {
    std::string name;
    float length = 1.0f;  // [Limit: > 0] [Units: s]
    bool loop = false;
    std::vector<ClipParameterCurve> curves;
    std::vector<ClipPropertyCurve> properties;
    // The clip's own time for a state's normalised time: clamped to the end,
    // or wrapped when looping. [Units: s]
    float TimeAt(float normalizedTime) const;
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = 0;  // index into AnimatorController::parameters
    float threshold = 0.0f;
};

struct AnimatorStateTransition {
    int destination = 0;  // state index in the layer
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the source state [Limit: >= 0]
    // Only for any-state transitions: may fire while already in the destination.
    bool canTransitionToSelf = false;
    std::vector<AnimatorCondition> conditions;  // all must hold
};

struct AnimatorState {
    std::string name;
    int32_t nameHash = 0;
    int clip = -1;                        // index into AnimatorController::clips, or -1 (a 1 s empty state)
    float speed = 1.0f;                   // [Limit: >= 0]
    std::vector<std::string> behaviours;  // names bound by Animator::BindBehaviours
    std::vector<AnimatorStateTransition> transitions;  // checked in order
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1.0f;  // [Limit: 0..1]
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;  // checked before the state's own
};

struct AnimatorController {
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimationClipData> clips;
    std::vector<AnimatorControllerLayer> layers;

    // Index of the parameter with that id, or -1.
    int FindParameter(int32_t nameHash) const;
    // The clip of that name, or null.
    const AnimationClipData* FindClip(const std::string& name) const;
};

}  // namespace Oradun::Engine
