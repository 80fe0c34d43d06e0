/*
 * Runs an animation state graph: the constructor flattens the shared controller into index-linked
 * arrays, and Update walks the layers over them, advancing time, firing at most one transition per
 * layer, writing curve values into parameters and calling behaviours. The layers share one set of
 * parameter values, so a trigger consumed or a curve written by one layer is seen by the layers
 * after it in the same step. Setters store a value that transitions read at the next step, while
 * Play moves its layer at once. Behaviours run in the middle of a step and may call back into the
 * animator.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "engine/core/EngineContext.h"

namespace Oradun::Engine {

using T = AnimatorControllerParameterType;
using M = AnimatorConditionMode;

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : m_controller(std::move(controller)) {
    // Tested before the first dereference, because the other methods use m_controller without a
    // null test.
    if (!m_controller) throw AnimatorDataError("animator: no controller");
    m_values.resize(m_controller->parameters.size());
    for (const auto& p : m_controller->parameters) {
        m_ids.push_back(p.nameHash);
        m_types.push_back(p.type);
    }
    m_layers.resize(m_controller->layers.size());
    // One behaviour list per state, sized here so that Notify and AddBehaviour can index it by
    // state.
    for (size_t l = 0; l < m_layers.size(); ++l)
        m_layers[l].behaviours.resize(m_controller->layers[l].states.size());
    // BuildStep has to come first: Rebind enters the default states, and Enter reads the layer
    // offsets built here.
    BuildStep();
    Rebind();
}

// Appends to the step arrays, so it must run once. Links between them are indices because the
// vectors still grow, while curve pointers lead into the controller, which m_controller keeps
// alive. States of successive layers lie end to end: with layers of 3 and 2 states, firstState is
// 0 and 3, and state 1 of the second layer is entry 4.
void Animator::BuildStep() {
    const auto& params = m_controller->parameters;
    auto condition = [&](const AnimatorCondition& c) {
        const T type = params[size_t(c.parameter)].type;
        Test test = Test::True;
        switch (c.mode) {
            case M::If:
                test = Test::True;
                break;
            case M::IfNot:
                test = Test::False;
                break;
            case M::Greater:
                // The parameter's type picks the comparison once here, so Holds need not look at
                // types during a step.
                test = type == T::Int ? Test::IntGreater : Test::FloatGreater;
                break;
            case M::Less:
                test = type == T::Int ? Test::IntLess : Test::FloatLess;
                break;
            case M::Equals:
                test = Test::IntEquals;
                break;
            case M::NotEqual:
                test = Test::IntNotEqual;
                break;
        }
        return StepCondition{uint32_t(c.parameter), test, type == T::Trigger, c.threshold};
    };
    auto add = [&](const AnimatorStateTransition& t) {
        // Minus infinity lets the exit-time test in FindTransition pass without a separate flag,
        // and the Always condition stays in place when the transition lists none.
        StepTransition st{t.hasExitTime ? t.exitTime : -std::numeric_limits<float>::infinity(),
                          t.destination,
                          {0, Test::Always, false, 0.0f},
                          uint32_t(m_stepConditions.size()),
                          0};
        // With three conditions, the first goes into the transition and the other two into
        // m_stepConditions, giving moreCount 2.
        for (size_t i = 0; i < t.conditions.size(); ++i)
            if (i == 0)
                st.first = condition(t.conditions[0]);
            else
                m_stepConditions.push_back(condition(t.conditions[i]));
        st.moreCount = uint32_t(m_stepConditions.size()) - st.moreConditions;
        m_stepTransitions.push_back(st);
    };
    for (const auto& layer : m_controller->layers) {
        m_stepLayers.push_back({uint32_t(m_stepStates.size())});
        for (size_t si = 0; si < layer.states.size(); ++si) {
            const AnimatorState& state = layer.states[si];
            StepState ss{};
            ss.speed = state.speed;
            ss.length = 1.0f;
            if (state.clip >= 0) {
                const AnimationClipData& clip = m_controller->clips[size_t(state.clip)];
                ss.length = clip.length;
                ss.loop = clip.loop;
                if (!clip.curves.empty()) ss.curves = &clip.curves;
            }
            // Any-state transitions are copied into the range of the states they may leave, ahead
            // of the state's own, so they win when both could fire.
            ss.firstTransition = uint32_t(m_stepTransitions.size());
            // An any-state transition does not fire into the state it
            // starts from unless it says so.
            for (const auto& t : layer.anyStateTransitions)
                if (t.canTransitionToSelf || size_t(t.destination) != si) add(t);
            for (const auto& t : state.transitions) add(t);
            ss.transitionCount = uint32_t(m_stepTransitions.size()) - ss.firstTransition;
            m_stepStates.push_back(ss);
        }
    }
}

// The first matching id decides: if its type differs, the result is -1 and the search stops.
// GetBool therefore asks twice, once per type.
int Animator::Index(int32_t id, T type) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return m_types[i] == type ? static_cast<int>(i) : -1;
    return -1;
}

void Animator::Record(int index) {
    if (!m_recording) return;  // the index forms test this inline
    const auto& p = m_controller->parameters[index];
    const Value& v = m_values[index];
    float value = p.type == T::Float ? v.f : p.type == T::Int ? static_cast<float>(v.i) : (v.b ? 1.0f : 0.0f);
    m_writes.push_back({p.nameHash, p.type, value});
}

void Animator::SetFloat(int32_t id, float value) {
    int i = Index(id, T::Float);
    if (i < 0) return;
    m_values[i].f = value;
    Record(i);
}

void Animator::SetInteger(int32_t id, int32_t value) {
    int i = Index(id, T::Int);
    if (i < 0) return;
    m_values[i].i = value;
    Record(i);
}

void Animator::SetBool(int32_t id, bool value) {
    int i = Index(id, T::Bool);
    if (i < 0) return;
    m_values[i].b = value;
    Record(i);
}

// The trigger stays set across updates until a transition that reads it fires, ResetTrigger clears
// it or Rebind restores the default. Setting it twice before that still counts as one.
void Animator::SetTrigger(int32_t id) {
    int i = Index(id, T::Trigger);
    if (i < 0) return;
    m_values[i].b = true;
    Record(i);
}

void Animator::ResetTrigger(int32_t id) {
    int i = Index(id, T::Trigger);
    if (i < 0) return;
    m_values[i].b = false;
    Record(i);
}

float Animator::GetFloat(int32_t id) const {
    int i = Index(id, T::Float);
    return i < 0 ? 0.0f : m_values[i].f;
}

int32_t Animator::GetInteger(int32_t id) const {
    int i = Index(id, T::Int);
    return i < 0 ? 0 : m_values[i].i;
}

bool Animator::GetBool(int32_t id) const {
    int i = Index(id, T::Bool);
    if (i < 0) i = Index(id, T::Trigger);
    return i >= 0 && m_values[i].b;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return m_layers[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // NaN is turned away here because clamp would let it through.
    if (layer < 0 || layer >= layerCount() || std::isnan(weight)) return;
    m_layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

// Uses the same 1 s for a state without a clip as BuildStep, so the reported length matches the
// one that advances time. Callers check the layer index.
float Animator::StateLength(int layer, int state) const {
    int clip = m_controller->layers[layer].states[state].clip;
    return clip < 0 ? 1.0f : m_controller->clips[clip].length;
}

AnimatorStateInfo Animator::Info(const LayerState& ls, int layer) const {
    const AnimatorState& s = m_controller->layers[layer].states[ls.state];
    AnimatorStateInfo info;
    info.shortNameHash = s.nameHash;
    info.normalizedTime = ls.normalizedTime;
    info.length = StateLength(layer, ls.state);
    info.speed = s.speed;
    info.loop = s.clip >= 0 && m_controller->clips[s.clip].loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return Info(m_layers[layer], layer);
}

const AnimationClipData* Animator::GetCurrentClip(int layer) const {
    if (layer < 0 || layer >= layerCount()) return nullptr;
    const AnimatorState& s =
        m_controller->layers[size_t(layer)].states[size_t(m_layers[size_t(layer)].state)];
    return s.clip >= 0 ? &m_controller->clips[size_t(s.clip)] : nullptr;
}

// Playing the state the layer is already in restarts it, with exit and enter calls.
bool Animator::Play(std::string_view stateName, int layer) {
    if (layer < 0 || layer >= layerCount()) return false;
    const int32_t hash = StringToHash(stateName);
    const auto& states = m_controller->layers[size_t(layer)].states;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].nameHash != hash) continue;
        LayerState& ls = m_layers[size_t(layer)];
        const bool wasEntered = ls.entered;
        // A layer that has not been entered sent no enter call, so it gets no exit call either.
        if (wasEntered && ls.behaviourCount) Notify(layer, Call::Exit);
        Enter(ls, layer, int(i));
        ls.normalizedTime = 0.0f;
        // Set before the enter call, so that the next Update advances time instead of entering the
        // state a second time.
        ls.entered = true;
        if (ls.behaviourCount) Notify(layer, Call::Enter);
        return true;
    }
    return false;
}

// Attached behaviours stay, and the restored parameter values are not recorded as writes.
void Animator::Rebind() {
    const auto& ps = m_controller->parameters;
    for (size_t i = 0; i < ps.size(); ++i)
        m_values[i] = {ps[i].defaultFloat, ps[i].defaultInt, ps[i].defaultBool};
    for (size_t l = 0; l < m_layers.size(); ++l) {
        LayerState& ls = m_layers[l];
        ls.weight = m_controller->layers[l].defaultWeight;
        Enter(ls, int(l), m_controller->layers[l].defaultState);
        ls.normalizedTime = 0.0f;
        ls.entered = false;
    }
}

bool Animator::Holds(const StepCondition& c) const {
    const Value& v = m_values[c.parameter];
    switch (c.test) {
        case Test::Always:
            return true;
        case Test::True:
            return v.b;
        case Test::False:
            return !v.b;
        case Test::FloatGreater:
            return v.f > c.threshold;
        case Test::FloatLess:
            return v.f < c.threshold;
        case Test::IntGreater:
            // Thresholds are floats, so ints are converted for the comparison, which is exact for
            // magnitudes up to 16777216.
            return static_cast<float>(v.i) > c.threshold;
        case Test::IntLess:
            return static_cast<float>(v.i) < c.threshold;
        case Test::IntEquals:
            return static_cast<float>(v.i) == c.threshold;
        case Test::IntNotEqual:
            return static_cast<float>(v.i) != c.threshold;
    }
    // A new Test value needs its own case above, since reaching this point is undefined behaviour.
    __builtin_unreachable();  // every test is made by BuildStep
}

// Returns the first transition in stored order whose exit time is reached and whose conditions
// hold, or null. The time is not wrapped for loops: an exit time of 0.75 blocks at 0.5, passes at
// 0.8 and still passes at 1.2. The pointer stays valid because the array does not change after
// BuildStep.
const Animator::StepTransition* Animator::FindTransition(const StepState& s, float normalizedTime) const {
    const StepTransition* t = m_stepTransitions.data() + s.firstTransition;
    for (const StepTransition* end = t + s.transitionCount; t != end; ++t) {
        if (normalizedTime < t->exitTime || !Holds(t->first)) continue;
        if (t->moreCount == 0) return t;
        const StepCondition* c = m_stepConditions.data() + t->moreConditions;
        const StepCondition* cend = c + t->moreCount;
        while (c != cend && Holds(*c)) ++c;
        if (c == cend) return t;
    }
    return nullptr;
}

void Animator::Notify(int layer, Call call) {
    LayerState& ls = m_layers[layer];
    if (ls.behaviourCount == 0 || ls.behaviours[ls.state].empty()) return;
    // A copy: a behaviour may attach others while it runs.
    auto list = ls.behaviours[ls.state];
    // Taken once before the calls, so the whole list sees the same snapshot even if one behaviour
    // moves the layer.
    AnimatorStateInfo info = Info(ls, layer);
    for (const auto& b : list) {
        // A throwing behaviour is reported and the rest of the list still runs. Exceptions not
        // derived from std::exception pass through to the caller.
        try {
            switch (call) {
                case Call::Enter:
                    b->OnStateEnter(*this, info, layer);
                    break;
                case Call::Update:
                    b->OnStateUpdate(*this, info, layer);
                    break;
                case Call::Exit:
                    b->OnStateExit(*this, info, layer);
                    break;
            }
        } catch (const std::exception& e) {
            Report(e);
        }
    }
}

void Animator::Report(const std::exception& e) const {
    if (m_errorSink)
        m_errorSink(e.what());
    else if (EngineContext* ctx = EngineContext::TryCurrent())
        ctx->Log().LogException(e, "animator state behaviour");
    else
        std::fprintf(stderr, "animator state behaviour: %s\n", e.what());
}

// Triggers are cleared before the exit calls, so one that a behaviour sets again in OnStateExit is
// kept for a later transition. Exit runs before Enter changes the state, so its info describes the
// state being left.
void Animator::Fire(int layer, const StepTransition& t) {
    // Triggers are consumed by the transition that read them, so one trigger
    // moves the graph once.
    auto consume = [this](const StepCondition& c) {
        // A trigger that is not set, as under an IfNot condition, is left alone and adds no
        // recorded write.
        if (c.trigger && m_values[c.parameter].b) {
            m_values[c.parameter].b = false;
            Record(int(c.parameter));
        }
    };
    consume(t.first);
    const StepCondition* c = m_stepConditions.data() + t.moreConditions;
    for (const StepCondition* end = c + t.moreCount; c != end; ++c) consume(*c);
    LayerState& ls = m_layers[layer];
    if (ls.behaviourCount) Notify(layer, Call::Exit);
    Enter(ls, layer, t.destination);
    // Time past the exit point is dropped: leaving at 1.03 starts the new state at 0, not 0.03.
    ls.normalizedTime = 0.0f;
    if (ls.behaviourCount) Notify(layer, Call::Enter);
}

// Keeps state and its flattened index in agreement, so state changes must go through here. Time,
// the entered flag and behaviour calls are left to the caller.
void Animator::Enter(LayerState& ls, int layer, int state) {
    ls.state = state;
    ls.step = m_stepLayers[size_t(layer)].firstState + uint32_t(state);
}

inline void Animator::ApplyCurves(const LayerState& ls, const StepState& s) {
    const float nt = ls.normalizedTime;
    float phase;
    // A clip that does not loop stays at its end after time 1. A looping one keeps the fraction:
    // 2.25 gives 0.25, and -0.25 gives 0.75 through floor. The upper bound keeps the cast within
    // the range of int64_t.
    if (!s.loop)
        phase = std::min(nt, 1.0f);
    else if (nt >= 0.0f && nt < 9.0e18f)
        phase = nt - static_cast<float>(static_cast<int64_t>(nt));  // floor, for the times a layer reaches
    else
        phase = nt - std::floor(nt);
    const float t = phase * s.length;
    for (const auto& pc : *s.curves) {
        // Overwrites what a setter stored earlier. This layer has already chosen its transition,
        // so its conditions meet the new value at the next step.
        m_values[size_t(pc.parameter)].f = pc.curve.Evaluate(t);
        if (m_recording) Record(pc.parameter);
    }
}

void Animator::Update(float deltaTime) {
    if (!enabled) return;
    // A culled animator stands still: time does not advance and set triggers wait.
    if (cullingMode == AnimatorCullingMode::CullCompletely && !m_visible) return;
    // The negated test also catches NaN. A step of 0 still tests transitions, applies curves and
    // calls behaviours.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) deltaTime = 0.0f;
    const int layers = layerCount();
    for (int l = 0; l < layers; ++l) {
        LayerState& ls = m_layers[size_t(l)];
        bool justEntered = false;
        // The first step after Rebind just enters the state: no time passes and no transition is
        // tested, but curves are applied at time 0.
        if (!ls.entered) [[unlikely]] {
            ls.entered = true;
            justEntered = true;
            if (ls.behaviourCount) Notify(l, Call::Enter);
        } else {
            const StepState& s = m_stepStates[ls.step];
            // Normalised time counts clip lengths: 0.5 s at speed 2 on a 4 s clip adds 0.25.
            ls.normalizedTime += deltaTime * s.speed / s.length;
            if (s.transitionCount)
                if (const StepTransition* t = FindTransition(s, ls.normalizedTime)) {
                    Fire(l, *t);
                    justEntered = true;
                }
        }
        // The state after any transition (behaviours may have moved it on).
        const StepState& now = m_stepStates[ls.step];
        if (now.curves) ApplyCurves(ls, now);
        // A state entered in this step gets its first update call in the next one.
        if (!justEntered && ls.behaviourCount) Notify(l, Call::Update);
    }
}

// Names for which the factory returns null are skipped. Behaviours attached after a layer was
// entered get no enter call for the state it is in.
void Animator::BindBehaviours(const BehaviourFactory& factory) {
    for (int l = 0; l < layerCount(); ++l) {
        const auto& states = m_controller->layers[l].states;
        for (size_t s = 0; s < states.size(); ++s)
            for (const auto& name : states[s].behaviours)
                if (auto b = factory(name)) {
                    m_layers[l].behaviours[s].push_back(std::move(b));
                    // Counted over the whole layer, so that a step can skip Notify when no state
                    // has behaviours.
                    ++m_layers[l].behaviourCount;
                }
    }
}

// Attaches to the first state whose name hash matches. When called from a behaviour, the list
// being notified is a copy, so the addition is first called at a later notification.
bool Animator::AddBehaviour(int layer, std::string_view stateName,
                            std::shared_ptr<StateMachineBehaviour> behaviour) {
    if (layer < 0 || layer >= layerCount() || !behaviour) return false;
    int32_t id = StringToHash(stateName);
    const auto& states = m_controller->layers[layer].states;
    for (size_t s = 0; s < states.size(); ++s)
        if (states[s].nameHash == id) {
            m_layers[layer].behaviours[s].push_back(std::move(behaviour));
            ++m_layers[layer].behaviourCount;
            return true;
        }
    return false;
}

// A result of 0 does not tell an unknown clip from one of zero length.
float Animator::GetClipLength(const std::string& clipName) const {
    const AnimationClipData* c = m_controller->FindClip(clipName);
    return c ? c->length : 0.0f;
}

}  // namespace Oradun::Engine
