/*
 * Turns walk-state updates into alternating footfalls, each with an effect at the foot and a call
 * to the rig. Awake finds the feet, the rig and the effect template, and Start gives the animator
 * a way to make the proxy by name. The proxy looks up its component on state entry and passes
 * updates on through a weak pointer. Two landing flags, cleared on entry, let one foot fire only
 * once until the other has fired.
 */
#include "battle/movement/RoboAnimationEffects.h"

#include <cmath>

#include "app/assets/Factory.h"
#include "battle/movement/RoboIK.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects {

using Oradun::Engine::Transform;

void RoboAnimationEffects::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<RoboAnimationEffects>(
        "RoboAnimationEffects",
        {Field("m_legLandingEffectPref", &RoboAnimationEffects::m_legLandingEffectName),
         Field("m_Leg_R", &RoboAnimationEffects::m_legRName),
         Field("m_Leg_L", &RoboAnimationEffects::m_legLName),
         Field("m_leg_R_time", &RoboAnimationEffects::m_leg_R_time),
         Field("m_leg_L_time", &RoboAnimationEffects::m_leg_L_time)});
}

void RoboAnimationEffects::Awake() {
    Transform& root = GetTransform();
    if (!m_Leg_R) m_Leg_R = FindBelow(root, m_legRName);
    if (!m_Leg_L) m_Leg_L = FindBelow(root, m_legLName);
    if (!m_IK) m_IK = Object().GetComponent<RoboIK>();
    auto& ctx = GetScene().Context();
    // A template that fails to load is logged and the pointer stays null. Spawn then does nothing,
    // while the rig still hears the landings.
    if (!m_legLandingEffectPref && !m_legLandingEffectName.empty()) {
        m_legLandingEffectPref =
            ctx.Module<Oradun::Engine::AssetStore>().LoadTemplate(m_legLandingEffectName);
        if (!m_legLandingEffectPref)
            ctx.Log().LogError("RoboAnimationEffects: no effect " + m_legLandingEffectName);
    }
}

void RoboAnimationEffects::Start() {
    auto* anim = Object().GetComponent<Oradun::Engine::AnimatorComponent>();
    Oradun::Engine::Animator* animator = anim ? anim->GetAnimator() : nullptr;
    if (!animator) return;
    animator->BindBehaviours(
        [](const std::string& name) -> std::shared_ptr<Oradun::Engine::StateMachineBehaviour> {
            if (name == kProxyName) return std::make_shared<RoboAnimProxy>();
            return nullptr;
        });
}

// With the default phases 0.1 and 0.6, a normalised time of 2.35 gives t = 0.35 and a right
// footfall, and 2.7 gives 0.7 and a left one. The comparisons are strict, so t equal to
// m_leg_R_time fires neither foot.
void RoboAnimationEffects::OnStateUpdate(const Oradun::Engine::AnimatorStateInfo& info) {
    const float t = info.normalizedTime - std::floor(info.normalizedTime);
    if (!m_rightLanding && m_leg_L_time < t && t < m_leg_R_time) {
        Spawn(m_Leg_R);
        m_rightLanding = true;
        m_leftLanding = false;
        if (m_IK) m_IK->OnRightLanding();
    }
    if (!m_leftLanding && t > m_leg_R_time) {
        Spawn(m_Leg_L);
        m_leftLanding = true;
        m_rightLanding = false;
        if (m_IK) m_IK->OnLeftLanding();
    }
}

void RoboAnimationEffects::Spawn(Transform* at) {
    if (!at || !m_legLandingEffectPref) return;
    auto* factory = GetScene().Context().FindModule<Battle::Factory>();
    if (factory)
        factory->SpawnEffect(m_legLandingEffectPref, at->Position(), Oradun::Engine::Quaternion::Identity(),
                             kEffectLife);
}

void RoboAnimProxy::OnStateEnter(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo&,
                                 int) {
    // Reset first, so an object without the effects component does not keep the one from an
    // earlier entry.
    m_effect.reset();
    Oradun::Engine::AnimatorComponent* owner = animator.Owner();
    auto* effect = owner ? owner->Object().GetComponent<RoboAnimationEffects>() : nullptr;
    if (!effect) return;
    m_effect = effect->Weak();
    // With both flags cleared, a state entered at t = 0.35 gives a right footfall on its first
    // update.
    effect->m_leftLanding = false;
    effect->m_rightLanding = false;
}

void RoboAnimProxy::OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo& info,
                                  int) {
    if (auto effect = m_effect.lock()) effect->OnStateUpdate(info);
}

}  // namespace LevelObjects
