#pragma once
// One physics scene: colliders, rigid bodies and capsule character
// controllers reached through handles, queries with layer masks, and a
// fixed step that reports contacts and trigger changes in a stable order.
// Single-threaded: the same calls in the same order give bit-for-bit the
// same results. Every public call checks its input; a refused call logs
// the reason as an error to the client's log and changes nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/EngineLog.h"
#include "engine/physics/PhysicsTypes.h"

namespace Oradun::Physics {

class BulletWorld;

struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};  // [Units: m/s^2] [Limit: |c| <= 1000]
    int subSteps = 1;                     // sub-steps per Simulate [Limit: 1..16]
};

class PhysicsWorld {
public:
    using EventHandler = std::function<void(const PhysicsEvent&)>;
    using CharacterHitHandler = std::function<void(const CharacterHit&)>;

    // Refusals go to log ("Physics: <call>: <reason>"); it must outlive the world.
    explicit PhysicsWorld(Engine::EngineLog& log, const PhysicsSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Receives the events of each sub-step in the order documented in
    // docs/physics.md, from inside Simulate.
    void SetEventHandler(EventHandler handler);

    // --- layers ---
    void SetLayerCollision(int a, int b, bool collide);  // [Limit: 0..31]
    bool GetLayerCollision(int a, int b) const;
    const CollisionMatrix& Matrix() const;
    Vector3 Gravity() const;

    // --- colliders ---
    ColliderId CreateCollider(const ColliderDesc& desc);  // none when refused
    void DestroyCollider(ColliderId id);
    bool IsValid(ColliderId id) const;
    bool SetColliderPose(ColliderId id, const ColliderPose& pose);
    bool SetColliderEnabled(ColliderId id, bool enabled);
    bool SetColliderTrigger(ColliderId id, bool isTrigger);
    bool SetColliderLayer(ColliderId id, int layer);
    std::optional<ColliderDesc> GetCollider(ColliderId id) const;  // current description
    // World-space axis-aligned bounds; none for a disabled or stale collider.
    struct Bounds {
        Vector3 min, max;
    };
    std::optional<Bounds> GetColliderBounds(ColliderId id) const;

    // --- rigid bodies ---
    BodyId CreateBody(const BodyDesc& desc);
    // Detaches (and keeps) its colliders, which become free colliders.
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;
    // Attaches a collider to a body (pose becomes body-relative); none detaches.
    bool AttachCollider(ColliderId collider, BodyId body);
    bool SetBodyPose(BodyId id, const Vector3& position, const Quaternion& rotation);
    std::optional<Vector3> GetBodyPosition(BodyId id) const;
    std::optional<Quaternion> GetBodyRotation(BodyId id) const;
    bool SetBodyVelocity(BodyId id, const Vector3& velocity);  // [Units: m/s]
    std::optional<Vector3> GetBodyVelocity(BodyId id) const;
    bool SetBodyAngularVelocity(BodyId id, const Vector3& radiansPerSecond);
    std::optional<Vector3> GetBodyAngularVelocity(BodyId id) const;
    // Turning kinematic on stops the body; turning it off lets it fall from rest.
    bool SetBodyKinematic(BodyId id, bool isKinematic);
    bool SetBodyUseGravity(BodyId id, bool useGravity);
    bool SetBodyMass(BodyId id, float mass);
    bool SleepBody(BodyId id);
    bool WakeBody(BodyId id);
    bool IsBodySleeping(BodyId id) const;
    std::optional<BodyDesc> GetBody(BodyId id) const;  // current description, pose included

    // --- queries (no side effects) ---
    // Closest hit within maxDistance of origin along direction (normalised
    // here) on the layers of mask; triggers only when hitTriggers.
    // [Limit: maxDistance >= 0; larger than kMaxRayDistance is clamped]
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, bool hitTriggers = false) const;
    // Enabled non-trigger colliders on mask that touch the sphere, in the
    // order the colliders were created. [Limit: radius kMinSize..kMaxSize]
    std::vector<ColliderId> OverlapSphere(const Vector3& center, float radius, LayerMask mask) const;

    // --- character controllers ---
    CharacterId CreateCharacter(const CharacterDesc& desc);
    void DestroyCharacter(CharacterId id);
    bool IsValid(CharacterId id) const;
    // Moves by motion (collide and slide, steps, slope limit) and returns
    // the CollisionFlags of the move; deltaTime only sets Velocity.
    // [Units: m, s] [Limit: |motion| <= kMaxSpeed * deltaTime, deltaTime > 0]
    uint32_t MoveCharacter(CharacterId id, const Vector3& motion, float deltaTime);
    bool SetCharacterPosition(CharacterId id, const Vector3& position);  // teleport
    std::optional<Vector3> GetCharacterPosition(CharacterId id) const;
    std::optional<Vector3> GetCharacterVelocity(CharacterId id) const;  // of the last move
    bool IsCharacterGrounded(CharacterId id) const;
    bool SetCharacterEnabled(CharacterId id, bool enabled);
    ColliderId CharacterCollider(CharacterId id) const;  // its capsule, for queries and triggers
    float CharacterSlopeLimit(CharacterId id) const;     // degrees; 0 for a stale id
    void SetCharacterHitHandler(CharacterId id, CharacterHitHandler handler);

    // --- stepping ---
    // One fixed step of deltaTime seconds split into the configured
    // sub-steps; events go to the event handler after each sub-step.
    // [Units: s] [Limit: 0 < deltaTime <= 1]
    bool Simulate(float deltaTime);

    // Runs Simulate(FixedDeltaTime()) from the context's FixedUpdate phase,
    // after the components' fixed work (hook order kFixedHookOrder), so
    // events reach their handlers inside the fixed phase. The hook ends
    // with the returned subscription; ctx must outlive it.
    static constexpr int kFixedHookOrder = 1000;
    [[nodiscard]] Engine::Subscription RunInFixedStep(Engine::EngineContext& ctx);

    // The backend, for the benchmark that compares it with bare Bullet.
    BulletWorld& Backend();

private:
    bool Refuse(std::string_view call, std::string_view why) const;  // reports; always false
    bool CheckPose(std::string_view call, ColliderPose& pose) const;
    bool CheckCollider(std::string_view call, ColliderId id) const;
    bool CheckBody(std::string_view call, BodyId id) const;

    std::unique_ptr<BulletWorld> m_impl;
    Engine::EngineLog* m_log;
    int m_subSteps = 1;
};

}  // namespace Oradun::Physics
