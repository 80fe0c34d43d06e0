/*
 * Advances the physics world in equal substeps and turns overlaps and contacts into events for a
 * single handler. After each substep the triggers carried by active bodies are moved into place,
 * then the touching pairs are gathered afresh into two maps keyed by collider serials. Comparing
 * these with the maps kept from the previous substep gives the enter and exit events, which are
 * sorted and delivered before the next substep starts. Collecting pairs before the triggers have
 * moved would test them at stale positions.
 */
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/BulletWorld.h"

namespace Oradun::Physics {

// Copies what an event needs to know about a collider, so that a trigger exit can still be
// described after the collider has changed or gone.
BulletWorld::PairSide BulletWorld::SideOf(uint32_t slot) const {
    const Collider& c = m_colliders[slot];
    return {slot, c.serial, IdOf(slot), BodyIdOf(c.bodySlot), c.desc.layer, c.desc.userData};
}

// Files a pair once, whichever side finds it; the lower serial becomes A. With serials 9 and 4 the
// key is (4, 9), A is the second argument and the returned flag is false. The flag tells whether
// the first argument is A, not whether the pair is new.
std::pair<BulletWorld::PairInfo*, bool> BulletWorld::AddPair(std::map<PairKey, PairInfo>& out, uint32_t first,
                                                             uint32_t second) {
    uint64_t s1 = m_colliders[first].serial, s2 = m_colliders[second].serial;
    bool firstIsA = s1 < s2;
    PairKey key{std::min(s1, s2), std::max(s1, s2)};
    auto [it, inserted] = out.try_emplace(key);
    if (inserted) {
        it->second.a = SideOf(firstIsA ? first : second);
        it->second.b = SideOf(firstIsA ? second : first);
    }
    return {&it->second, firstIsA};
}

bool BulletWorld::SideAlive(const PairSide& s) const {
    return Find(s.id) != nullptr;
}

void BulletWorld::CollectTriggerPairs(std::map<PairKey, PairInfo>& out) {
    for (uint32_t slot = 0; slot < m_colliders.size(); ++slot) {
        const Collider& t = m_colliders[slot];
        if (!t.alive || !t.inWorld || !t.desc.isTrigger) continue;
        bool triggerMoves = t.bodySlot >= 0 || t.characterSlot >= 0;
        for (auto& [otherSlot, found] : Touching(t.object.get(), m_matrix.Row(t.desc.layer), false)) {
            const Collider& o = m_colliders[otherSlot];
            if (otherSlot == slot) continue;
            // Two colliders that never move report nothing to each other.
            if (!triggerMoves && o.bodySlot < 0 && o.characterSlot < 0) continue;
            // A trigger does not report the other colliders of the body that carries it.
            if (t.bodySlot >= 0 && t.bodySlot == o.bodySlot) continue;
            AddPair(out, slot, otherSlot);
        }
    }
}

void BulletWorld::CollectContactPairs(std::map<PairKey, PairInfo>& out) {
    int n = m_dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet also keeps points that are still slightly apart; a pair needs at least one
            // touching or penetrating point to count.
            if (pt.getDistance() > 0.0f) continue;
            int sa = ColliderSlotOf(m->getBody0(), pt.m_index0);
            int sb = ColliderSlotOf(m->getBody1(), pt.m_index1);
            if (sa < 0 || sb < 0 || sa == sb) continue;
            auto [pair, body0IsA] = AddPair(out, uint32_t(sa), uint32_t(sb));
            // m_normalWorldOnB points from body 1 towards body 0.
            btVector3 nA = body0IsA ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            // The stored normal points towards A, and the position is midway between the two
            // surface points.
            pair->contactsA.push_back({FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                                       FromBt(nA), pt.getDistance()});
        }
    }
}

