/*
 * Answers ray, contact and sphere-overlap queries by handing Bullet callbacks that filter by layer
 * and translate each hit object back to a collider slot. The ray callback keeps one closest hit,
 * from which Raycast builds its result; the contact collector groups contact points by collider.
 * Touching is the shared contact query: OverlapSphere uses it with a temporary probe, and
 * character push-out uses it with the capsule.
 */
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/BulletWorld.h"

namespace Oradun::Physics {

// Closest hit on the layers of a mask. The broad phase sees the union of a
// body's child layers; each child is checked again when it reports a hit.
class BulletWorld::RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(const BulletWorld& w, LayerMask mask, bool hitTriggers)
        : m_w(w), m_mask(mask), m_hitTriggers(hitTriggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((LayerMask(proxy->m_collisionFilterGroup) & m_mask) == 0) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return m_hitTriggers || o->hasContactResponse();
    }

    // Returning m_closestHitFraction unchanged discards a hit, so the ray can pass through a child
    // on an unwanted layer and still find what lies behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        int part = -1, tri = -1;
        if (r.m_localShapeInfo) {
            part = r.m_localShapeInfo->m_shapePart;
            tri = r.m_localShapeInfo->m_triangleIndex;
        }
        bool body = o->getUserIndex3() == kBodyObject;
        // For a body, Bullet's triangle index holds the child's index in the compound shape, which
        // selects the collider; for other objects -1 is passed.
        int slot = m_w.ColliderSlotOf(o, body ? tri : -1);
        if (slot < 0) return m_closestHitFraction;
        const Collider& c = m_w.m_colliders[slot];
        if ((LayerBit(c.desc.layer) & m_mask) == 0) return m_closestHitFraction;
        btVector3 n =
            normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A ray that starts inside a convex shape reports no usable normal.
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        m_slot = slot;
        // A child index arrives with shape part -1, so a triangle is reported only for a mesh hit
        // with a real part.
        m_triangle = (c.desc.shape == ColliderShape::Mesh && part >= 0) ? tri : -1;
        m_normal = n.normalized();
        return r.m_hitFraction;
    }

    const BulletWorld& m_w;
    LayerMask m_mask;
    bool m_hitTriggers;
    int m_slot = -1;
    int m_triangle = -1;
    btVector3 m_normal{0, 0, 0};
};

std::optional<RaycastHit> BulletWorld::Raycast(const Vector3& origin, const Vector3& dir, float length,
                                               LayerMask mask, bool hitTriggers) const {
    // The direction must have unit length for the reported distance to match the hit point, since
    // both come from the same fraction: 0.25 of a length of 20 is 5.
    btVector3 from = ToBt(origin), to = from + ToBt(dir) * length;
    RayCallback cb(*this, mask, hitTriggers);
    m_world->rayTest(from, to, cb);
    if (cb.m_slot < 0) return std::nullopt;
    const Collider& c = m_colliders[cb.m_slot];
    RaycastHit hit;
    hit.point = FromBt(from.lerp(to, cb.m_closestHitFraction));
    hit.normal = FromBt(cb.m_normal);
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = IdOf(uint32_t(cb.m_slot));
    hit.body = BodyIdOf(c.bodySlot);
    hit.layer = c.desc.layer;
    hit.triangleIndex = cb.m_triangle;
    hit.userData = c.desc.userData;
    // A collider without a body has a negative bodySlot, and bodyUserData then keeps its default.
    if (c.bodySlot >= 0) hit.bodyUserData = m_bodies[c.bodySlot].desc.userData;
    return hit;
}

// Collects the colliders (on a mask, triggers included unless solidOnly)
// that touch or penetrate a query object, with their contact points.
class BulletWorld::ContactCollector : public btCollisionWorld::ContactResultCallback {
public:
    ContactCollector(const BulletWorld& w, const btCollisionObject* self, LayerMask mask, bool solidOnly)
        : m_w(w), m_self(self), m_mask(mask), m_solidOnly(solidOnly) {}

    // The query object may itself be in the world, as a character's capsule is, so it must not
    // report contact with itself.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == m_self) return false;
        if ((LayerMask(proxy->m_collisionFilterGroup) & m_mask) == 0) return false;
        return !m_solidOnly || o->hasContactResponse();
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report points that are still apart. A positive distance is a gap, 0 is
        // touching and a negative value is penetration.
        if (cp.getDistance() > 0.0f) return 0;
        // Bullet may pass the pair in either order; this decides which object and child index
        // belong to the other side, and whether the normal is negated.
        bool selfIsA = w0->getCollisionObject() == m_self;
        const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
        int slot = m_w.ColliderSlotOf(other, selfIsA ? index1 : index0);
        if (slot < 0) return 0;
        const Collider& c = m_w.m_colliders[slot];
        if ((LayerBit(c.desc.layer) & m_mask) == 0) return 0;
        // From the other collider towards the query object.
        btVector3 n = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        // Creates the entry on a collider's first contact; later points of the same collider are
        // added to it.
        Touch& f = m_found[uint32_t(slot)];
        f.contacts.push_back({FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f), FromBt(n),
                              cp.getDistance()});
        // More negative means deeper: -0.02 replaces -0.005. Depenetrate relies on this depth and
        // on the normal pointing towards the query object.
        if (cp.getDistance() < f.deepest) {
            f.deepest = cp.getDistance();
            f.deepestNormal = FromBt(n);
        }
        return 0;
    }

    const BulletWorld& m_w;
    const btCollisionObject* m_self;
    LayerMask m_mask;
    bool m_solidOnly;
    std::map<uint32_t, Touch> m_found;  // by collider slot
};

std::map<uint32_t, BulletWorld::Touch> BulletWorld::Touching(btCollisionObject* self, LayerMask mask,
                                                             bool solidOnly) const {
    ContactCollector cc(*this, self, mask, solidOnly);
    m_world->contactTest(self, cc);
    return std::move(cc.m_found);
}

// Returns each solid collider that touches or overlaps the sphere once, however many contact
// points it has; triggers are left out.
std::vector<ColliderId> BulletWorld::OverlapSphere(const Vector3& center, float radius,
                                                   LayerMask mask) const {
    btSphereShape sphere(radius);
    // The probe is never added to the world. It refers to the sphere by pointer, so the shape is
    // declared first and outlives it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    std::map<uint32_t, Touch> found = Touching(&probe, mask, true);
    std::vector<uint32_t> slots;
    slots.reserve(found.size());
    for (auto& [slot, f] : found) slots.push_back(slot);
    // The map is ordered by slot, and freed slots can be taken again, so the results are sorted by
    // serial to make their order independent of slot reuse.
    std::sort(slots.begin(), slots.end(),
              [&](uint32_t a, uint32_t b) { return m_colliders[a].serial < m_colliders[b].serial; });
    std::vector<ColliderId> out;
    out.reserve(slots.size());
    for (uint32_t s : slots) out.push_back(IdOf(s));
    return out;
}

}  // namespace Oradun::Physics
