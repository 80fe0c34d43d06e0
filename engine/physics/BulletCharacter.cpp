/*
 * Moves capsule characters by sweeping them through the Bullet world instead of simulating them as
 * bodies. A move first pushes the capsule out of overlaps, then runs an upward, a sideways and a
 * downward slide pass, and finally stores position, velocity and grounded state and reports the
 * hits. Each character owns a collider whose pose is kept in step with its position, so other
 * queries can find it. The passes work on the capsule's centre, while the stored position is that
 * centre less the description's offset.
 */
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletWorld.h"

namespace Oradun::Physics {

namespace {

// The pass decides how a hit is treated: kUp stops at it, kSide turns steep surfaces into walls,
// and kDown sets the grounded state.
enum Pass { kUp, kSide, kDown };
// Slide iterations per pass: enough for a corner of two walls and the floor.
constexpr int kMaxSlides = 4;
// Push-out iterations when a move starts inside something.
constexpr int kMaxDepenetration = 4;
// Below this a motion is no motion. [Units: m]
constexpr float kMinMove = 1.0e-6f;

}  // namespace

// The defaults describe a free sweep; the other fields have meaning only when hit is set. The
// fraction is a share of the whole swept delta, including the extra skin SlidePass adds.
struct BulletWorld::SweepHit {
    bool hit = false;
    float fraction = 1.0f;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    int colliderSlot = -1;
};

// First blocking hit of the capsule swept along a delta. Surfaces the sweep
// leaves or grazes (normal not against the motion) do not block.
class BulletWorld::SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const BulletWorld& w, const btCollisionObject* self, LayerMask mask, const btVector3& dir)
        : m_w(w), m_self(self), m_mask(mask), m_dir(dir) {}

    // Triggers have no contact response, so they never stop a character. The capsule itself must
    // be skipped, as the sweep starts inside it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == m_self || !o->hasContactResponse()) return false;
        return (LayerMask(proxy->m_collisionFilterGroup) & m_mask) != 0;
    }

    // Returning m_closestHitFraction unchanged rejects a hit and lets the sweep go on looking;
    // returning the hit's own fraction shortens it.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_hitCollisionObject;
        btVector3 n =
            normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        // Both vectors have unit length, so this compares a cosine. Walking along (1,0,0) over a
        // floor with normal (0,1,0) gives 0, and the floor does not block.
        if (n.dot(m_dir) > -1.0e-4f) return m_closestHitFraction;
        int child = (o->getUserIndex3() == kBodyObject && r.m_localShapeInfo)
                        ? r.m_localShapeInfo->m_triangleIndex
                        : -1;
        int slot = m_w.ColliderSlotOf(o, child);
        // A body's broadphase group can cover several child layers, so the layer of the collider
        // actually hit is checked again.
        if (slot < 0 || (LayerBit(m_w.m_colliders[slot].desc.layer) & m_mask) == 0)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_hit.hit = true;
        m_hit.fraction = r.m_hitFraction;
        m_hit.normal = n;
        m_hit.point = r.m_hitPointLocal;
        m_hit.colliderSlot = slot;
        return r.m_hitFraction;
    }

    const BulletWorld& m_w;
    const btCollisionObject* m_self;
    LayerMask m_mask;
    btVector3 m_dir;
    SweepHit m_hit;
};

// The delta must not be zero, because it is normalized for the callback; SlidePass guarantees this
// by stopping below kMinMove.
BulletWorld::SweepHit BulletWorld::Sweep(const Character& ch, const btVector3& from,
                                         const btVector3& delta) const {
    const Collider& self = m_colliders[ch.colliderSlot];
    btVector3 dir = delta.normalized();
    SweepCallback cb(*this, self.object.get(), m_matrix.Row(ch.desc.layer), dir);
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + delta);
    m_world->convexSweepTest(static_cast<const btConvexShape*>(self.shape.get()), a, b, cb);
    return cb.m_hit;
}

