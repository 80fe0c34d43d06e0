/*
 * Drives a bot while its state graph sits in a state: waiting, chasing a target, walking a path or
 * attacking. Entering a state finds the AiSimplePlayer on the animator's object and keeps it in
 * m_parent, which later updates and exits work through. Targets, paths and the navigation agent
 * come from that component, and requests to the server go out through its SendRequest.
 */
#include "battle/ai/AiStates.h"

#include "battle/ai/AiControll.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/weapons/WeaponController.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects::AI::States {

using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;
using EAiReqType = AiControll::EAiReqType;

// OnEnter runs only when the component was found, so its overrides use m_parent without a check.
// Updates and exits can still be called without it and must test for null first.
void AiState::OnStateEnter(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo&,
                           int) {
    Oradun::Engine::AnimatorComponent* owner = animator.Owner();
    m_parent = owner ? owner->Object().GetComponent<AiSimplePlayer>() : nullptr;
    if (m_parent) OnEnter(animator);
}

float AiState::Now() const {
    return m_parent->GetScene().Context().Clock().Time();
}
float AiState::DeltaTime() const {
    return m_parent->GetScene().Context().Clock().DeltaTime();
}
void AiState::AgentOn(bool on) const {
    if (m_parent && m_parent->m_navAgent) m_parent->m_navAgent->SetEnabled(on);
}

// ---- Idle -----------------------------------------------------------------------

void Idle::OnEnter(Oradun::Engine::Animator&) {
    AgentOn(true);
    // The wait starts at entry, so the first request goes out more than a second later: entered at
    // 10.0, nothing is sent up to and including 11.0.
    m_oldReqTime = Now();
}

void Idle::OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (!m_parent) return;
    const float now = Now();
    if (now - m_oldReqTime <= kRequestPeriod) return;
    m_oldReqTime = now;
    m_parent->SendRequest(EAiReqType::eNEED_NEXT_NAV_POINT);
}

// ---- MoveToTarget ---------------------------------------------------------------

void MoveToTarget::OnEnter(Oradun::Engine::Animator&) {
    AgentOn(true);
    auto* agent = m_parent->m_navAgent;
    if (!agent) return;
    if (ItemView* target = m_parent->ActiveTarget()) agent->SetDestination(target->GetTransform().Position());
    // Clears the stop that Patrol's Break or an earlier exit from this state left on the agent.
    agent->SetStopped(false);
}

void MoveToTarget::OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (!m_parent || !m_parent->m_navAgent) return;
    if (ItemView* target = m_parent->ActiveTarget())
        m_parent->m_navAgent->SetDestination(target->GetTransform().Position());
}

void MoveToTarget::OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (m_parent && m_parent->m_navAgent) m_parent->m_navAgent->SetStopped(true);
}

// ---- Patrol ---------------------------------------------------------------------

void Patrol::Break(Oradun::Engine::Animator& animator) const {
    if (m_parent->m_navAgent) m_parent->m_navAgent->SetStopped(true);
    m_parent->CurrentTargetPointId = -1;
    animator.SetTrigger(AiControll::PORT_Break);
}

void Patrol::OnEnter(Oradun::Engine::Animator& animator) {
    m_pathIndex = 0;
    const std::vector<Vector3>* path = m_parent->Path();
    auto* agent = m_parent->m_navAgent;
    if (path && !path->empty()) {
        AgentOn(true);
        if (agent) {
            agent->SetDestination((*path)[0]);
            agent->SetStopped(false);
            agent->SetUpdateRotation(true);
        }
        return;
    }
    Break(animator);
}

void Patrol::OnStateUpdate(Oradun::Engine::Animator& animator, const Oradun::Engine::AnimatorStateInfo&,
                           int) {
    if (!m_parent) return;
    auto* agent = m_parent->m_navAgent;
    if (LevelObjects::ForeignPlayer* view = m_parent->ForeignPlayer) {
        const Vector3 v = agent ? agent->Velocity() : Vector3{};
        // Turns the world velocity into the view's own frame, so x is sideways and z is forward: a
        // robot facing and moving along world x gets (0, 0, 1). The speed is passed separately, as
        // v.Magnitude().
        const Vector3 local =
            (Quaternion::Inverse(view->GetTransform().Rotation()) * v.Normalized()).Normalized();
        view->AnimController().UpdateSpeed(v.Magnitude(), local.x, local.z);
    }
    if (!agent || agent->PathPending() || agent->RemainingDistance() > agent->stoppingDistance) return;
    const std::vector<Vector3>* path = m_parent->Path();
    // With three points, entry heads for index 0, arrivals move on to 1 and 2, and the third
    // arrival makes the index 3, which ends the patrol.
    ++m_pathIndex;
    if (path && m_pathIndex < int(path->size())) {
        agent->SetDestination((*path)[size_t(m_pathIndex)]);
        return;
    }
    m_parent->ClearPath();
    Break(animator);
}

void Patrol::OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    // Sent whether the path was walked to its end or the graph left early.
    if (m_parent) m_parent->SendRequest(EAiReqType::eNEED_NEXT_NAV_POINT);
}

// ---- SimpleAttack ---------------------------------------------------------------

void SimpleAttack::OnStateUpdate(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (!m_parent) return;
    LevelObjects::ForeignPlayer* view = m_parent->ForeignPlayer;
    if (view) view->AnimController().UpdateSpeed(0.0f, 0.0f, 0.0f);
    ItemView* target = m_parent->ActiveTarget();
    WeaponController* weapon = m_parent->FirstWeapon();
    Oradun::Engine::Transform* spawn = weapon ? weapon->BulletSpawnPoint() : nullptr;
    if (!target || !spawn || !view) return;
    const Vector3 aim = target->GetTransform().Position() + Vector3{0.0f, AiControll::kTargetAimHeight, 0.0f};
    const Vector3 v = aim - spawn->Position();
    Oradun::Engine::Transform& body = view->GetTransform();
    // The turn is capped by frame time: a 0.02 s frame turns the body by at most 1.8 degrees.
    body.SetRotation(
        Quaternion::RotateTowards(body.Rotation(), Quaternion::LookRotation(v), kTurnSpeed * DeltaTime()));
    if (Vector3::Angle(spawn->Forward(), v) < kFireAngle) {
        m_parent->SendRequest(EAiReqType::eATTACK_TARGET_BEGIN, m_parent->GetTransform().Position());
        // Computed before the spawn point is turned, so it lies along the current muzzle direction
        // at the target's distance. At 20 m and nearly 10 degrees off, that is about 3.5 m from
        // the aim point.
        weapon->SetRayTargetPoint(spawn->Position() + spawn->Forward() * v.Magnitude(), false);
        spawn->SetRotation(Quaternion::LookRotation(aim - spawn->Position()));
        weapon->BeginFire();
    } else {
        m_parent->SendRequest(EAiReqType::eATTACK_TARGET_END, m_parent->GetTransform().Position());
        weapon->EndFire(false);
    }
}

// Leaving while on target must end the fire here, since no further update of this state would do
// it.
void SimpleAttack::OnStateExit(Oradun::Engine::Animator&, const Oradun::Engine::AnimatorStateInfo&, int) {
    if (!m_parent) return;
    if (WeaponController* weapon = m_parent->FirstWeapon()) weapon->EndFire(false);
    m_parent->SendRequest(EAiReqType::eATTACK_TARGET_END, m_parent->GetTransform().Position());
}

}  // namespace LevelObjects::AI::States
