/*
 * Places the zone's ring and blends its shading with a per-frame routine. A change of centre or
 * radius moves the ring, then replaces the running routine, so at most one is at work. Disabling
 * and destruction stop it as well.
 */
#include "client/game/world/objects/GameZone.h"

#include "client/game/world/objects/LevelEffects.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/Scene.h"

namespace MMO::Server::World::Objects {

using namespace Oradun::Engine;
using MMO::Client::Vantor::World::Objects::FindLive;

// The routine reads and writes this object's members, so it must not outlive it.
GameZone::~GameZone() {
    StopRadiusRoutine();
}

bool GameZone::RadiusRoutineRunning() const {
    return m_radiusRoutine.Valid() && GetScene().Context().Routines().IsRunning(m_radiusRoutine);
}

void GameZone::SetDeadZone(float x, float z, float r) {
    if (m_sceneMaterial) m_sceneMaterial->SetVector(kDeadZoneParams, {x, 0.0f, z, r});
}

void GameZone::OnObjEnable() {
    SetDeadZone(0.0f, 0.0f, kOpenRadius);
}

void GameZone::OnObjDisable() {
    // An inactive object runs no routines.
    StopRadiusRoutine();
    SetDeadZone(0.0f, 0.0f, kOpenRadius);
}

void GameZone::OnPropertyChanged(const std::string& strName) {
    if (strName != "centerX" && strName != "centerY" && strName != "radius") return;
    if (SceneObject* ring = FindLive(GetScene(), m_view)) {
        ring->SetActive(true);
        ring->GetTransform().SetPosition({centerX, kRingHeight, centerY});
    }
    m_ringRadius = radius;
    StopRadiusRoutine();
    m_radiusRoutine =
        GetScene().Context().Routines().Start(Owner(), RadiusRoutine(radius), "GameZone radius");
}

void GameZone::StopRadiusRoutine() {
    if (!m_radiusRoutine.Valid()) return;
    GetScene().Context().Routines().Stop(m_radiusRoutine);
    m_radiusRoutine = {};
}

// Runs until stopped, even after the target is reached. The radius is fixed at the start, while
// the centre is read anew each frame.
Routine GameZone::RadiusRoutine(float target) {
    for (;;) {
        // Clamped so that a frame longer than one second lands on the target instead of passing
        // it. At 0.02 s a shown radius of 1000 heading for 500 becomes 990, then 980.2.
        const float k = Mathf::Clamp01(GetScene().Context().Clock().DeltaTime());
        m_oldRadius = Mathf::Lerp(m_oldRadius, target, k);
        m_oldCenter = {Mathf::Lerp(m_oldCenter.x, centerX, k), Mathf::Lerp(m_oldCenter.y, centerY, k)};
        SetDeadZone(m_oldCenter.x, m_oldCenter.y, m_oldRadius);
        co_await NextFrame{};
    }
}

}  // namespace MMO::Server::World::Objects
