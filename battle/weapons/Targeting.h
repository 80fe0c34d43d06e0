#pragma once
// What shapes where a weapon's shots go: the targeting modules (made only
// for the weapons this client owns) decide whether the weapon may begin
// fire or fire by itself, which enemy it aims at, where its projectile
// leaves and in which direction; the scatter controller walks a recoil
// pattern, adds a movement-dependent random error and kicks the local
// camera. The camera decays its own kick once a frame (Camera3d).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/weapons/WeaponHooks.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class ComponentRegistry;
class Transform;
}  // namespace Oradun::Engine

namespace LevelObjects {

class ItemView;
class WeaponController;

class TargeringModule : public Oradun::Engine::Component, public ITargetingProgress {
public:
    enum class EState : int32_t { FIND = 0, TARGETING = 1, TARGET_LOCKED = 2, UNKNOWN = 3 };
    using Vector3 = Oradun::Engine::Vector3;

    TargeringModule() : Component(0, Oradun::Engine::kPassNone) {}

    WeaponController* m_weapon = nullptr;

    // Virtual operations, in slot order.
    virtual EState State() const { return EState::UNKNOWN; }
    virtual bool UseTarget() const { return true; }
    virtual void Init(WeaponController& weapon) { m_weapon = &weapon; }
    virtual bool IsCanAutoAttack() const { return false; }
    virtual void OnUpdate() {}
    virtual void OnShoot() {}
    float GetProgress() const override { return 0.0f; }
    // A robot view of an enemy; null when none.
    virtual ItemView* GetTarget() const { return nullptr; }
    virtual bool IsInTargeting() const { return false; }
    virtual Vector3 GetForwardDir(const Vector3& spawnPoint, const Vector3& defaultVal) const {
        (void)spawnPoint;
        return defaultVal;
    }
    virtual bool IsCanBeginFire() const { return false; }
    virtual std::optional<Vector3> GetBulletSpawnPoint() const { return std::nullopt; }

    // ITargetingProgress.
    bool IsFinding() const override { return State() == EState::FIND; }

protected:
    // The controller's own transform (on the mount, local zero): the cone
    // follows the mount, not the aimed view.
    Oradun::Engine::Transform* Base() const;
    float Now() const;
};

class MinePlaceTargeting : public TargeringModule {
public:
    bool UseTarget() const override { return false; }
    bool IsCanAutoAttack() const override { return true; }
    float GetProgress() const override { return 1.0f; }
    bool IsInTargeting() const override { return true; }
    bool IsCanBeginFire() const override { return true; }
    // The owner robot's root.
    std::optional<Vector3> GetBulletSpawnPoint() const override;
};

// The search and the target of the two lock modules.
class LockTargeting : public TargeringModule {
public:
    static constexpr float kFindInterval = 0.3f;  // [Units: s]
    static constexpr float kNoAngle = 9999.0f;

    float m_distance = 0.0f;
    float m_minDist = 0.0f;
    Oradun::Physics::LayerMask m_layerMask = 0;
    Oradun::Engine::ObjectHandle m_target;
    EState m_state = EState::FIND;
    float m_startTargetingTime = 0.0f;
    float m_oldFindTargetTime = 0.0f;

    EState State() const override { return m_state; }
    ItemView* Target() const;
    // The best candidate of a sphere search; null when none.
    ItemView* FindTarget() const;

protected:
    // The candidate's angle, or none when it is out of the cone. [Units: deg]
    virtual std::optional<float> AngleTo(const Vector3& targetPos) const = 0;
    // While finding, one search per kFindInterval; a target found starts the
    // targeting at `now`.
    void SearchWhenDue(float now);
    bool Alive(ItemView* target) const;
    float DistanceTo(ItemView& target) const;
};

class SelfTargetMissile : public LockTargeting {
public:
    float m_targetingTime = 0.0f;  // [Units: s]
    float m_angle = 0.0f;          // [Units: deg] half cone

