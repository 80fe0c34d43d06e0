/*
 * Passes a robot's movement state to its animator through parameter hashes worked out once in
 * Init. The machine is looked up on each call from the owner's current visual, so a visual that
 * loads late or is replaced needs no new Init. Speed and roll reach only an active visual, while
 * grounded, fly and death are also written to an inactive one.
 */
#include "battle/views/AnimController.h"

#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/scene/SceneObject.h"

using Oradun::Engine::Animator;

namespace Scripts::Core {

void AnimController::Init(LevelObjects::ItemView* owner) {
    m_owner = owner;
    m_portSpeed = Animator::StringToHash("Speed_f");
    m_portDead = Animator::StringToHash("Death");
    m_portFire = Animator::StringToHash("Shoot_b");
    m_portReload = Animator::StringToHash("Reload_b");
    m_portItemType = Animator::StringToHash("WeaponType_int");
    m_portGrounded = Animator::StringToHash("Grounded_b");
    m_portBulletSpawn = Animator::StringToHash("BulletSpawn");
    m_portFly = Animator::StringToHash("Fly_b");
    m_portRollAngle = Animator::StringToHash("RollAngle_f");
    m_portSpeedMult = Animator::StringToHash("SpeedMult_f");
    m_portRotationState = Animator::StringToHash("RotationState_b");
}

Animator* AnimController::Machine() const {
    if (!m_owner) return nullptr;
    LevelObjects::TankView* view = m_owner->View();
    if (!view || !view->m_animator) return nullptr;
    return view->m_animator->GetAnimator();
}

Animator* AnimController::ActiveMachine() const {
    Animator* machine = Machine();
    if (!machine) return nullptr;
    // Needs no null checks: Machine() has just followed the same path to a result.
    LevelObjects::TankView* view = m_owner->View();
    return view->m_animator->Object().ActiveInHierarchy() ? machine : nullptr;
}

void AnimController::UpdateSpeed(float speed, float, float) {
    if (Animator* a = ActiveMachine()) a->SetFloat(m_portSpeed, speed);
}

void AnimController::UpdateRoll(float angle, bool inRotatitionState) {
    if (Animator* a = ActiveMachine()) {
        a->SetFloat(m_portRollAngle, angle);
        a->SetBool(m_portRotationState, inRotatitionState);
    }
}

void AnimController::SetGrounded(bool val) {
    if (Animator* a = Machine()) a->SetBool(m_portGrounded, val);
}

void AnimController::SetFly(bool fly) {
    if (Animator* a = Machine()) a->SetBool(m_portFly, fly);
}

void AnimController::SetDead(bool dead) {
    Animator* a = Machine();
    if (!a) return;
    // Must come before the writes below, because going back to the defaults afterwards could undo
    // them.
    if (!dead) a->Rebind();
    a->SetBool(m_portDead, dead);
    // Layer 1 has no weight while dead, so it adds nothing to the death pose.
    a->SetLayerWeight(1, dead ? 0.0f : 1.0f);
}

float AnimController::GetSpeedMult() const {
    Animator* a = Machine();
    // 1 is neutral for a factor, so callers can multiply without checking for a visual.
    return a ? a->GetFloat(m_portSpeedMult) : 1.0f;
}

}  // namespace Scripts::Core
