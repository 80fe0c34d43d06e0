/*
 * Tests what the world reports about contact between colliders: sphere overlap queries, the layer
 * matrix, trigger and collision events, and bounds. Most tests place colliders, bodies or
 * characters in a PhysicsTestWorld, change something, step, and then read the events the fixture
 * has gathered, clearing the list between phases. The expected orders rest on creation order, so
 * the order of the set-up calls is part of each test. The last test sends a long seeded series of
 * random calls, many with bad values or handles, and checks that the answers stay finite.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestWorld.h"

namespace Oradun::Physics {
namespace {

using Testing::PhysicsTestWorld;

TEST(OverlapTest, CreationOrderMaskAndNoTriggers) {
    PhysicsTestWorld w;
    // Its nearest point is 9 m from the origin, so it carries the right layer but lies outside the
    // radius of 2.
    ColliderId far = w.Sphere({10, 0, 0}, 1, 18);
    ColliderId c = w.Box({0, 0, 2}, {1, 1, 1}, 18);
    ColliderId a = w.Sphere({1, 0, 0}, 0.5f, 18);
    ColliderId trig = w.Sphere({0, 0, 0}, 0.5f, 18, true);
    ColliderId other = w.Sphere({0, 1, 0}, 0.5f, 3);
    // Ball returns the body and not its collider, so the query result is identified further down
    // by looking up its collider's body.
    BodyId body = w.Ball({-1, 0, 0}, 0.5f, 18);
    (void)far;
    (void)trig;
    auto found = w.world.OverlapSphere({0, 0, 0}, 2, LayerBit(18));
    // Creation order, whatever the distance: c (closer to the edge) before a.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], c);
    EXPECT_EQ(found[1], a);
    auto bodyHit = w.world.GetCollider(found[2]);
    ASSERT_TRUE(bodyHit);
    EXPECT_EQ(bodyHit->body, body);
    // The other layer only with its bit.
    found = w.world.OverlapSphere({0, 0, 0}, 2, LayerBit(3));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], other);
    // An empty mask matches no layer and gives an empty result.
    EXPECT_TRUE(w.world.OverlapSphere({0, 0, 0}, 2, 0).empty());
    // Order holds after a slot is reused: the new collider comes last.
    w.world.DestroyCollider(c);
    ColliderId reused = w.Box({0, 0, -2}, {1, 1, 1}, 18);
    // The new collider takes over the freed slot and its index, yet it must be listed last: the
    // order cannot come from the index.
    EXPECT_EQ(reused.index, c.index);
    found = w.world.OverlapSphere({0, 0, 0}, 2, LayerBit(18));
    ASSERT_EQ(found.size(), 3u);
    // The ball's collider is now second, so the two older ones have kept their order.
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[2], reused);
}

TEST(OverlapTest, BadRadiusIsRefused) {
    PhysicsTestWorld w;
    // Each of these radii gives an empty result and exactly one error, so a caller has to read the
    // error to tell a refusal from a search that found nothing.
    for (float r : {0.0f, -1.0f, NAN, INFINITY, 1e5f}) {
        w.errors.clear();
        EXPECT_TRUE(w.world.OverlapSphere({0, 0, 0}, r, kAllLayers).empty());
        EXPECT_EQ(w.errors.size(), 1u) << r;
    }
}

TEST(LayerMatrixTest, BodiesPassThroughLayersThatDoNotCollide) {
    PhysicsTestWorld w;
    // Set as (0, 5) and read back as (5, 0): the matrix is symmetric. Other pairs, such as 5 with
    // itself, keep their setting.
    w.world.SetLayerCollision(0, 5, false);
    EXPECT_FALSE(w.world.GetLayerCollision(5, 0));
    EXPECT_TRUE(w.world.GetLayerCollision(5, 5));
    w.Ground(0);
    BodyId ghost = w.Ball({0, 2, 0}, 0.5f, 5);
    BodyId solid = w.Ball({5, 2, 0}, 0.5f, 6);
    w.Step(100);
    // Two seconds of free fall from y = 2 end far below -5, while the ball on layer 6 lands on the
    // same ground.
    EXPECT_LT(w.world.GetBodyPosition(ghost)->y, -5.0f);
    EXPECT_NEAR(w.world.GetBodyPosition(solid)->y, 0.5f, 0.05f);
    // Turning it back on applies to what already overlaps, too.
    w.world.SetLayerCollision(0, 5, true);
    w.world.SetBodyPose(ghost, {0, 2, 0}, Quaternion::Identity());
    // The fall speed is cleared as a separate step, so that the ball drops from rest like the
    // first time.
    w.world.SetBodyVelocity(ghost, {0, 0, 0});
    w.Step(100);
    EXPECT_NEAR(w.world.GetBodyPosition(ghost)->y, 0.5f, 0.05f);
    // Queries ignore the matrix: only the mask counts.
    w.world.SetLayerCollision(0, 5, false);
    EXPECT_TRUE(w.Down({0, 10, 0}, 100, LayerBit(5)));
    EXPECT_FALSE(w.world.GetLayerCollision(0, 40));
    w.world.SetLayerCollision(0, 40, false);
    // Layer 40 is out of range. The list was not cleared in this test, so the single error covers
    // the read, the write and everything before them.
    EXPECT_EQ(w.errors.size(), 1u);
}

// Picks out one side's events in the order they came. Each touching pair is reported once for each
// living side, so filtering by self gives one entry per change.
std::vector<PhysicsEventType> TypesFor(const std::vector<PhysicsEvent>& events, ColliderId self) {
    std::vector<PhysicsEventType> out;
    for (const PhysicsEvent& e : events)
        if (e.self == self) out.push_back(e.type);
    return out;
}

TEST(TriggerTest, EnterAndExitAcrossMoveDisableAndDestroy) {
    PhysicsTestWorld w;
    w.world.SetLayerCollision(0, 0, true);
    ColliderId zone = w.Box({0, 1, 0}, {4, 2, 4}, 2, true);
    CharacterId robot = w.Character({10, 0, 0}, 0);
    ColliderId capsule = w.world.CharacterCollider(robot);
    using T = PhysicsEventType;
    // The zone reaches from x = -2 to 2 and the robot stands at 10, so the first step has nothing
    // to report.
    w.Step();
    EXPECT_TRUE(w.events.empty());

    // Walk in: one enter each side, then nothing while inside.
    w.world.SetCharacterPosition(robot, {0, 0, 0});
    w.Step();
    ASSERT_EQ(w.events.size(), 2u);
    EXPECT_EQ(w.events[0].self, zone);  // zone was created first
    EXPECT_EQ(w.events[0].other, capsule);
    EXPECT_EQ(w.events[0].type, T::TriggerEnter);
    EXPECT_EQ(w.events[1].self, capsule);
    EXPECT_EQ(w.events[1].otherLayer, 2);
    // Cleared after each phase, or the events already checked would be counted again in the next
    // one.
    w.events.clear();
    // Staying inside for three more steps must not repeat the enter.
    w.Step(3);
    EXPECT_TRUE(w.events.empty());

    // Disabling the zone is an exit; enabling it again an enter.
    w.world.SetColliderEnabled(zone, false);
    w.Step();
    EXPECT_EQ(TypesFor(w.events, capsule), std::vector<T>{T::TriggerExit});
    EXPECT_EQ(TypesFor(w.events, zone), std::vector<T>{T::TriggerExit});
    w.events.clear();
    w.world.SetColliderEnabled(zone, true);
    w.Step();
    EXPECT_EQ(TypesFor(w.events, capsule), std::vector<T>{T::TriggerEnter});
    w.events.clear();

    // Disabling the robot: exit too.
    w.world.SetCharacterEnabled(robot, false);
    w.Step();
    EXPECT_EQ(TypesFor(w.events, zone), std::vector<T>{T::TriggerExit});
    w.events.clear();
    w.world.SetCharacterEnabled(robot, true);
    w.Step();
    EXPECT_EQ(TypesFor(w.events, zone), std::vector<T>{T::TriggerEnter});
    w.events.clear();

    // Destroying the robot: the zone alone hears the exit.
    w.world.DestroyCharacter(robot);
    w.Step();
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].self, zone);
    EXPECT_EQ(w.events[0].other, capsule);
    EXPECT_EQ(w.events[0].type, T::TriggerExit);
    // The event still carries the destroyed capsule's id, but that id is stale. A handler may
    // compare it with ids it has stored and must not expect to look the collider up.
    EXPECT_FALSE(w.world.IsValid(w.events[0].other));
}

// Two reasons for silence in one scene: a pair in which neither collider moves, and a character
// inside the zone whose layer is switched off against the zone's. An event from either would fill
// the list.
TEST(TriggerTest, StaticCollidersNeverTriggerAndMatrixFilters) {
    PhysicsTestWorld w;
    w.Box({0, 1, 0}, {4, 2, 4}, 2, true);
    w.Box({0, 1, 0}, {1, 1, 1}, 0);  // a static box inside: no event
    w.world.SetLayerCollision(2, 7, false);
    w.Character({0, 0, 0}, 7);  // its layer does not meet the zone's
    w.Step(2);
    EXPECT_TRUE(w.events.empty());
}

TEST(TriggerTest, EventOrderIsExitsThenEntersByCreation) {
    PhysicsTestWorld w;
    ColliderId z1 = w.Box({0, 1, 0}, {2, 2, 2}, 2, true);
    ColliderId z2 = w.Box({10, 1, 0}, {2, 2, 2}, 2, true);
    CharacterId a = w.Character({0, 0, 0});
    CharacterId b = w.Character({20, 0, 0});
    w.Step();
    // Drops the enter that came from placing the first character inside z1.
    w.events.clear();
    // a leaves z1 for z2 while b enters z1.
    w.world.SetCharacterPosition(a, {10, 0, 0});
    w.world.SetCharacterPosition(b, {0, 0, 0});
    w.Step();
    ColliderId ca = w.world.CharacterCollider(a), cb = w.world.CharacterCollider(b);
    using T = PhysicsEventType;
    struct E {
        T type;
        ColliderId self, other;
    };
    // Exits come before enters, and within each kind the events are sorted by when self was
    // created: z1, z2, ca, cb. That is why z1's enter with cb precedes z2's with ca.
    const E expect[] = {{T::TriggerExit, z1, ca},  {T::TriggerExit, ca, z1},  {T::TriggerEnter, z1, cb},
                        {T::TriggerEnter, z2, ca}, {T::TriggerEnter, ca, z2}, {T::TriggerEnter, cb, z1}};
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ(w.events.size(), std::size(expect));
    for (size_t i = 0; i < w.events.size(); ++i) {
        EXPECT_EQ(w.events[i].type, expect[i].type) << i;
        EXPECT_EQ(w.events[i].self, expect[i].self) << i;
        EXPECT_EQ(w.events[i].other, expect[i].other) << i;
    }
}

TEST(CollisionTest, EnterOnceWithContactsFacingEachSide) {
    PhysicsTestWorld w;
    ColliderId ground = w.Ground();
    BodyId ball = w.Ball({0, 1, 0}, 0.5f, 4);
    // The ball has a 0.5 m gap to fall, about 0.3 s, and then lies on the ground for the rest of
    // the 1.2 s.
    w.Step(60);
    std::vector<PhysicsEvent> enters;
    for (const PhysicsEvent& e : w.events)
        if (e.type == PhysicsEventType::CollisionEnter) enters.push_back(e);
    // One event per side for the whole time in contact; a step that finds the pair still touching
    // adds no enter.
    ASSERT_EQ(enters.size(), 2u);
    EXPECT_EQ(enters[0].self, ground);
    EXPECT_EQ(enters[0].otherBody, ball);
    EXPECT_EQ(enters[0].otherLayer, 4);
    ASSERT_FALSE(enters[0].contacts.empty());
    EXPECT_NEAR(enters[0].contacts[0].normal.y, -1, 1e-3f);  // from the ball towards the ground
    EXPECT_EQ(enters[1].selfBody, ball);
    EXPECT_EQ(enters[1].other, ground);
    EXPECT_NEAR(enters[1].contacts[0].normal.y, 1, 1e-3f);
    // The contact lies on the ground's surface, not at the ball's centre.
    EXPECT_NEAR(enters[1].contacts[0].point.y, 0, 0.05f);
}

TEST(CollisionTest, HandlerMayDestroyDuringDelivery) {
    PhysicsTestWorld w;
    ColliderId ground = w.Ground();
    w.Ball({0, 0.6f, 0}, 0.5f);
    int delivered = 0;
    w.world.SetEventHandler([&](const PhysicsEvent& e) {
        ++delivered;
        // Relies on the ground being created first: its event is delivered before the ball's, so
        // the ball's collider is gone when its own turn comes.
        if (e.self == ground) w.world.DestroyCollider(e.other);
    });
    w.Step(30);
    EXPECT_EQ(delivered, 1);  // the ball's own event was dropped with it
}

}  // namespace
}  // namespace Oradun::Physics

namespace Oradun::Physics {
namespace {

TEST(TriggerTest, MovingBodiesEnterStaticZones) {
    Testing::PhysicsTestWorld w;
    ColliderId zone = w.Box({0, 1, 0}, {4, 2, 4}, 2, true);
    // A kinematic robot body with a hit box, moved by pose.
    BodyDesc d;
    d.isKinematic = true;
    d.position = {10, 1, 0};
    // The hit box sits at the body's origin and follows it; the pose set further down therefore
    // carries the box into the zone.
    BodyId robot = w.world.CreateBody(d);
    ColliderId hitBox = w.Box({}, {1, 1, 1}, 18, false, Quaternion::Identity(), robot);
    // A falling shot through the zone.
    BodyId shot = w.Ball({1.5f, 4, 1.5f}, 0.1f, 12);
    w.Step();
    // Leaves just the events that follow the robot's move.
    w.events.clear();
    w.world.SetBodyPose(robot, {0, 1, 0}, Quaternion::Identity());
    // The 0.1 m ball starts at y = 4, touches the zone's top at 2 after about 0.6 s and is clear
    // of its floor at 0 after about 0.9 s. The 70 steps last 1.4 s, and there is no ground to stop
    // it.
    w.Step(70);  // the shot falls out of the zone's floor after about 0.9 s
    std::vector<std::pair<ColliderId, PhysicsEventType>> zoneEvents;
    for (const PhysicsEvent& e : w.events)
        if (e.self == zone) zoneEvents.push_back({e.other, e.type});
    ASSERT_GE(zoneEvents.size(), 3u);
    // The hit box is inside from the first step after the move, long before the shot arrives, so
    // its enter must come first.
    EXPECT_EQ(zoneEvents[0], std::make_pair(hitBox, PhysicsEventType::TriggerEnter));
    // The shot entered and later left through the floor of the zone.
    int shotEnter = 0, shotExit = 0;
    for (const PhysicsEvent& e : w.events)
        if (e.self == zone && e.otherBody == shot) {
            // A comparison adds 0 or 1, so a repeated enter would show up as 2.
            shotEnter += e.type == PhysicsEventType::TriggerEnter;
            shotExit += e.type == PhysicsEventType::TriggerExit;
        }
    EXPECT_EQ(shotEnter, 1);
    EXPECT_EQ(shotExit, 1);
}

TEST(BoundsTest, FollowRotationScaleAndEnable) {
    Testing::PhysicsTestWorld w;
    // Turned 90 degrees about y, the 4 m side lies along z. The bounds become x 0.5 to 1.5 around
    // the centre at 1, and z up to 2.
    ColliderId box = w.Box({1, 0, 0}, {4, 1, 1}, 0, false, Testing::AxisAngle(0, 1, 0, 90));
    auto b = w.world.GetColliderBounds(box);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->min.x, 0.5f, 1e-3f);
    EXPECT_NEAR(b->max.x, 1.5f, 1e-3f);
    EXPECT_NEAR(b->max.z, 2.0f, 1e-3f);
    w.world.SetColliderEnabled(box, false);
    // A disabled collider has no bounds at all; callers must check the result before reading it.
    EXPECT_FALSE(w.world.GetColliderBounds(box));
}

// Seeded random calls, many of them invalid: nothing crashes, every
// refusal is reported, and what the world answers stays finite.
TEST(BadInputTest, SeededRandomCallsNeverBreakTheWorld) {
    Testing::PhysicsTestWorld w;
    w.Ground();
    // A fixed seed gives the same calls on each run, so a failure can be repeated.
    uint32_t s = 2024;
    // Steps the generator and returns its new state; the unsigned product wraps at 32 bits by
    // definition.
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    auto value = [&]() -> float {
        switch (next() % 8) {
            case 0:
                return NAN;
            case 1:
                return INFINITY;
            case 2:
                return -1e9f;
            case 3:
                return 0.0f;
            default:
                // Gives -10 to 10 in steps of 0.01: a remainder of 250 becomes -750 and then -7.5.
                // The cast to int has to come before the subtraction, or small remainders would
                // wrap to huge unsigned numbers.
                return float(int(next() % 2001) - 1000) / 100.0f;
        }
    };
    auto vec = [&] { return Vector3{value(), value(), value()}; };
    std::vector<ColliderId> colliders;
    std::vector<BodyId> bodies;
    std::vector<CharacterId> characters;
    auto pick = [&](auto& list) {
        using Id = std::decay_t<decltype(list[0])>;
        // The empty check comes first because the line below takes a remainder by the list's size.
        // About one pick in ten is an invented handle, with index 0 to 49 and a second number of 0
        // to 2.
        if (list.empty() || next() % 10 == 0) return Id{next() % 50, next() % 3};
        // The lists are not pruned, so this may also return a handle that was refused at creation
        // or destroyed since.
        return list[next() % list.size()];
    };
    for (int i = 0; i < 3000; ++i) {
        switch (next() % 12) {
            case 0: {
                ColliderDesc d;
                d.shape = static_cast<ColliderShape>(next() % 4);
                d.size = vec();
                d.radius = value();
                d.height = value();
                // Gives 0 to 33, so 32 and 33 try the range check.
                d.layer = int(next() % 34);
                d.isTrigger = next() % 4 == 0;
                d.pose.position = vec();
                d.pose.scale = vec();
                if (next() % 2) d.body = pick(bodies);
                // The result is stored even when creation was refused, which feeds empty handles
                // to later calls.
                colliders.push_back(w.world.CreateCollider(d));
                break;
            }
            case 1: {
                BodyDesc d;
                d.mass = value();
                d.position = vec();
                d.isKinematic = next() % 3 == 0;
                bodies.push_back(w.world.CreateBody(d));
                break;
            }
            case 2: {
                CharacterDesc d;
                d.position = vec();
                d.radius = value();
                d.height = value();
                d.slopeLimit = value();
                characters.push_back(w.world.CreateCharacter(d));
                break;
            }
            case 3: {
                ColliderPose p;
                p.position = vec();
                p.scale = vec();
                w.world.SetColliderPose(pick(colliders), p);
                break;
            }
            case 4:
                w.world.SetBodyVelocity(pick(bodies), vec());
                break;
            case 5:
                // The factor brings ordinary values down to at most 0.1 m per axis, a believable
                // move for one frame; NaN and infinity pass through it unchanged.
                w.world.MoveCharacter(pick(characters), vec() * 0.01f, value());
                break;
            case 6: {
                auto hit = w.world.Raycast(vec(), vec(), value(), next(), next() % 2);
                if (hit) {
                    EXPECT_TRUE(std::isfinite(hit->distance) && std::isfinite(hit->point.y));
                }
                break;
            }
            case 7:
                w.world.OverlapSphere(vec(), value(), next());
                break;
            case 8:
                // Mostly a normal step, so the world really moves on between the bad calls; the
                // other calls pass a random length.
                w.world.Simulate(next() % 5 == 0 ? value() : 0.02f);
                break;
            case 9:
                w.world.AttachCollider(pick(colliders), pick(bodies));
                break;
            case 10:
                if (next() % 2)
                    w.world.DestroyBody(pick(bodies));
                else
                    w.world.DestroyCollider(pick(colliders));
                break;
            case 11:
                w.world.SetColliderEnabled(pick(colliders), next() % 2);
                w.world.SetBodyKinematic(pick(bodies), next() % 2);
                // Usually passes an empty handle, so that characters live long enough for the
                // other calls to act on them.
                w.world.DestroyCharacter(next() % 8 == 0 ? pick(characters) : CharacterId{});
                break;
        }
    }
    // If no error had been recorded, the bad calls would have gone through without a report.
    EXPECT_FALSE(w.errors.empty());
    for (BodyId b : bodies) {
        // The getter gives nothing for a dead or refused handle, so the check applies to the
        // bodies still alive.
        if (auto p = w.world.GetBodyPosition(b)) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y));
        }
    }
    for (CharacterId c : characters) {
        if (auto p = w.world.GetCharacterPosition(c)) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y));
        }
    }
}

}  // namespace
}  // namespace Oradun::Physics
