/*
 * Keeps colliders and rigid bodies in reusable slots and mirrors them into a Bullet dynamics
 * world. A solid collider on a body becomes a child of that body's compound shape, while free
 * colliders and triggers get a collision object of their own. Changes to a collider mostly follow
 * one path: unlink it, alter its description, link it again, which rebuilds the body when a
 * compound is involved. Bodies likewise leave the world before their mass, gravity or kinematic
 * state changes, and one shared routine puts them back. Bullet holds plain pointers to shapes and
 * objects, so these must be taken out of the world before they are freed.
 */
#include "engine/physics/BulletWorld.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Oradun::Physics {

// Pairs reach the narrow phase only when their layers collide, at least one
// side is a dynamic body, neither is a trigger (trigger overlaps are tested
// by contact queries each step) and both do not belong to the same body.
class BulletWorld::OverlapFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: each side's layer bits have to appear in the other's mask.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        // Triggers are recognised by the no-contact-response flag that Link sets.
        if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
        // The second user index is the body slot, negative for colliders without a body. The first
        // test is needed because two free colliders both carry -1 and would otherwise count as
        // parts of the same body.
        return a->getUserIndex2() < 0 || a->getUserIndex2() != b->getUserIndex2();
    }
};

// The conversions copy component by component, with no axis swap or rescaling; Bullet's quaternion
// also takes x, y, z, w in that order.
btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