btVector3 BulletWorld::SlidePass(Character& ch, btVector3 center, btVector3 motion, int pass, uint32_t& flags,
                                 std::vector<CharacterHit>& hits) {
    const float skin = ch.desc.skinWidth;
    // A limit of 45 degrees gives about 0.707: a normal with y 0.8 is walkable, one with y 0.6 is
    // too steep.
    const float cosLimit = std::cos(ch.desc.slopeLimit * float(SIMD_PI / 180.0));
    btVector3 remaining = motion;
    for (int i = 0; i < kMaxSlides; ++i) {
        float len = remaining.length();
        if (len < kMinMove) break;
        btVector3 dir = remaining / len;
        // Sweep one skin further, so a surface already within the skin is
        // still seen (and keeps the grounded state while standing).
        SweepHit hit = Sweep(ch, center, dir * (len + skin));
        if (!hit.hit) {
            center += remaining;
            break;
        }
        float dist = hit.fraction * (len + skin);
        // Stops one skin short of the surface, and never moves backwards. With len 0.1 and skin
        // 0.08 the sweep covers 0.18; a hit at fraction 0.5 is 0.09 away, so the capsule advances
        // 0.01 and 0.09 of the motion is left.
        float advance = std::clamp(dist - skin, 0.0f, len);
        center += dir * advance;
        const Collider& other = m_colliders[hit.colliderSlot];
        hits.push_back({IdOf(uint32_t(hit.colliderSlot)), other.desc.layer, FromBt(hit.point),
                        FromBt(hit.normal), FromBt(dir), other.desc.userData});
        btVector3 n = hit.normal;
        bool walkable = n.y() >= cosLimit && n.y() > 1.0e-3f;
        if (pass == kUp) {
            flags |= CollidedAbove;
            break;
        }
        if (pass == kDown) {
            // Any upward-facing contact grounds the character, even one past the slope limit; only
            // a walkable one ends the pass, so on a steep slope it goes on sliding down.
            if (n.y() > 1.0e-3f) {
                flags |= CollidedBelow;
                ch.grounded = true;
            }
            if (walkable) break;  // standing: no slide down a walkable slope
        } else {
            flags |= CollidedSides;
            if (!walkable) {
                // Too steep to climb: it acts as an upright wall.
                btVector3 flat(n.x(), 0.0f, n.z());
                if (flat.length2() > 1.0e-8f) n = flat.normalized();
            }
        }
        // Removes the part of the leftover motion that points into the surface. A rest of
        // (0.09,0,0) against normal (-0.707,0,0.707) becomes about (0.045,0,0.045), which runs
        // along the wall.
        btVector3 rest = dir * (len - advance);
        remaining = rest - n * rest.dot(n);
    }
    return center;
}

// Each round places the capsule, finds its deepest solid contact and pushes it out along that
// normal by the depth: 0.03 deep moves it 0.03. Overlaps of 0.0001 or less are left alone. The
// last push may not have been placed yet, so the caller must place the returned centre.
btVector3 BulletWorld::Depenetrate(Character& ch, btVector3 center) {
    Collider& self = m_colliders[ch.colliderSlot];
    for (int i = 0; i < kMaxDepenetration; ++i) {
        PlaceCharacter(ch, center);
        float deepest = -1.0e-4f;
        btVector3 push(0, 0, 0);
        for (auto& [slot, f] : Touching(self.object.get(), m_matrix.Row(ch.desc.layer), true))
            if (f.deepest < deepest) {
                deepest = f.deepest;
                push = ToBt(f.deepestNormal) * -f.deepest;
            }
        if (deepest >= -1.0e-4f) break;
        center += push;
    }
    return center;
}

void BulletWorld::PlaceCharacter(Character& ch, const btVector3& center) {
    Collider& c = m_colliders[ch.colliderSlot];
    ch.position = FromBt(center - ToBt(ch.desc.center));
    c.desc.pose.position = ch.position;
    if (c.inWorld) {
        c.object->setWorldTransform(ColliderWorldTransform(c));
        // Refreshes the broadphase box at once, so queries made before the next physics step find
        // the capsule at its new place.
        m_world->updateSingleAabb(c.object.get());
    }
}

CharacterId BulletWorld::CreateCharacter(const CharacterDesc& desc) {
    uint32_t slot = TakeSlot(m_characters, m_freeCharacters);
    Character& ch = m_characters[slot];
    ch.alive = true;
    ch.desc = desc;
    ch.position = desc.position;
    ch.velocity = {};
    ch.grounded = false;
    ch.enabled = true;
    ch.handler = nullptr;
    ColliderDesc cd;
    cd.shape = ColliderShape::Capsule;
    cd.center = desc.center;
    cd.radius = desc.radius;
    cd.height = desc.height;
    cd.layer = desc.layer;
    // Created disabled so that characterSlot is set before the collider is switched on.
    cd.enabled = false;
    cd.pose.position = desc.position;
    cd.userData = desc.userData;
    ColliderId cid = CreateCollider(cd);
    ch.colliderSlot = cid.index - 1;
    m_colliders[ch.colliderSlot].characterSlot = int(slot);
    SetColliderEnabled(cid, true);
    return {slot + 1, ch.generation};
}