void BulletWorld::Simulate(float deltaTime, int subSteps) {
    float h = deltaTime / float(subSteps);
    for (int step = 0; step < subSteps; ++step) {
        // maxSubSteps 0: exactly one step of h, no interpolation.
        m_world->stepSimulation(h, 0, h);
        for (Body& b : m_bodies)
            if (b.alive && b.rigid->isActive()) SyncAttached(b);

        std::map<PairKey, PairInfo> triggers, contacts;
        CollectTriggerPairs(triggers);
        CollectContactPairs(contacts);

        // Keeps the serials beside the event, because slots are reused and would not give a stable
        // creation order.
        struct Sortable {
            PhysicsEventType type;
            uint64_t self, other;
            PhysicsEvent ev;
        };
        std::vector<Sortable> list;
        auto emit = [&](PhysicsEventType type, const PairSide& self, const PairSide& other,
                        const std::vector<ContactPoint>* contactsOfSelf, bool flip) {
            // Only the receiver has to exist. The other side may be destroyed, which is how a
            // trigger gets an exit for a collider that vanished inside it.
            if (!SideAlive(self)) return;
            Sortable s{type, self.serial, other.serial, {}};
            s.ev.type = type;
            s.ev.self = self.id;
            s.ev.other = other.id;
            s.ev.selfBody = self.body;
            s.ev.otherBody = other.body;
            s.ev.otherLayer = other.layer;
            s.ev.selfUserData = self.userData;
            s.ev.otherUserData = other.userData;
            if (contactsOfSelf) {
                s.ev.contacts = *contactsOfSelf;
                // The points are shared by both events of a pair, so B's copy needs its normals
                // turned round to point towards B.
                if (flip)
                    for (ContactPoint& c : s.ev.contacts) c.normal = c.normal * -1.0f;
            }
            list.push_back(std::move(s));
        };
        // Exits come from the stored pairs, since the new map no longer holds their data.
        for (auto& [key, p] : m_triggerPairs)
            if (!triggers.count(key)) {
                emit(PhysicsEventType::TriggerExit, p.a, p.b, nullptr, false);
                emit(PhysicsEventType::TriggerExit, p.b, p.a, nullptr, false);
            }
        for (auto& [key, p] : triggers)
            if (!m_triggerPairs.count(key)) {
                emit(PhysicsEventType::TriggerEnter, p.a, p.b, nullptr, false);
                emit(PhysicsEventType::TriggerEnter, p.b, p.a, nullptr, false);
            }
        // Contacts report only their beginning; a pair that persists or separates emits nothing
        // here.
        for (auto& [key, p] : contacts)
            if (!m_contactPairs.count(key)) {
                emit(PhysicsEventType::CollisionEnter, p.a, p.b, &p.contactsA, false);
                emit(PhysicsEventType::CollisionEnter, p.b, p.a, &p.contactsA, true);
            }
        m_triggerPairs = std::move(triggers);
        m_contactPairs = std::move(contacts);

        // Type, receiver serial and other serial together are unique within a substep, so the
        // order does not depend on how Bullet lists its manifolds.
        std::sort(list.begin(), list.end(), [](const Sortable& x, const Sortable& y) {
            if (x.type != y.type) return int(x.type) < int(y.type);
            if (x.self != y.self) return x.self < y.self;
            return x.other < y.other;
        });
        std::vector<PhysicsEvent> events;
        events.reserve(list.size());
        for (Sortable& s : list) events.push_back(std::move(s.ev));
        Deliver(events);
    }
}

// Without a handler the events are dropped although the pair maps have already advanced, so a
// handler set later gets no enter event for overlaps that began before.
void BulletWorld::Deliver(std::vector<PhysicsEvent>& events) {
    if (!m_eventHandler) return;
    PhysicsWorld::EventHandler handler = m_eventHandler;  // survives a handler that replaces itself
    for (const PhysicsEvent& ev : events)
        // A handler may destroy colliders; their later events are dropped.
        if (Find(ev.self)) handler(ev);
}

}  // namespace Oradun::Physics
