#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumList.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorHash.h"
#include "engine/animation/StateMachineBehaviour.h"

namespace Oradun::Engine {

class AnimatorComponent;

#define RC_ANIMATOR_CULLING_MODE_LIST(X) X(AlwaysAnimate, 0) X(CullUpdateTransforms, 1) X(CullCompletely, 2)
RC_ENUM(AnimatorCullingMode, int32_t, RC_ANIMATOR_CULLING_MODE_LIST)

// One parameter write, kept while recording is on (what tests read).
struct AnimatorParameterWrite {
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float value = 0.0f;  // bools and triggers as 0 or 1
};

// Plays one animation state graph: parameters by id, layers with weights, the
// current state of each layer with its normalised time, per-state behaviours
// and clip curves that drive float parameters. Update(dt) is the one step;
// the order inside it is documented in docs/engine-animation.md.
class Animator {
public:
    using BehaviourFactory = std::function<std::shared_ptr<StateMachineBehaviour>(const std::string& name)>;
    using ErrorSink = std::function<void(const std::string& message)>;

    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    static int32_t StringToHash(std::string_view name) { return Engine::StringToHash(name); }

    // Parameters. A write to an id the graph lacks, or of the wrong type, is
    // ignored; a read of such an id gives 0 / false.
    void SetFloat(int32_t id, float value);
    void SetInteger(int32_t id, int32_t value);
    void SetBool(int32_t id, bool value);
    void SetTrigger(int32_t id);
    void ResetTrigger(int32_t id);
    float GetFloat(int32_t id) const;
    int32_t GetInteger(int32_t id) const;
    bool GetBool(int32_t id) const;  // also a trigger that is set and not yet consumed
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetInteger(std::string_view name, int32_t value) { SetInteger(StringToHash(name), value); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool HasParameter(int32_t id) const { return m_controller->FindParameter(id) >= 0; }

    // The index forms, for code that sets parameters every frame: look the
    // index up once (the graph's parameter order, the same for every
    // animator of the graph) and pass it. An index outside the graph, or of
    // another type, is ignored like an unknown id.
    int ParameterIndex(int32_t id) const { return m_controller->FindParameter(id); }
    int ParameterIndex(std::string_view name) const { return ParameterIndex(StringToHash(name)); }
    void SetFloatAt(int index, float value) {
        if (!Is(index, AnimatorControllerParameterType::Float)) return;
        m_values[size_t(index)].f = value;
        if (m_recording) Record(index);
    }
    void SetIntegerAt(int index, int32_t value) {
        if (!Is(index, AnimatorControllerParameterType::Int)) return;
        m_values[size_t(index)].i = value;
        if (m_recording) Record(index);
    }
    void SetBoolAt(int index, bool value) {
        if (!Is(index, AnimatorControllerParameterType::Bool)) return;
        m_values[size_t(index)].b = value;
        if (m_recording) Record(index);
    }
    void SetTriggerAt(int index) {
        if (!Is(index, AnimatorControllerParameterType::Trigger)) return;
        m_values[size_t(index)].b = true;
        if (m_recording) Record(index);
    }
    void ResetTriggerAt(int index) {
        if (!Is(index, AnimatorControllerParameterType::Trigger)) return;
        m_values[size_t(index)].b = false;
        if (m_recording) Record(index);
    }
    float GetFloatAt(int index) const {
        return Is(index, AnimatorControllerParameterType::Float) ? m_values[size_t(index)].f : 0.0f;
    }
    int32_t GetIntegerAt(int index) const {
        return Is(index, AnimatorControllerParameterType::Int) ? m_values[size_t(index)].i : 0;
    }
    bool GetBoolAt(int index) const {
        return (Is(index, AnimatorControllerParameterType::Bool) ||
                Is(index, AnimatorControllerParameterType::Trigger)) &&
               m_values[size_t(index)].b;
    }

    // Layers. An index outside the graph reads 0 and writes nothing.
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);  // [Limit: 0..1] clamped; NaN ignored
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The clip of the layer's current state; null for a state without one.
    const AnimationClipData* GetCurrentClip(int layer) const;

    // Jumps the layer to the state of that name at normalised time 0 now:
    // the old state's behaviours get their exit, the new one's their enter.
    // False (nothing changes) when the layer has no such state.
    bool Play(std::string_view stateName, int layer = 0);

    // Parameters back to their defaults, layer weights back to theirs, every
    // layer back to its default state at time 0 (entered again at the next
    // update; no exit calls for the states left).
    void Rebind();