namespace {

// Bullet takes filter bits as a signed int. Only the bits are compared, so a negative value does
// no harm.
int AsGroup(LayerMask m) {
    return static_cast<int>(m);
}

float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

btVector3 AbsScale(const Vector3& s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

BulletWorld::BulletWorld(const PhysicsSettings& settings) : m_gravity(settings.gravity) {
    m_config = std::make_unique<btDefaultCollisionConfiguration>();
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_config.get());
    m_broadphase = std::make_unique<btDbvtBroadphase>();
    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world borrows the four parts created above and does not own them, so they have to
    // outlive it.
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(),
                                                        m_solver.get(), m_config.get());
    m_filter = std::make_unique<OverlapFilter>();
    m_world->getPairCache()->setOverlapFilterCallback(m_filter.get());
    m_world->setGravity(ToBt(settings.gravity));
    // Static and kinematic objects update their bounds when we move them;
    // the step refreshes only the active ones.
    m_world->setForceUpdateAllAabbs(false);
    // Reproducible runs: the solver must not shuffle its constraint order.
    m_world->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

// Colliders go first, because unlinking a solid one rebuilds its body and that needs the body
// still in the world. The bodies are removed afterwards, while their rigid bodies still exist.
BulletWorld::~BulletWorld() {
    for (uint32_t i = 0; i < m_colliders.size(); ++i)
        if (m_colliders[i].alive) Unlink(i);
    for (Body& b : m_bodies)
        if (b.alive && b.rigid) m_world->removeRigidBody(b.rigid.get());
}

// --- slots ---

ColliderId BulletWorld::IdOf(uint32_t slot) const {
    // Ids count from 1, so slot 0 becomes index 1 and index 0 names no slot. Methods that take an
    // id undo this with index - 1. The generation tells a reused slot from its former owner.
    return {slot + 1, m_colliders[slot].generation};
}
BodyId BulletWorld::BodyIdOf(int slot) const {
    if (slot < 0) return {};
    return {uint32_t(slot) + 1, m_bodies[slot].generation};
}

// Maps a Bullet object back to a collider slot, or -1 if it is neither kind. The child index
// matters only for bodies; for a collider's own object it is ignored, so a triangle number from a
// mesh cannot be mistaken for a child.
int BulletWorld::ColliderSlotOf(const btCollisionObject* obj, int childIndex) const {
    if (obj->getUserIndex3() == kColliderObject) return obj->getUserIndex();
    if (obj->getUserIndex3() == kBodyObject) {
        const Body& b = m_bodies[obj->getUserIndex2()];
        if (childIndex >= 0 && size_t(childIndex) < b.childToCollider.size())
            return int(b.childToCollider[childIndex]);
        // A single-child compound may report no child index.
        if (b.childToCollider.size() == 1) return int(b.childToCollider[0]);
    }
    return -1;
}

// --- shapes and transforms ---

std::unique_ptr<btCollisionShape> BulletWorld::MakeShape(const Collider& c) {
    // Builds the shape with the pose's scale baked in, so a new scale needs a new shape. For a
    // mesh the call also registers a user, which must later be matched by one ReleaseMesh.
    const ColliderDesc& d = c.desc;
    const Vector3& s = d.pose.scale;
    switch (d.shape) {
        case ColliderShape::Box: {
            // Bullet wants half extents. A size of 2 with scale -3 gives a half edge of 3, as
            // mirroring does not matter for a box.
            btVector3 half = ToBt(d.size) * AbsScale(s) * btScalar(0.5f);
            auto shape = std::make_unique<btBoxShape>(half);
            // The margin lies inside the box; keep it below the smallest half edge.
            shape->setMargin(std::min<btScalar>(0.04f, half.minAxis() * 0.5f));
            return shape;
        }
        case ColliderShape::Sphere:
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 with scale (1,
            // -3, 2) gives 1.5.
            return std::make_unique<btSphereShape>(d.radius * std::max(MaxAbs(s.x, s.y), std::fabs(s.z)));
        case ColliderShape::Capsule: {
            float r = d.radius * MaxAbs(s.x, s.z);
            float h = d.height * std::fabs(s.y);
            // Bullet measures a capsule's height between the cap centres. Height 2 with radius 0.5
            // leaves 1; a capsule wider than it is tall is clamped to 0 and becomes a sphere.
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2.0f * r));
        }
        case ColliderShape::Mesh: {
            // Colliders with the same mesh share one unscaled triangle tree, built on first use;
            // each then wraps it in its own scaled shape.
            MeshData& m = m_meshes[d.mesh.get()];
            if (!m.shape) {
                // Bullet reads the vertex and index arrays in place, so the mesh is held here for
                // as long as the tree exists.
                m.mesh = d.mesh;
                btIndexedMesh part;
                part.m_numTriangles = int(d.mesh->TriangleCount());
                part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d.mesh->Indices().data());
                part.m_triangleIndexStride = 3 * sizeof(uint32_t);
                part.m_numVertices = int(d.mesh->Vertices().size());
                // Taking the address of the first vertex requires a mesh with at least one.
                part.m_vertexBase = reinterpret_cast<const unsigned char*>(&d.mesh->Vertices()[0].x);
                part.m_vertexStride = sizeof(Vector3);
                part.m_indexType = PHY_INTEGER;
                part.m_vertexType = PHY_FLOAT;
                m.array = std::make_unique<btTriangleIndexVertexArray>();
                m.array->addIndexedMesh(part, PHY_INTEGER);
                m.shape = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
            }
            ++m.users;
            return std::make_unique<btScaledBvhTriangleMeshShape>(m.shape.get(), ToBt(s));
        }
    }
    return nullptr;
}

// Drops one user and frees the shared tree with the last. The caller must destroy its scaled shape
// before that, because the shape points into the tree.
void BulletWorld::ReleaseMesh(const TriangleMesh* mesh) {
    auto it = m_meshes.find(mesh);
    if (it != m_meshes.end() && --it->second.users <= 0) m_meshes.erase(it);
}

btTransform BulletWorld::ShapeTransform(const Collider& c) const {
    const ColliderPose& p = c.desc.pose;
    btQuaternion q = ToBt(p.rotation);
    // The centre is scaled and rotated before the position is added. With position (1, 0, 0),
    // scale 2, centre (0, 1, 0) and a quarter turn about z, the offset is (-2, 0, 0) and the
    // origin (-1, 0, 0).
    btVector3 offset = quatRotate(q, ToBt(c.desc.center) * ToBt(p.scale));
    return btTransform(q, ToBt(p.position) + offset);
}

