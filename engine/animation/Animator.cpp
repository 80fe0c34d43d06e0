#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/EngineContext.h"

namespace Oradun::Engine {

using T = AnimatorControllerParameterType;
using M = AnimatorConditionMode;

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : m_controller(std::move(controller)) {
    if (!m_controller) throw AnimatorDataError("animator: no controller");
    m_values.resize(m_controller->parameters.size());
    for (const auto& p : m_controller->parameters) m_ids.push_back(p.nameHash);
    m_layers.resize(m_controller->layers.size());
    for (size_t l = 0; l < m_layers.size(); ++l)
        m_layers[l].behaviours.resize(m_controller->layers[l].states.size());
    Rebind();
}

int Animator::Index(int32_t id, T type) const {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return m_controller->parameters[i].type == type ? static_cast<int>(i) : -1;
    return -1;
}

void Animator::Record(int index) {
    if (!m_recording) return;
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
    if (layer < 0 || layer >= layerCount() || std::isnan(weight)) return;
    m_layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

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

void Animator::Rebind() {
    const auto& ps = m_controller->parameters;
    for (size_t i = 0; i < ps.size(); ++i)
        m_values[i] = {ps[i].defaultFloat, ps[i].defaultInt, ps[i].defaultBool};
    for (size_t l = 0; l < m_layers.size(); ++l) {
        LayerState& ls = m_layers[l];
        ls.weight = m_controller->layers[l].defaultWeight;
        ls.state = m_controller->layers[l].defaultState;
        ls.normalizedTime = 0.0f;
        ls.entered = false;
    }
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Value& v = m_values[c.parameter];
    switch (c.mode) {
        case M::If:
            return v.b;
        case M::IfNot:
            return !v.b;
        case M::Greater:
            return m_controller->parameters[c.parameter].type == T::Int
                       ? static_cast<float>(v.i) > c.threshold
                       : v.f > c.threshold;
        case M::Less:
            return m_controller->parameters[c.parameter].type == T::Int
                       ? static_cast<float>(v.i) < c.threshold
                       : v.f < c.threshold;
        case M::Equals:
            return static_cast<float>(v.i) == c.threshold;
        case M::NotEqual:
            return static_cast<float>(v.i) != c.threshold;
    }
    return false;
}

const AnimatorStateTransition* Animator::FindTransition(const LayerState& ls, int layer) const {
    auto ready = [&](const AnimatorStateTransition& t) {
        if (t.hasExitTime && ls.normalizedTime < t.exitTime) return false;
        for (const auto& c : t.conditions)
            if (!Holds(c)) return false;
        return true;
    };
    const AnimatorControllerLayer& data = m_controller->layers[layer];
    for (const auto& t : data.anyStateTransitions)
        if ((t.canTransitionToSelf || t.destination != ls.state) && ready(t)) return &t;
    for (const auto& t : data.states[ls.state].transitions)
        if (ready(t)) return &t;
    return nullptr;
}

void Animator::Notify(int layer, Call call) {
    LayerState& ls = m_layers[layer];
    if (ls.behaviours[ls.state].empty()) return;
    // A copy: a behaviour may attach others while it runs.
    auto list = ls.behaviours[ls.state];
    AnimatorStateInfo info = Info(ls, layer);
    for (const auto& b : list) {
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

void Animator::Fire(int layer, const AnimatorStateTransition& t) {
    // Triggers are consumed by the transition that read them, so one trigger
    // moves the graph once.
    for (const auto& c : t.conditions)
        if (m_controller->parameters[c.parameter].type == T::Trigger && m_values[c.parameter].b) {
            m_values[c.parameter].b = false;
            Record(c.parameter);
        }
    Notify(layer, Call::Exit);
    LayerState& ls = m_layers[layer];
    ls.state = t.destination;
    ls.normalizedTime = 0.0f;
    Notify(layer, Call::Enter);
}

void Animator::ApplyCurves(const LayerState& ls, int layer) {
    int clip = m_controller->layers[layer].states[ls.state].clip;
    if (clip < 0) return;
    const AnimationClipData& c = m_controller->clips[clip];
    if (c.curves.empty()) return;
    float phase =
        c.loop ? ls.normalizedTime - std::floor(ls.normalizedTime) : std::min(ls.normalizedTime, 1.0f);
    float t = phase * c.length;
    for (const auto& pc : c.curves) {
        m_values[pc.parameter].f = pc.curve.Evaluate(t);
        Record(pc.parameter);
    }
}

void Animator::Update(float deltaTime) {
    if (!enabled) return;
    if (cullingMode == AnimatorCullingMode::CullCompletely && !m_visible) return;
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) deltaTime = 0.0f;
    for (int l = 0; l < layerCount(); ++l) {
        LayerState& ls = m_layers[l];
        bool justEntered = false;
        if (!ls.entered) {
            ls.entered = true;
            justEntered = true;
            Notify(l, Call::Enter);
        } else {
            const AnimatorState& s = m_controller->layers[l].states[ls.state];
            ls.normalizedTime += deltaTime * s.speed / StateLength(l, ls.state);
            if (const AnimatorStateTransition* t = FindTransition(ls, l)) {
                Fire(l, *t);
                justEntered = true;
            }
        }
        ApplyCurves(m_layers[l], l);
        if (!justEntered) Notify(l, Call::Update);
    }
}

void Animator::BindBehaviours(const BehaviourFactory& factory) {
    for (int l = 0; l < layerCount(); ++l) {
        const auto& states = m_controller->layers[l].states;
        for (size_t s = 0; s < states.size(); ++s)
            for (const auto& name : states[s].behaviours)
                if (auto b = factory(name)) m_layers[l].behaviours[s].push_back(std::move(b));
    }
}

bool Animator::AddBehaviour(int layer, std::string_view stateName,
                            std::shared_ptr<StateMachineBehaviour> behaviour) {
    if (layer < 0 || layer >= layerCount() || !behaviour) return false;
    int32_t id = StringToHash(stateName);
    const auto& states = m_controller->layers[layer].states;
    for (size_t s = 0; s < states.size(); ++s)
        if (states[s].nameHash == id) {
            m_layers[layer].behaviours[s].push_back(std::move(behaviour));
            return true;
        }
    return false;
}

float Animator::GetClipLength(const std::string& clipName) const {
    const AnimationClipData* c = m_controller->FindClip(clipName);
    return c ? c->length : 0.0f;
}

}  // namespace Oradun::Engine