void BulletWorld::DestroyCharacter(CharacterId id) {
    Character* ch = Find(id);
    if (!ch) return;
    DestroyCollider(IdOf(ch->colliderSlot));
    ch = &m_characters[id.index - 1];
    ch->alive = false;
    ch->handler = nullptr;
    // Ids carry the generation, so raising it sets a later id for this slot apart from the old
    // one.
    ++ch->generation;
    m_freeCharacters.push_back(id.index - 1);
}

uint32_t BulletWorld::MoveCharacter(CharacterId id, const Vector3& motion, float deltaTime) {
    Character* ch = Find(id);
    if (!ch || !ch->enabled) return CollidedNone;
    uint32_t flags = CollidedNone;
    std::vector<CharacterHit> hits;
    Vector3 oldPosition = ch->position;
    btVector3 m = ToBt(motion);
    btVector3 center = Depenetrate(*ch, ToBt(ch->position) + ToBt(ch->desc.center));

    bool wasGrounded = ch->grounded;
    // Only the downward pass sets this again, so a move with neither downward motion nor a step
    // lift to take back ends ungrounded.
    ch->grounded = false;
    btVector3 horizontal(m.x(), 0.0f, m.z());
    bool walking = horizontal.length2() > kMinMove * kMinMove;
    // Steps are climbed only from the ground, by lifting the capsule before the sideways pass and
    // lowering it afterwards.
    float stepUp = (wasGrounded && walking) ? ch->desc.stepOffset : 0.0f;
    float rise = std::max(m.y(), 0.0f);
    float lifted = 0.0f;
    if (rise + stepUp > 0.0f) {
        btVector3 up = SlidePass(*ch, center, btVector3(0, rise + stepUp, 0), kUp, flags, hits);
        lifted = up.y() - center.y();
        center = up;
    }
    // What the ceiling left of the step lift comes off again below.
    float stepApplied = std::clamp(lifted - rise, 0.0f, stepUp);
    if (walking) center = SlidePass(*ch, center, horizontal, kSide, flags, hits);
    // With rise 0.1 and stepUp 0.3, a ceiling that allows 0.25 leaves stepApplied at 0.15; going
    // down 0.15 again keeps just the wanted 0.1.
    float down = std::min(m.y(), 0.0f) - stepApplied;
    if (down < 0.0f) center = SlidePass(*ch, center, btVector3(0, down, 0), kDown, flags, hits);

    PlaceCharacter(*ch, center);
    // Measured from the position before the push-out, so the velocity includes that correction and
    // reflects the motion achieved, not the one asked for.
    ch->velocity = (ch->position - oldPosition) * (1.0f / deltaTime);

    if (ch->handler && !hits.empty()) {
        // Handlers run after all state is stored, so they can read the result of the move. The
        // copy keeps the callable alive if a handler replaces or clears itself.
        PhysicsWorld::CharacterHitHandler handler = ch->handler;
        for (const CharacterHit& h : hits) handler(h);
    }
    return flags;
}

// Places the capsule without a sweep or push-out. Clearing grounded means the next move gets no
// step lift.
void BulletWorld::SetCharacterPosition(CharacterId id, const Vector3& position) {
    if (Character* ch = Find(id)) {
        PlaceCharacter(*ch, ToBt(position) + ToBt(ch->desc.center));
        ch->velocity = {};
        ch->grounded = false;
    }
}

std::optional<Vector3> BulletWorld::GetCharacterPosition(CharacterId id) const {
    const Character* ch = Find(id);
    if (!ch) return std::nullopt;
    return ch->position;
}

std::optional<Vector3> BulletWorld::GetCharacterVelocity(CharacterId id) const {
    const Character* ch = Find(id);
    if (!ch) return std::nullopt;
    return ch->velocity;
}

bool BulletWorld::IsCharacterGrounded(CharacterId id) const {
    const Character* ch = Find(id);
    return ch && ch->grounded;
}

void BulletWorld::SetCharacterEnabled(CharacterId id, bool enabled) {
    if (Character* ch = Find(id)) {
        // While this is off, MoveCharacter returns CollidedNone and changes nothing.
        ch->enabled = enabled;
        SetColliderEnabled(IdOf(ch->colliderSlot), enabled);
    }
}

ColliderId BulletWorld::CharacterCollider(CharacterId id) const {
    const Character* ch = Find(id);
    return ch ? IdOf(ch->colliderSlot) : ColliderId{};
}

float BulletWorld::CharacterSlopeLimit(CharacterId id) const {
    const Character* ch = Find(id);
    return ch ? ch->desc.slopeLimit : 0.0f;
}

void BulletWorld::SetCharacterHitHandler(CharacterId id, PhysicsWorld::CharacterHitHandler h) {
    if (Character* ch = Find(id)) ch->handler = std::move(h);
}

}  // namespace Oradun::Physics
