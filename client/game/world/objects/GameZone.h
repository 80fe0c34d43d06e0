#pragma once
// The shrinking zone of team battle royale. A centre or radius change moves
// the ring (a particle system) to the new circle at once, while the
// dead-zone shading of the level's shared material follows smoothly: each
// frame the shown circle closes a frame's duration worth of the way to the
// current one.
#include <memory>

#include "client/game/world/SceneObjectWrapper.h"
#include "client/game/world/objects/LevelMaterial.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Vector2.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/SynchPropertyAttribute.h"

namespace MMO::Server::World::Objects {

class GameZone : public MMO::Client::Vantor::World::Objects::SceneObjectWrapper {
public:
    using SceneObjectWrapper = MMO::Client::Vantor::World::Objects::SceneObjectWrapper;
    using LevelMaterial = MMO::Client::Vantor::World::Objects::LevelMaterial;

    static constexpr const char* kDeadZoneParams = "_DeadZoneParams";
    // [Units: wu] the ring's height above the ground.
    static constexpr float kRingHeight = 3.0f;
    // [Units: wu] the radius shown before the first change.
    static constexpr float kStartRadius = 1000.0f;
    // [Units: wu] the radius of the shading while the zone is off: it covers everything.
    static constexpr float kOpenRadius = 10000.0f;

    // [Units: wu, wu/s, s]
    float radius = 0.0f;
    float centerX = 0.0f;
    float centerY = 0.0f;
    float speed = 0.0f;
    float startDelay = 0.0f;
    float targetRadius = 0.0f;
    float targetCenterX = 0.0f;
    float targetCenterY = 0.0f;

    SYNCH_PROPERTIES_OF(GameZone, SceneObjectWrapper, radius, centerX, centerY, speed, startDelay,
                        targetRadius, targetCenterX, targetCenterY)
    RC_SCENE_OBJECT(GameZone)

    // Set in the level: the ring, the next circle's view, the level's shared material.
    Oradun::Engine::ObjectHandle m_view;
    Oradun::Engine::ObjectHandle m_targetView;
    std::shared_ptr<LevelMaterial> m_sceneMaterial;

    ~GameZone() override;

    // The circle the shading shows now.
    float ShownRadius() const { return m_oldRadius; }
    Oradun::Engine::Vector2 ShownCenter() const { return m_oldCenter; }
    // [Units: wu] the ring's emission circle: the particle model has no
    // emission shape yet, so the ring's radius is kept here for it.
    float RingRadius() const { return m_ringRadius; }
    bool RadiusRoutineRunning() const;

protected:
    void OnObjEnable() override;
    void OnObjDisable() override;
    void OnPropertyChanged(const std::string& strName) override;

private:
    Oradun::Engine::Routine RadiusRoutine(float target);
    void StopRadiusRoutine();
    void SetDeadZone(float x, float z, float r);

    float m_oldRadius = kStartRadius;
    Oradun::Engine::Vector2 m_oldCenter{0.0f, 0.0f};
    float m_ringRadius = 0.0f;
    Oradun::Engine::RoutineHandle m_radiusRoutine;
};

}  // namespace MMO::Server::World::Objects
