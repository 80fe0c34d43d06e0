#pragma once
// A destructible prop of a level: it walks, stands as a tree or a water
// tower that breaks when it leans or falls, or is trash that breaks when a
// robot (a collider tagged "Player") touches its trigger (docs/scenery.md).
#include <cstdint>
#include <string>

#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Battle::Scenery {

enum class MoveMode : int32_t { NONE = 0, RANDOM_WALK = 1, TREE = 2, TRASH = 3, WATER_TOWER = 4, COUNT = 5 };

class DestructibleEnv : public Oradun::Engine::Component, public Oradun::Physics::IPhysicsEvents {
public:
    // A tree breaks when moved more than this on x or z, [Units: wu] or
    // leaning more than this. [Units: degrees]
    static constexpr float kTreeMoveLimit = 4.0f;
    static constexpr float kTreeLeanLimit = 45.0f;
    // A water tower breaks below this height. [Units: wu]
    static constexpr float kWaterTowerHeight = 4.5f;
    // [Units: s] how long the death effect stays: trash, tree and touch, water tower.
    static constexpr float kTrashEffectTime = 10.0f;
    static constexpr float kBreakEffectTime = 5.0f;
    static constexpr float kWaterTowerEffectTime = 8.0f;
    // [Units: s] trash without a death effect goes this late.
    static constexpr float kTrashDestroyDelay = 10.0f;
    // [Units: s] between walk steps.
    static constexpr float kWalkStep = 0.07f;

    DestructibleEnv() : Component(0, Oradun::Engine::kPassNone) {}

    // Set on the template; the mode as its int value.
    int32_t m_eMoveMode = int32_t(MoveMode::NONE);
    // [Units: wu] per walk step and the walk's range on x and z.
    float m_fSpeed = 0.0f;
    float m_fMoveDist = 0.0f;
    // Effect template name; empty: none.
    std::string m_deathEffect;
    bool m_bRest = false;
    int32_t CellPosX = 0;
    int32_t CellPosY = 0;

    MoveMode Mode() const;
    // True once the prop has broken (its destruction is under way).
    bool Broken() const { return m_broken; }

    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Oradun::Physics::Collider* other) override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Routine Walk();
    Oradun::Engine::Routine Tree();
    Oradun::Engine::Routine WaterTower();
    void NewDirection();
    void Face();
    // Spawns the death effect released after effectTime; false without one.
    bool SpawnDeathEffect(float effectTime, bool sleepBody);
    void Break(float destroyDelay);
    void SleepBody();

    Oradun::Engine::RoutineHandle m_routine;
    Oradun::Engine::Vector3 m_dir;
    float m_dirChangeTime = 0.0f;
    bool m_broken = false;
};

}  // namespace Battle::Scenery