// The pose of an attached collider is relative to its body; that of a free one is already in world
// space.
btTransform BulletWorld::ColliderWorldTransform(const Collider& c) const {
    if (c.bodySlot >= 0) return m_bodies[c.bodySlot].rigid->getWorldTransform() * ShapeTransform(c);
    return ShapeTransform(c);
}

// --- linking colliders into the world ---

void BulletWorld::Unlink(uint32_t slot) {
    // Takes the collider out of whichever place Link put it, and does nothing if it is in neither.
    Collider& c = m_colliders[slot];
    if (c.inWorld) {
        m_world->removeCollisionObject(c.object.get());
        c.inWorld = false;
    }
    if (c.inCompound) {
        // Cleared before the rebuild, which picks the children by this flag.
        c.inCompound = false;
        RebuildBody(c.bodySlot);
    }
}

// Expects the collider to be unlinked, with shape, body slot and description up to date. A
// disabled collider simply stays out.
void BulletWorld::Link(uint32_t slot) {
    Collider& c = m_colliders[slot];
    if (!c.desc.enabled) return;
    // Triggers on a body keep a separate object, since the no-response flag applies to a whole
    // object and would disable the body's solid parts too.
    if (c.bodySlot >= 0 && !c.desc.isTrigger) {
        c.inCompound = true;
        RebuildBody(c.bodySlot);
        return;
    }
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape.get());
    o.setWorldTransform(ColliderWorldTransform(c));
    // These indices are how ColliderSlotOf finds the collider and how the overlap filter
    // recognises its body.
    o.setUserIndex(int(slot));
    o.setUserIndex2(c.bodySlot);
    o.setUserIndex3(kColliderObject);
    int flags = 0;
    if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Objects carried by a body or character are moved by code rather than the solver, hence
    // kinematic; the rest are static.
    if (c.bodySlot >= 0 || c.characterSlot >= 0)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(c.characterSlot >= 0 || c.bodySlot >= 0 ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Static colliders take their contacts' friction and bounce from the body.
    o.setFriction(1.0f);
    // Bullet multiplies the two values by default, so 1 is neutral: a body's 0.3 stays 0.3.
    o.setRestitution(1.0f);
    m_world->addCollisionObject(&o, AsGroup(LayerBit(c.desc.layer)), AsGroup(m_matrix.Row(c.desc.layer)));
    c.inWorld = true;
}

// Refills the compound from the attached colliders. The same rigid body is reused, so its pose and
// velocity survive while mass, inertia and filter bits are worked out again.
void BulletWorld::RebuildBody(int bodySlot) {
    Body& b = m_bodies[bodySlot];
    m_world->removeRigidBody(b.rigid.get());
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
    b.childToCollider.clear();
    b.solidLayers = 0;
    // The child index and childToCollider must stay in step. If slots 4, 7 and 9 are attached and
    // 7 is a trigger, the list is {4, 9} and child 1 means slot 9.
    for (uint32_t slot : b.colliders) {
        Collider& c = m_colliders[slot];
        if (!c.inCompound) continue;
        b.compound->addChildShape(ShapeTransform(c), c.shape.get());
        b.childToCollider.push_back(slot);
        b.solidLayers |= LayerBit(c.desc.layer);
    }
    AddBodyToWorld(b);
}