    // Whether the animator's renderer is seen; with CullCompletely an unseen
    // animator does not update at all.
    AnimatorCullingMode cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    void SetVisible(bool visible) { m_visible = visible; }
    bool visible() const { return m_visible; }
    bool enabled = true;

    // One step. [Units: s] [Limit: >= 0; negative and NaN count as 0]
    void Update(float deltaTime);

    // Behaviours: the factory is asked for each name the graph lists on a
    // state; AddBehaviour attaches one by state name. False: no such state.
    void BindBehaviours(const BehaviourFactory& factory);
    bool AddBehaviour(int layer, std::string_view stateName,
                      std::shared_ptr<StateMachineBehaviour> behaviour);

    // The length of a clip of the graph [Units: s], or 0 without it.
    float GetClipLength(const std::string& clipName) const;

    // Recording of parameter writes (calls from outside and curve writes alike).
    void SetRecording(bool on) { m_recording = on; }
    const std::vector<AnimatorParameterWrite>& recordedWrites() const { return m_writes; }
    void ClearRecordedWrites() { m_writes.clear(); }

    // Where a failing behaviour is reported (message of the exception);
    // without one, the current engine context's log.
    void SetErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

    const AnimatorController& controller() const { return *m_controller; }

    // The component holding this animator, through which a behaviour reaches
    // the animated object; null for an animator of its own.
    AnimatorComponent* Owner() const { return m_owner; }

private:
    struct Value {
        float f = 0.0f;
        int32_t i = 0;
        bool b = false;
    };
    struct LayerState {
        float weight = 1.0f;
        int state = 0;
        float normalizedTime = 0.0f;
        bool entered = false;
        uint32_t step = 0;          // m_stepStates index of state
        size_t behaviourCount = 0;  // over all its states
        std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours;  // per state
    };
    enum class Call { Enter, Update, Exit };

    // The graph as the step reads it, flattened once per animator: no
    // lookups through the controller's nested lists, and each condition
    // already knows how it compares.
    enum class Test : uint8_t {
        Always,  // a transition without conditions
        True,
        False,
        FloatGreater,
        FloatLess,
        IntGreater,
        IntLess,
        IntEquals,
        IntNotEqual
    };
    struct StepCondition {
        uint32_t parameter;
        Test test;
        bool trigger;  // consumed by the transition that fires
        float threshold;
    };
    // Most transitions have one condition: it is kept in the transition,
    // the others in m_stepConditions.
    struct StepTransition {
        float exitTime;  // -inf without an exit time
        int destination;
        StepCondition first;
        uint32_t moreConditions, moreCount;
    };
    struct StepState {
        float speed, length;  // length: the clip's, or 1 s without one
        bool loop;
        const std::vector<ClipParameterCurve>* curves;  // null: none
        // The layer's any-state transitions that may fire from here, then
        // the state's own, in file order.
        uint32_t firstTransition, transitionCount;
    };
    struct StepLayer {
        uint32_t firstState;
    };

    void BuildStep();
    bool Holds(const StepCondition& c) const;
    const StepTransition* FindTransition(const StepState& s, float normalizedTime) const;
    void Fire(int layer, const StepTransition& t);
    void Enter(LayerState& ls, int layer, int state);
    void ApplyCurves(const LayerState& ls, const StepState& s);

    int Index(int32_t id, AnimatorControllerParameterType type) const;
    bool Is(int index, AnimatorControllerParameterType type) const {
        return static_cast<unsigned>(index) < m_types.size() && m_types[size_t(index)] == type;
    }
    void Record(int index);
    void Notify(int layer, Call call);
    void Report(const std::exception& e) const;
    AnimatorStateInfo Info(const LayerState& ls, int layer) const;
    float StateLength(int layer, int state) const;

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<Value> m_values;  // per parameter
    std::vector<int32_t> m_ids;   // per parameter: its id, packed for the lookups by id
    std::vector<AnimatorControllerParameterType> m_types;  // per parameter
    std::vector<LayerState> m_layers;
    std::vector<StepCondition> m_stepConditions;
    std::vector<StepTransition> m_stepTransitions;
    std::vector<StepState> m_stepStates;
    std::vector<StepLayer> m_stepLayers;
    bool m_visible = true;
    bool m_recording = false;
    std::vector<AnimatorParameterWrite> m_writes;
    ErrorSink m_errorSink;
    friend class AnimatorComponent;
    AnimatorComponent* m_owner = nullptr;
};

}  // namespace Oradun::Engine