    void OnUpdate() override;
    float GetProgress() const override;
    ItemView* GetTarget() const override { return Target(); }
    bool IsInTargeting() const override { return m_state != EState::TARGET_LOCKED; }
    bool IsCanBeginFire() const override { return m_state == EState::TARGET_LOCKED; }

protected:
    std::optional<float> AngleTo(const Vector3& targetPos) const override;
};

class UpTowerTargeting : public LockTargeting {
public:
    float m_angleH = 0.0f;  // [Units: deg] horizontal half cone
    float m_angleV = 0.0f;  // [Units: deg] vertical tolerance

    bool UseTarget() const override { return false; }
    void OnUpdate() override;
    float GetProgress() const override { return 1.0f; }
    ItemView* GetTarget() const override;
    bool IsInTargeting() const override { return m_state != EState::TARGET_LOCKED; }
    bool IsCanBeginFire() const override { return true; }
    Vector3 GetForwardDir(const Vector3& spawnPoint, const Vector3& defaultVal) const override;

protected:
    std::optional<float> AngleTo(const Vector3& targetPos) const override;
    bool InCone(const Vector3& targetPos) const;
};

class SniperTargeting : public TargeringModule {
public:
    static constexpr float kCheckInterval = 0.1f;  // [Units: s]

    float m_delayTime = 2.0f;  // [Units: s]
    bool m_changeViewModeOnCooldown = false;
    float m_oldCheckWeaponTime = 0.0f;
    float m_timeAccum = 0.0f;
    bool m_inFpsModeOnFire = false;

    void Init(WeaponController& weapon) override;
    bool IsCanAutoAttack() const override { return m_timeAccum > m_delayTime; }
    void OnUpdate() override;
    void OnShoot() override { m_timeAccum = 0.0f; }
    float GetProgress() const override { return m_timeAccum / m_delayTime; }
    bool IsInTargeting() const override { return true; }
    bool IsCanBeginFire() const override { return true; }
};

// The recoil pattern of a ray weapon, on its controller's object.
class ScatterController : public Oradun::Engine::Component {
public:
    using Vector2 = Oradun::Engine::Vector2;

    ScatterController() : Component(0, Oradun::Engine::kPassUpdate) {}

    float m_pointsProgressReturnTime = 0.0f;  // [Units: s]
    float m_move2IdleTime = 0.0f;
    float m_randomError = 0.0f;
    float m_randomErrorNotAIM = 0.0f;
    float m_moveRandomError = 0.0f;
    float m_cameraRecoil = 0.0f;
    float m_pointsZ = 1.0f;
    // Template field: "x:y,x:y,..."; parsed into m_points at Awake.
    std::string m_pointsText;
    std::vector<Vector2> m_points;
    Vector2 m_curPoint;
    int m_currPointsProgress = 0;
    float m_oldFireTime = 0.0f;
    float m_oldPointsDegrassTime = 0.0f;
    float m_currentRandomError = 0.0f;
    bool m_inFire = false;
    WeaponController* Owner = nullptr;

    // isLocalPlayer: the local avatar's weapon, whose shots kick the camera.
    Vector2 GetNextBulletScatter(bool increaseProgress, bool isLocalPlayer);
    Vector2 GetCurrPoint();
    Vector2 GetRandomScatter();
    float CurrentRandomErrorMult() const { return m_currentRandomError; }
    void OnBeginFire() { m_inFire = true; }
    void OnEndFire() { m_inFire = false; }
    // One frame's step: the pattern's way back and the random error.
    void Step(float deltaTime);

    // Pattern text "x:y,x:y"; none for a malformed one.
    static std::optional<std::vector<Vector2>> ParsePoints(const std::string& text);

protected:
    void Awake() override;
    void Update() override;

private:
    int ClampedIndex();
};

void RegisterTargeting(Oradun::Engine::ComponentRegistry& types);

}  // namespace LevelObjects