// The body must not be in the world when this is called. Without solid children its group is 0, so
// the filter lets it collide with nothing.
void BulletWorld::AddBodyToWorld(Body& b) {
    btRigidBody& r = *b.rigid;
    btVector3 inertia(0, 0, 0);
    int children = b.compound->getNumChildShapes();
    if (!b.desc.isKinematic && children > 0) {
        // The mass is shared evenly by the children; each adds its own
        // inertia about its centre plus the parallel-axis term of its offset
        // (the compound's bounding-box estimate would spin a ball like a cube).
        float m = b.desc.mass / float(children);
        for (int i = 0; i < children; ++i) {
            btVector3 own(0, 0, 0);
            b.compound->getChildShape(i)->calculateLocalInertia(m, own);
            btVector3 o = b.compound->getChildTransform(i).getOrigin();
            // With mass 2 and two children, each counts as 1; an offset of (1, 0, 0) then adds (0,
            // 1, 1) to that child's own inertia.
            inertia += own + btVector3(o.y() * o.y() + o.z() * o.z(), o.x() * o.x() + o.z() * o.z(),
                                       o.x() * o.x() + o.y() * o.y()) *
                                 m;
        }
    }
    r.setMassProps(b.desc.isKinematic ? 0.0f : b.desc.mass, inertia);
    r.updateInertiaTensor();
    // Read after setMassProps, which sets or clears the static flag according to the mass.
    int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.desc.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    r.setCollisionFlags(flags);
    // Has to precede addRigidBody, which gives the world's gravity to dynamic bodies without this
    // flag.
    r.setFlags(b.desc.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    m_world->addRigidBody(&r, AsGroup(b.solidLayers), AsGroup(m_matrix.RowsOf(b.solidLayers)));
    if (!b.desc.useGravity) r.setGravity(btVector3(0, 0, 0));
    // Done after adding, because Bullet may put a massless body to sleep as it enters. Leaving
    // DISABLE_DEACTIVATION needs the forced call; the ordinary setter refuses.
    if (b.desc.isKinematic)
        r.forceActivationState(DISABLE_DEACTIVATION);
    else if (r.getActivationState() == DISABLE_DEACTIVATION)
        r.forceActivationState(ACTIVE_TAG);
}

// Moves the triggers along with their body; solid children are not in the world as separate
// objects and are skipped. The bounds must be refreshed by hand, as the world updates only active
// objects itself.
void BulletWorld::SyncAttached(Body& b) {
    for (uint32_t slot : b.colliders) {
        Collider& c = m_colliders[slot];
        if (!c.inWorld) continue;
        c.object->setWorldTransform(ColliderWorldTransform(c));
        m_world->updateSingleAabb(c.object.get());
    }
}

void BulletWorld::RefreshAllFilters() {
    // The pair cache only re-tests filters for new pairs: take every object
    // out and put it back in the same order.
    for (uint32_t i = 0; i < m_colliders.size(); ++i)
        if (m_colliders[i].alive && m_colliders[i].inWorld) {
            m_world->removeCollisionObject(m_colliders[i].object.get());
            m_colliders[i].inWorld = false;
            Link(i);
        }
    // Adding a body again reads the layer matrix anew, so its mask follows the change.
    for (Body& b : m_bodies)
        if (b.alive) {
            m_world->removeRigidBody(b.rigid.get());
            AddBodyToWorld(b);
        }
}

void BulletWorld::SetLayerCollision(int a, int b, bool collide) {
    if (m_matrix.Collides(a, b) == collide) return;
    m_matrix.Set(a, b, collide);
    RefreshAllFilters();
}

// --- colliders ---

ColliderId BulletWorld::CreateCollider(const ColliderDesc& desc) {
    uint32_t slot = TakeSlot(m_colliders, m_freeColliders);
    Collider& c = m_colliders[slot];
    c.alive = true;
    c.serial = m_nextSerial++;
    c.desc = desc;
    // The body is recorded only if it is found below; otherwise the collider starts out free.
    c.desc.body = {};
    c.bodySlot = -1;
    c.characterSlot = -1;
    c.inWorld = c.inCompound = false;
    // The shape must exist before Link, which hands it to the compound or the collision object.
    c.shape = MakeShape(c);
    ColliderId id = IdOf(slot);
    if (Body* b = Find(desc.body)) {
        c.bodySlot = int(b - m_bodies.data());
        c.desc.body = desc.body;
        b->colliders.push_back(slot);
    }
    Link(slot);
    return id;
}

void BulletWorld::DestroyCollider(ColliderId id) {
    Collider* c = Find(id);
    if (!c) return;
    uint32_t slot = id.index - 1;
    // Unlinking comes before the body slot is touched, because a compound child needs it to
    // rebuild its body.
    Unlink(slot);
    if (c->bodySlot >= 0) {
        auto& list = m_bodies[c->bodySlot].colliders;
        list.erase(std::find(list.begin(), list.end(), slot));
    }
    if (c->desc.shape == ColliderShape::Mesh) {
        // The scaled shape goes before the shared tree it points to.
        c->shape.reset();
        ReleaseMesh(c->desc.mesh.get());
    }
    c->shape.reset();
    c->object.reset();
    c->desc = {};
    c->alive = false;
    // Makes old ids for this slot stop matching once it is reused.
    ++c->generation;
    m_freeColliders.push_back(slot);
}

// A plain move of a separate object only updates its transform and bounds. A new scale, or any
// move inside a compound, goes through unlinking and linking.
void BulletWorld::SetColliderPose(ColliderId id, const ColliderPose& pose) {
    Collider* c = Find(id);
    if (!c) return;
    uint32_t slot = id.index - 1;
    bool rescale = !(c->desc.pose.scale == pose.scale);
    if (rescale || c->inCompound) Unlink(slot);
    c->desc.pose = pose;
    if (rescale) {
        auto old = std::move(c->shape);
        // The new shape is made before the old mesh use is released, so the user count goes from 1
        // to 2 and back and the triangle tree is not rebuilt. The old shape stays alive until the
        // object has switched over.
        c->shape = MakeShape(*c);
        if (c->desc.shape == ColliderShape::Mesh) ReleaseMesh(c->desc.mesh.get());
        if (c->object) c->object->setCollisionShape(c->shape.get());
    }
    if (c->inWorld) {
        c->object->setWorldTransform(ColliderWorldTransform(*c));
        m_world->updateSingleAabb(c->object.get());
    } else {
        Link(slot);
    }
}

// Applies a change while the collider is out of the world, since its flags, filter bits and place
// in a compound are decided when it is linked.
template <class Change>
void BulletWorld::Relink(ColliderId id, Change&& change) {
    Collider* c = Find(id);
    if (!c) return;
    uint32_t slot = id.index - 1;
    Unlink(slot);
    change(*c);
    Link(slot);
}

void BulletWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    if (Collider* c = Find(id); !c || c->desc.enabled == enabled) return;
    Relink(id, [&](Collider& c) { c.desc.enabled = enabled; });
}

