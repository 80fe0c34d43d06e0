/*
 * Flies a rocket from its start position to a target object while enabled. Enabling records the
 * launch time, and Update computes the position afresh from the elapsed time, so a moving target
 * is followed. Disabling leaves an explosion and puts the rocket back.
 */
#include "client/game/world/objects/BigRoket.h"

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace MMO::Client::Vantor::World::Objects {

using namespace Oradun::Engine;

Vector3 BigRoket::FlightPosition(const Vector3& start, const Vector3& target, float seconds) {
    const float t = seconds / kFlightSeconds;
    // The arc term vanishes at both ends: with start.y 10 and t 0.5, aim.y is 10 + 5 * kArc and
    // the result 10 + 2.5 * kArc. The target's height is not used.
    const Vector3 aim{target.x, start.y + kArc * (1.0f - t) * start.y, target.z};
    return Vector3::Lerp(start, aim, t);
}

void BigRoket::OnStart() {
    m_vStartPosition = GetTransform().Position();
    m_haveStart = true;
}

void BigRoket::OnEnabledChanged() {
    if (Enabled()) {
        Object().SetActive(true);
        m_fLaunchTime = GetScene().Context().Clock().Time();
        return;
    }
    Oradun::Engine::Scene& scene = GetScene();
    if (explosionEffect) {
        InstantiateParams at;
        // Read before the rocket returns to its start, so the explosion appears where it was
        // switched off.
        at.position = GetTransform().Position();
        at.rotation = Quaternion::Identity();
        if (SceneObject* boom = Instantiate(scene, *explosionEffect, at))
            scene.Destroy(boom->Handle(), kExplosionSeconds);
    }
    Object().SetActive(false);
    // Switched off before it ever started, it still stands at its start.
    if (m_haveStart) GetTransform().SetPosition(m_vStartPosition);
}

void BigRoket::Update() {
    SceneObjectWrapper* target = targetObject.get();
    if (!target) {
        // A level authoring fault: said once; the rocket waits where it is.
        if (!m_missingTargetReported)
            GetScene().Context().Log().LogError("BigRoket " + Object().Name() + ": no target object");
        m_missingTargetReported = true;
        return;
    }
    const float flight = GetScene().Context().Clock().Time() - m_fLaunchTime;
    GetTransform().SetPosition(FlightPosition(m_vStartPosition, target->GetTransform().Position(), flight));
}

}  // namespace MMO::Client::Vantor::World::Objects
