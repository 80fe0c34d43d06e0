#pragma once
// Backend of PhysicsWorld over Bullet. Private to the module: included by
// its .cpp files and the benchmark only. Every call here takes input that
// PhysicsWorld has already checked. Bullet's types are only declared here;
// its headers stay in the .cpp files.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

class btBvhTriangleMeshShape;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btQuaternion;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btTransform;
class btTriangleIndexVertexArray;
class btVector3;

namespace Oradun::Physics {

btVector3 ToBt(const Vector3& v);
Vector3 FromBt(const btVector3& v);
btQuaternion ToBt(const Quaternion& q);
Quaternion FromBt(const btQuaternion& q);

// Lowest free slot first, so one sequence of calls maps to the same slots
// run after run.
template <class T>
uint32_t TakeSlot(std::vector<T>& items, std::vector<uint32_t>& freeList) {
    if (!freeList.empty()) {
        auto it = std::min_element(freeList.begin(), freeList.end());
        uint32_t s = *it;
        freeList.erase(it);
        return s;
    }
    items.emplace_back();
    return uint32_t(items.size() - 1);
}

// The live item of a handle's slot; null for none, a freed slot or an older
// generation.
template <class Items, class Tag>
auto FindSlot(Items& items, PhysicsHandle<Tag> id) -> decltype(&items[0]) {
    if (id.index == 0 || id.index > items.size()) return nullptr;
    auto& item = items[id.index - 1];
    return item.alive && item.generation == id.generation ? &item : nullptr;
}

class BulletWorld {
public:
    explicit BulletWorld(const PhysicsSettings& settings);
    ~BulletWorld();

    btDiscreteDynamicsWorld& DynamicsWorld() { return *m_world; }
    const CollisionMatrix& Matrix() const { return m_matrix; }
    void SetLayerCollision(int a, int b, bool collide);
    Vector3 Gravity() const { return m_gravity; }
    void SetEventHandler(PhysicsWorld::EventHandler h) { m_eventHandler = std::move(h); }

    // Colliders.
    ColliderId CreateCollider(const ColliderDesc& desc);
    void DestroyCollider(ColliderId id);
    bool IsValid(ColliderId id) const { return Find(id) != nullptr; }
    void SetColliderPose(ColliderId id, const ColliderPose& pose);
    void SetColliderEnabled(ColliderId id, bool enabled);
    void SetColliderTrigger(ColliderId id, bool isTrigger);
    void SetColliderLayer(ColliderId id, int layer);
    std::optional<ColliderDesc> GetCollider(ColliderId id) const;
    std::optional<PhysicsWorld::Bounds> GetColliderBounds(ColliderId id) const;
    void AttachCollider(ColliderId id, BodyId body);

    // Bodies.
    BodyId CreateBody(const BodyDesc& desc);
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const { return Find(id) != nullptr; }
    void SetBodyPose(BodyId id, const Vector3& p, const Quaternion& q);
    std::optional<Vector3> GetBodyPosition(BodyId id) const;
    std::optional<Quaternion> GetBodyRotation(BodyId id) const;
    void SetBodyVelocity(BodyId id, const Vector3& v);
    std::optional<Vector3> GetBodyVelocity(BodyId id) const;
    void SetBodyAngularVelocity(BodyId id, const Vector3& w);
    std::optional<Vector3> GetBodyAngularVelocity(BodyId id) const;
    void SetBodyKinematic(BodyId id, bool kinematic);
    void SetBodyUseGravity(BodyId id, bool useGravity);
    void SetBodyMass(BodyId id, float mass);
    void SleepBody(BodyId id);
    void WakeBody(BodyId id);
    bool IsBodySleeping(BodyId id) const;
    bool IsBodyKinematic(BodyId id) const;
    std::optional<BodyDesc> GetBody(BodyId id) const;
    bool IsCharacterCollider(ColliderId id) const {
        const Collider* c = Find(id);
        return c && c->characterSlot >= 0;
    }

    // Queries.
    // dir: unit; length: clamped already.
    std::optional<RaycastHit> Raycast(const Vector3& from, const Vector3& dir, float length, LayerMask mask,
                                      bool hitTriggers) const;
    std::vector<ColliderId> OverlapSphere(const Vector3& center, float radius, LayerMask mask) const;

    // Characters.
    CharacterId CreateCharacter(const CharacterDesc& desc);
    void DestroyCharacter(CharacterId id);
    bool IsValid(CharacterId id) const { return Find(id) != nullptr; }
    uint32_t MoveCharacter(CharacterId id, const Vector3& motion, float deltaTime);
    void SetCharacterPosition(CharacterId id, const Vector3& position);
    std::optional<Vector3> GetCharacterPosition(CharacterId id) const;
    std::optional<Vector3> GetCharacterVelocity(CharacterId id) const;
    bool IsCharacterGrounded(CharacterId id) const;
    void SetCharacterEnabled(CharacterId id, bool enabled);
    ColliderId CharacterCollider(CharacterId id) const;
    float CharacterSlopeLimit(CharacterId id) const;
    void SetCharacterHitHandler(CharacterId id, PhysicsWorld::CharacterHitHandler h);

    void Simulate(float deltaTime, int subSteps);

private:
    // Kinds stored in btCollisionObject::getUserIndex3().
    enum ObjectKind { kColliderObject = 1, kBodyObject = 2 };