// On a body, this moves the collider between the compound and an object of its own.
void BulletWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
    if (Collider* c = Find(id); !c || c->desc.isTrigger == isTrigger) return;
    Relink(id, [&](Collider& c) { c.desc.isTrigger = isTrigger; });
}

void BulletWorld::SetColliderLayer(ColliderId id, int layer) {
    if (Collider* c = Find(id); !c || c->desc.layer == layer) return;
    Relink(id, [&](Collider& c) {
        c.desc.layer = layer;
        // A character sweeps against what its capsule's layer collides with.
        if (c.characterSlot >= 0) m_characters[c.characterSlot].desc.layer = layer;
    });
}

std::optional<ColliderDesc> BulletWorld::GetCollider(ColliderId id) const {
    const Collider* c = Find(id);
    if (!c) return std::nullopt;
    return c->desc;
}

std::optional<PhysicsWorld::Bounds> BulletWorld::GetColliderBounds(ColliderId id) const {
    const Collider* c = Find(id);
    // A disabled collider is linked nowhere and has no bounds.
    if (!c || !(c->inWorld || c->inCompound)) return std::nullopt;
    btVector3 lo, hi;
    c->shape->getAabb(ColliderWorldTransform(*c), lo, hi);
    return PhysicsWorld::Bounds{FromBt(lo), FromBt(hi)};
}

