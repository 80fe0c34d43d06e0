#pragma once
// Scene components over the client's PhysicsWorld: colliders that follow
// their object's transform (scale included), rigid bodies that move it, a
// capsule character controller, and the hooks through which an object's
// components hear of collisions and triggers. The world and the glue live
// in PhysicsScene (ctx.Module<PhysicsScene>()); see docs/physics.md,
// "Components".
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace Oradun::Physics {

class Collider;
class Rigidbody;
class CharacterController;

// What a component hears of a collision enter.
struct Collision {
    Collider* collider = nullptr;    // the other side; null when it is gone
    Rigidbody* rigidbody = nullptr;  // the other side's body component, if any
    int otherLayer = 0;
    std::vector<ContactPoint> contacts;  // normals point towards this side
};

// Implemented by components that want physics events of their object: the
// events of its own colliders, and of the colliders attached to its body.
// Called in the fixed phase after the step, in the world's event order.
class IPhysicsEvents {
public:
    virtual ~IPhysicsEvents() = default;
    virtual void OnCollisionEnter(const Collision&) {}
    // other: never null on enter; null on exit when the other side is gone.
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
};

// The physics of one client: the world, the colliders and bodies of its
// scene, and the fixed-phase hook that syncs poses, steps and delivers.
class PhysicsScene {
public:
    explicit PhysicsScene(Engine::EngineContext& ctx);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    PhysicsWorld& World() { return m_world; }
    // The component of a world collider (a character's capsule gives its
    // controller), or null.
    Collider* FindCollider(ColliderId id) const;
    // Live collider components in the order they were made.
    const std::vector<Collider*>& Colliders() const { return m_colliders; }

    // One fixed step by hand: sync poses, Simulate, move the bodies'
    // objects, deliver the events. The FixedUpdate hook (order
    // PhysicsWorld::kFixedHookOrder) calls it with the clock's fixed step.
    void Step(float deltaTime);
    // Pushes every collider's and body's pose to the world now (Step does it
    // first), so queries see objects moved since the last step.
    void SyncTransforms();

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    void Deliver(const PhysicsEvent& e);

    Engine::EngineContext& m_ctx;
    PhysicsWorld m_world;
    std::vector<Collider*> m_colliders;
    std::vector<Rigidbody*> m_bodies;
    std::map<ColliderId, Collider*> m_byId;
    std::vector<PhysicsEvent> m_pending;
    Engine::Subscription m_hook;
};

// The shape part of a collider: centre, trigger flag, layer (its object's
// layer, read when it is made and at each sync), the body it is attached to.
// It exists in the world from Awake to OnDestroy; enabling and disabling the
// component (or its object) switches the world collider on and off.
class Collider : public Engine::Component {
public:
    // Fields a template may set (read when the collider is made; the
    // setters below change a live one).
    Engine::Vector3 center;  // in the object's space [Units: m]
    bool isTrigger = false;

    void SetCenter(const Engine::Vector3& c);
    void SetIsTrigger(bool trigger);
    // The world collider; none before Awake or after destruction.
    ColliderId WorldCollider() const { return m_id; }
    // The body it is attached to (the nearest one at or above its object).
    Rigidbody* AttachedRigidbody() const;
    std::optional<PhysicsWorld::Bounds> Bounds() const;
    // The world description (shape, pose, layer), or none.
    std::optional<ColliderDesc> Describe() const;

protected:
    Collider() : Component(0, Engine::kPassNone) {}
    // The shape fields of the subclass.
    virtual void FillShape(ColliderDesc& desc) const = 0;
    // False while the shape cannot be made yet (a mesh collider without mesh).
    virtual bool HasShape() const { return true; }
    // False for shapes that never join a body (meshes).
    virtual bool CanAttach() const { return true; }
    // Makes the world collider again after a shape field changed.
    void Rebuild();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    PhysicsScene* Physics() const;

    ColliderId m_id;
    bool m_isCharacter = false;

private:
    friend class PhysicsScene;
    void Create();
    // Pose (world, or relative to the body), body attachment and layer.
    void Sync(PhysicsScene& ps);
    BodyId m_body;
    std::optional<ColliderPose> m_lastPose;
    int m_lastLayer = -1;
    bool m_made = false;  // awake and not destroyed
};

class BoxCollider : public Collider {
public:
    Engine::Vector3 size{1.0f, 1.0f, 1.0f};  // full edges [Units: m] [Limit: kMinSize..kMaxSize]
    void SetSize(const Engine::Vector3& s);

protected:
    void FillShape(ColliderDesc& desc) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // [Units: m] [Limit: kMinSize..kMaxSize]
    void SetRadius(float r);

protected:
    void FillShape(ColliderDesc& desc) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // [Units: m] [Limit: kMinSize..kMaxSize]
    float height = 2.0f;  // along y, caps included [Units: m]
    void SetRadius(float r);
    void SetHeight(float h);

protected:
    void FillShape(ColliderDesc& desc) const override;
};

// Static only (the world refuses a mesh on a body or as a trigger). Without
// a mesh it is not in the world.
class MeshCollider : public Collider {
public:
    std::shared_ptr<const TriangleMesh> mesh;
    void SetMesh(std::shared_ptr<const TriangleMesh> m);

protected:
    bool HasShape() const override { return mesh != nullptr; }
    bool CanAttach() const override { return false; }
    void FillShape(ColliderDesc& desc) const override;
};

// A rigid body that moves its object: before each step a transform moved by
// other code is pushed to the world, after it the body's pose (of a body
// that is not kinematic) is written to the transform. It exists while the
// component is active and enabled.
class Rigidbody : public Engine::Component {
public:
    float mass = 1.0f;  // [Units: kg] [Limit: > 0, <= kMaxMass]
    bool isKinematic = false;
    bool useGravity = true;

    Rigidbody() : Component(0, Engine::kPassNone) {}

    BodyId WorldBody() const { return m_id; }
    void SetMass(float m);
    void SetIsKinematic(bool k);
    void SetUseGravity(bool g);
    Engine::Vector3 Velocity() const;  // [Units: m/s]; zero without a body
    void SetVelocity(const Engine::Vector3& v);
    Engine::Vector3 AngularVelocity() const;  // [Units: rad/s]
    void SetAngularVelocity(const Engine::Vector3& w);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsScene;
    PhysicsScene* Physics() const;
    void BeforeStep(PhysicsWorld& w);
    void AfterStep(PhysicsWorld& w);
    BodyId m_id;
    Engine::Vector3 m_lastPosition;
    Engine::Quaternion m_lastRotation;
};

// The capsule character controller on its object: Move collides and slides
// and writes the new position to the transform (its only writer while it
// moves; a transform moved by other code teleports it first). Its capsule
// is a collider of the world, so triggers hear of it.
class CharacterController : public Collider {
public:
    float radius = 0.5f;       // [Units: m]
    float height = 2.0f;       // caps included [Units: m]
    float slopeLimit = 45.0f;  // [Units: degrees] [Limit: 0..90]
    float stepOffset = 0.3f;   // [Units: m]
    float skinWidth = 0.02f;   // [Units: m] [Limit: 0.001..0.1]

    CharacterController() {
        center = {0.0f, 1.0f, 0.0f};
        m_isCharacter = true;
    }
    // Moves by motion [Units: m] over the frame's delta time; returns the
    // CollisionFlags (CollidedNone when disabled or not made).
    uint32_t Move(const Engine::Vector3& motion);
    bool IsGrounded() const;
    Engine::Vector3 Velocity() const;  // of the last move [Units: m/s]
    CharacterId Character() const { return m_character; }
    void SetHitHandler(PhysicsWorld::CharacterHitHandler handler);

protected:
    void FillShape(ColliderDesc&) const override {}
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    CharacterId m_character;
    Engine::Vector3 m_lastPosition;
};

// Registers the components above for templates: "BoxCollider" (center,
// isTrigger, size), "SphereCollider" and "CapsuleCollider" (center,
// isTrigger, radius[, height]), "Rigidbody" (mass, isKinematic,
// useGravity), "CharacterController" (center, radius, height, slopeLimit,
// stepOffset, skinWidth). A mesh collider takes its mesh in code.
void RegisterPhysicsComponents(Engine::ComponentRegistry& types);

}  // namespace Oradun::Physics