    struct MeshData {
        std::shared_ptr<const TriangleMesh> mesh;
        std::unique_ptr<btTriangleIndexVertexArray> array;
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        int users = 0;
    };
    struct Collider {
        uint32_t generation = 1;
        bool alive = false;
        uint64_t serial = 0;  // creation order; sorts query results and events
        ColliderDesc desc;
        int bodySlot = -1;
        int characterSlot = -1;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;  // none while a body's compound child
        bool inWorld = false;
        bool inCompound = false;
    };
    struct Body {
        uint32_t generation = 1;
        bool alive = false;
        BodyDesc desc;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> rigid;
        std::vector<uint32_t> colliders;        // every attached collider slot
        std::vector<uint32_t> childToCollider;  // compound child index -> collider slot
        LayerMask solidLayers = 0;
    };
    struct Character {
        uint32_t generation = 1;
        bool alive = false;
        CharacterDesc desc;
        uint32_t colliderSlot = 0;
        Vector3 position;
        Vector3 velocity;
        bool grounded = false;
        bool enabled = true;
        PhysicsWorld::CharacterHitHandler handler;
    };
    struct PairKey {
        uint64_t a, b;  // serials, a < b
        auto operator<=>(const PairKey&) const = default;
    };
    struct PairSide {
        uint32_t slot = 0;
        uint64_t serial = 0;
        ColliderId id;
        BodyId body;
        int layer = 0;
        uint64_t userData = 0;
    };
    struct PairInfo {
        PairSide a, b;                        // a has the lower serial
        std::vector<ContactPoint> contactsA;  // as seen from a
    };
    struct SweepHit;
    // What a query object touches, per collider slot.
    struct Touch {
        std::vector<ContactPoint> contacts;
        float deepest = 0.0f;   // most negative separation [Units: m]
        Vector3 deepestNormal;  // from the collider towards the query object
    };

    class OverlapFilter;
    class RayCallback;
    class SweepCallback;
    class ContactCollector;
    friend class OverlapFilter;
    friend class RayCallback;
    friend class SweepCallback;
    friend class ContactCollector;

    Collider* Find(ColliderId id) { return FindSlot(m_colliders, id); }
    const Collider* Find(ColliderId id) const { return FindSlot(m_colliders, id); }
    Body* Find(BodyId id) { return FindSlot(m_bodies, id); }
    const Body* Find(BodyId id) const { return FindSlot(m_bodies, id); }
    Character* Find(CharacterId id) { return FindSlot(m_characters, id); }
    const Character* Find(CharacterId id) const { return FindSlot(m_characters, id); }
    ColliderId IdOf(uint32_t slot) const;
    BodyId BodyIdOf(int slot) const;

    // The collider a Bullet object (and compound child or triangle) stands
    // for; -1 when none.
    int ColliderSlotOf(const btCollisionObject* obj, int childIndex) const;
    std::unique_ptr<btCollisionShape> MakeShape(const Collider& c);
    btTransform ShapeTransform(const Collider& c) const;  // world, or body-local for attached
    btTransform ColliderWorldTransform(const Collider& c) const;
    void ReleaseMesh(const TriangleMesh* mesh);

    void Unlink(uint32_t slot);  // takes the collider out of world / compound
    void Link(uint32_t slot);    // puts it back as its state asks
    // Takes the collider out, applies the change, puts it back.
    template <class Change>
    void Relink(ColliderId id, Change&& change);
    void RebuildBody(int bodySlot);
    void AddBodyToWorld(Body& b);
    void SyncAttached(Body& b);
    void RefreshAllFilters();

    SweepHit Sweep(const Character& ch, const btVector3& from, const btVector3& delta) const;
    btVector3 SlidePass(Character& ch, btVector3 center, btVector3 motion, int pass, uint32_t& flags,
                        std::vector<CharacterHit>& hits);
    btVector3 Depenetrate(Character& ch, btVector3 center);
    void PlaceCharacter(Character& ch, const btVector3& center);

    // Colliders on mask (triggers too unless solidOnly) that touch or
    // penetrate `self`, which need not be in the world.
    std::map<uint32_t, Touch> Touching(btCollisionObject* self, LayerMask mask, bool solidOnly) const;
    void CollectTriggerPairs(std::map<PairKey, PairInfo>& out);
    void CollectContactPairs(std::map<PairKey, PairInfo>& out);
    PairSide SideOf(uint32_t slot) const;
    // Adds a pair (in serial order); returns it and whether slot `first` is its side a.
    std::pair<PairInfo*, bool> AddPair(std::map<PairKey, PairInfo>& out, uint32_t first, uint32_t second);
    bool SideAlive(const PairSide& s) const;
    void Deliver(std::vector<PhysicsEvent>& events);

    CollisionMatrix m_matrix;
    Vector3 m_gravity;
    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<OverlapFilter> m_filter;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;

    std::vector<Collider> m_colliders;
    std::vector<Body> m_bodies;
    std::vector<Character> m_characters;
    std::vector<uint32_t> m_freeColliders, m_freeBodies, m_freeCharacters;
    std::map<const TriangleMesh*, MeshData> m_meshes;
    uint64_t m_nextSerial = 1;

    std::map<PairKey, PairInfo> m_triggerPairs;
    std::map<PairKey, PairInfo> m_contactPairs;
    PhysicsWorld::EventHandler m_eventHandler;
};

}  // namespace Oradun::Physics