// The pose numbers are kept but read in the new frame, world or body, so the collider may jump
// unless the caller also sets a pose. A body id that is not found leaves it free.
void BulletWorld::AttachCollider(ColliderId id, BodyId body) {
    Collider* c = Find(id);
    if (!c) return;
    uint32_t slot = id.index - 1;
    Unlink(slot);
    if (c->bodySlot >= 0) {
        auto& list = m_bodies[c->bodySlot].colliders;
        list.erase(std::find(list.begin(), list.end(), slot));
    }
    c->bodySlot = -1;
    c->desc.body = {};
    if (Body* b = Find(body)) {
        c->bodySlot = int(b - m_bodies.data());
        c->desc.body = body;
        b->colliders.push_back(slot);
    }
    // A kinematic trigger object must not stay static (or the reverse).
    c->object.reset();
    Link(slot);
}

// --- bodies ---

BodyId BulletWorld::CreateBody(const BodyDesc& desc) {
    uint32_t slot = TakeSlot(m_bodies, m_freeBodies);
    Body& b = m_bodies[slot];
    b.alive = true;
    b.desc = desc;
    b.colliders.clear();
    b.childToCollider.clear();
    b.solidLayers = 0;
    b.compound = std::make_unique<btCompoundShape>(false, 0);
    // There is no motion state, so the rigid body itself holds the current pose and the getters
    // read it from there.
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, b.compound.get());
    info.m_startWorldTransform = btTransform(ToBt(desc.rotation), ToBt(desc.position));
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_angularDamping = 0.05f;  // a slow spin dies out, as on a real prop
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(-1);
    b.rigid->setUserIndex2(int(slot));
    b.rigid->setUserIndex3(kBodyObject);
    AddBodyToWorld(b);
    return {slot + 1, b.generation};
}

void BulletWorld::DestroyBody(BodyId id) {
    Body* b = Find(id);
    if (!b) return;
    uint32_t slot = id.index - 1;
    // A copy is needed because AttachCollider erases from the body's own list during the loop.
    std::vector<uint32_t> attached = b->colliders;
    for (uint32_t cs : attached) {
        Collider& c = m_colliders[cs];
        // Keep the collider where it stood, as a free one.
        btTransform world = m_bodies[slot].rigid->getWorldTransform() *
                            btTransform(ToBt(c.desc.pose.rotation), ToBt(c.desc.pose.position));
        AttachCollider(IdOf(cs), {});
        // Detaching kept the body-relative pose, so the world pose worked out beforehand replaces
        // it. With the body at (10, 0, 0) and the collider at (0, 1, 0), it ends at (10, 1, 0);
        // the scale is unchanged.
        ColliderPose pose = c.desc.pose;
        pose.position = FromBt(world.getOrigin());
        pose.rotation = FromBt(world.getRotation());
        SetColliderPose(IdOf(cs), pose);
    }
    b = &m_bodies[slot];
    m_world->removeRigidBody(b->rigid.get());
    b->rigid.reset();
    b->compound.reset();
    b->alive = false;
    ++b->generation;
    m_freeBodies.push_back(slot);
}

void BulletWorld::SetBodyPose(BodyId id, const Vector3& p, const Quaternion& q) {
    Body* b = Find(id);
    if (!b) return;
    btTransform t(ToBt(q), ToBt(p));
    b->rigid->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms.
    // Setting both makes this a teleport, not a movement that pushes things.
    b->rigid->setInterpolationWorldTransform(t);
    if (!b->desc.isKinematic) b->rigid->activate(true);
    m_world->updateSingleAabb(b->rigid.get());
    // Attached triggers follow at once, so queries before the next step already see them in place.
    SyncAttached(*b);
}

std::optional<Vector3> BulletWorld::GetBodyPosition(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    return FromBt(b->rigid->getWorldTransform().getOrigin());
}
std::optional<Quaternion> BulletWorld::GetBodyRotation(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    return FromBt(b->rigid->getWorldTransform().getRotation());
}
void BulletWorld::SetBodyVelocity(BodyId id, const Vector3& v) {
    if (Body* b = Find(id)) {
        b->rigid->setLinearVelocity(ToBt(v));
        // Setting a velocity does not wake a sleeping body in Bullet, so without this it would
        // stay put.
        if (!b->desc.isKinematic) b->rigid->activate(true);
    }
}
std::optional<Vector3> BulletWorld::GetBodyVelocity(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    return FromBt(b->rigid->getLinearVelocity());
}
void BulletWorld::SetBodyAngularVelocity(BodyId id, const Vector3& w) {
    if (Body* b = Find(id)) {
        b->rigid->setAngularVelocity(ToBt(w));
        if (!b->desc.isKinematic) b->rigid->activate(true);
    }
}
std::optional<Vector3> BulletWorld::GetBodyAngularVelocity(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    return FromBt(b->rigid->getAngularVelocity());
}

void BulletWorld::SetBodyKinematic(BodyId id, bool kinematic) {
    Body* b = Find(id);
    if (!b || b->desc.isKinematic == kinematic) return;
    m_world->removeRigidBody(b->rigid.get());
    b->desc.isKinematic = kinematic;
    // Both velocities and pending forces are cleared, so a body that changes mode starts from
    // rest.
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->rigid->clearForces();
    AddBodyToWorld(*b);
    for (uint32_t slot : b->colliders)
        if (m_colliders[slot].inWorld) m_world->updateSingleAabb(m_colliders[slot].object.get());
}

void BulletWorld::SetBodyUseGravity(BodyId id, bool useGravity) {
    Body* b = Find(id);
    if (!b || b->desc.useGravity == useGravity) return;
    // The gravity flag is read when the body is added, so it changes while the body is out.
    m_world->removeRigidBody(b->rigid.get());
    b->desc.useGravity = useGravity;
    AddBodyToWorld(*b);
    if (useGravity) b->rigid->setGravity(m_world->getGravity());
    if (!b->desc.isKinematic) b->rigid->activate(true);
}

void BulletWorld::SetBodyMass(BodyId id, float mass) {
    Body* b = Find(id);
    if (!b) return;
    // Inertia and the stored gravity force both depend on the mass; adding the body again
    // recomputes them.
    m_world->removeRigidBody(b->rigid.get());
    b->desc.mass = mass;
    AddBodyToWorld(*b);
}

void BulletWorld::SleepBody(BodyId id) {
    Body* b = Find(id);
    if (!b || b->desc.isKinematic) return;
    // The velocities are cleared so that the body does not resume its old motion when woken.
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->rigid->forceActivationState(ISLAND_SLEEPING);
}

void BulletWorld::WakeBody(BodyId id) {
    Body* b = Find(id);
    if (b && !b->desc.isKinematic) b->rigid->activate(true);
}

// False for an unknown id, and for kinematic bodies, which are kept from deactivating.
bool BulletWorld::IsBodySleeping(BodyId id) const {
    const Body* b = Find(id);
    return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

std::optional<BodyDesc> BulletWorld::GetBody(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    BodyDesc d = b->desc;
    // The stored description keeps the pose given at creation, so the live one replaces it in the
    // copy.
    d.position = FromBt(b->rigid->getWorldTransform().getOrigin());
    d.rotation = FromBt(b->rigid->getWorldTransform().getRotation());
    return d;
}

bool BulletWorld::IsBodyKinematic(BodyId id) const {
    const Body* b = Find(id);
    return b && b->desc.isKinematic;
}

}  // namespace Oradun::Physics
