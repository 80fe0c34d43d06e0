/*
 * Tests rigid bodies through the public world calls: falling, sleeping, gravity, kinematic
 * switching, bouncing, destruction, refused input and repeatable results. Each test sets up its
 * own PhysicsTestWorld, adds bodies and colliders, advances it with Step and reads the state back
 * by handle. A step is 0.02 s unless a test passes another length, so 50 steps make one second.
 * The refusal tests also read the fixture's error list, which they clear first so that a count
 * belongs to the calls just made.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/physics/PhysicsTestWorld.h"

namespace Oradun::Physics {
namespace {

using Testing::PhysicsTestWorld;

TEST(BodyTest, FallsToRestAndSleeps) {
    PhysicsTestWorld w;
    w.Ground();
    BodyId ball = w.Ball({0, 3, 0}, 0.5f);
    EXPECT_FALSE(w.world.IsBodySleeping(ball));
    // Half a second: the ball has dropped about 1.2 of its 2.5 m and is still in the air.
    w.Step(25);
    EXPECT_LT(w.world.GetBodyVelocity(ball)->y, -3.0f);  // falling, about g * t
    w.Step(300);
    // At rest the centre lies one radius above the ground's surface at y = 0.
    EXPECT_NEAR(w.world.GetBodyPosition(ball)->y, 0.5f, 0.03f);
    EXPECT_TRUE(w.world.IsBodySleeping(ball));
    // A push wakes it.
    w.world.SetBodyVelocity(ball, {1, 0, 0});
    EXPECT_FALSE(w.world.IsBodySleeping(ball));
    w.Step();
    EXPECT_GT(w.world.GetBodyPosition(ball)->x, 0.0f);
}

TEST(BodyTest, SleepHoldsItUntilWoken) {
    PhysicsTestWorld w;
    BodyId ball = w.Ball({0, 3, 0}, 0.5f);
    w.world.SleepBody(ball);
    w.Step(20);
    // Compared exactly: a sleeping body gets no gravity at all, even in mid-air with nothing under
    // it.
    EXPECT_EQ(w.world.GetBodyPosition(ball)->y, 3.0f);
    w.world.WakeBody(ball);
    w.Step(20);
    EXPECT_LT(w.world.GetBodyPosition(ball)->y, 3.0f);
}

TEST(BodyTest, GravityToggleAndVelocity) {
    PhysicsTestWorld w;
    BodyDesc d;
    d.useGravity = false;
    BodyId b = w.world.CreateBody(d);
    w.Sphere({}, 0.5f, 0, false, b);
    w.world.SetBodyVelocity(b, {2, 0, 0});
    w.world.SetBodyAngularVelocity(b, {0, 1, 0});
    w.Step(50);  // one second
    EXPECT_NEAR(w.world.GetBodyPosition(b)->x, 2.0f, 1e-3f);
    // Exactly zero, because without gravity nothing adds a vertical part to the motion.
    EXPECT_EQ(w.world.GetBodyPosition(b)->y, 0.0f);
    EXPECT_NEAR(w.world.GetBodyAngularVelocity(b)->y, 1.0f, 0.1f);
    w.world.SetBodyUseGravity(b, true);
    w.Step(50);
    // One second of free fall is about 4.9 m, which leaves some room below the bound of 4.
    EXPECT_LT(w.world.GetBodyPosition(b)->y, -4.0f);
}

TEST(BodyTest, KinematicStopsAndToggleClearsMotion) {
    PhysicsTestWorld w;
    BodyId b = w.Ball({0, 10, 0}, 0.5f);
    w.world.SetBodyVelocity(b, {0, 5, 3});
    w.world.SetBodyKinematic(b, true);
    // The 5 m/s set before is gone as soon as the body turns kinematic.
    EXPECT_EQ(w.world.GetBodyVelocity(b)->y, 0.0f);
    w.Step(10);
    EXPECT_EQ(w.world.GetBodyPosition(b)->y, 10.0f);
    // Off again: it falls from rest; the grenade launch sets its velocity now.
    w.world.SetBodyKinematic(b, false);
    // The earlier 3 m/s does not come back, so a caller must set the velocity after switching
    // kinematic off, not before.
    EXPECT_EQ(w.world.GetBodyVelocity(b)->z, 0.0f);
    w.world.SetBodyVelocity(b, {0, 0, 10});
    w.Step(50);
    EXPECT_NEAR(w.world.GetBodyPosition(b)->z, 10.0f, 1e-3f);
    EXPECT_LT(w.world.GetBodyPosition(b)->y, 6.0f);
}

TEST(BodyTest, BouncesWithRestitution) {
    PhysicsTestWorld w;
    w.Ground();
    // The fall is 2.75 m, so the ball lands at about 7.3 m/s and leaves at 0.8 of that, 5.9 m/s.
    // That lifts the centre some 1.7 m above its resting height, well over the 1 m asked for.
    BodyId b = w.Ball({0, 3, 0}, 0.25f, 0, 0.8f);
    float peak = 0;
    bool landed = false;
    for (int i = 0; i < 150; ++i) {
        w.Step();
        float vy = w.world.GetBodyVelocity(b)->y;
        // Upward speed marks the first bounce. Without this flag the peak would be the starting
        // height of 3.
        if (vy > 0) landed = true;
        if (landed) peak = std::max(peak, w.world.GetBodyPosition(b)->y);
    }
    EXPECT_GT(peak, 1.0f);
}

TEST(BodyTest, DestroyingABodyLeavesItsCollidersWhereTheyWere) {
    PhysicsTestWorld w;
    BodyDesc d;
    d.isKinematic = true;
    d.position = {5, 0, 0};
    BodyId b = w.world.CreateBody(d);
    // The position is local to the body: (0, 1, 0) on a body at (5, 0, 0) puts the sphere at (5,
    // 1, 0), with its top at y = 1.5, where the ray must hit after the body is gone.
    ColliderId c = w.Sphere({0, 1, 0}, 0.5f, 0, false, b);
    w.world.DestroyBody(b);
    EXPECT_FALSE(w.world.IsValid(b));
    ASSERT_TRUE(w.world.IsValid(c));
    EXPECT_TRUE(w.world.GetCollider(c)->body.IsNone());
    auto hit = w.Down({5, 10, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, c);
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
    EXPECT_TRUE(hit->body.IsNone());
}

TEST(BadInputTest, CreateCallsRefuseWithoutTouchingTheWorld) {
    PhysicsTestWorld w;
    auto mesh = [](std::vector<Vector3> v, std::vector<uint32_t> i) {
        std::string e;
        return TriangleMesh::Create(std::move(v), std::move(i), &e);
    };
    EXPECT_FALSE(mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}));  // zero area
    EXPECT_FALSE(mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}));  // index out of range
    EXPECT_FALSE(mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}));     // not a triangle
    EXPECT_FALSE(mesh({{0, NAN, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}));
    EXPECT_FALSE(mesh({}, {}));
    auto good = mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    ASSERT_TRUE(good);

    auto box = [](Vector3 size) {
        ColliderDesc d;
        d.size = size;
        return d;
    };
    // Each entry is to be wrong in one way only. The description is therefore reset between
    // groups, or the last fault is repaired before the next is put in.
    std::vector<ColliderDesc> bad = {box({0, 1, 1}), box({-1, 1, 1}), box({NAN, 1, 1}), box({1e5f, 1, 1})};
    ColliderDesc d;
    d.shape = ColliderShape::Sphere;
    d.radius = 0;
    bad.push_back(d);
    d.radius = INFINITY;
    bad.push_back(d);
    d = {};
    d.pose.position = {NAN, 0, 0};
    bad.push_back(d);
    d = {};
    d.pose.rotation = Quaternion{0, 0, 0, 0};
    bad.push_back(d);
    d = {};
    d.pose.scale = {1, 0, 1};
    bad.push_back(d);
    d = {};
    d.layer = 32;
    bad.push_back(d);
    d = {};
    d.shape = ColliderShape::Mesh;
    bad.push_back(d);  // no mesh
    // The mesh is valid from here on, so the next two refusals come from the trigger flag and from
    // the body handle.
    d.mesh = good;
    d.isTrigger = true;
    bad.push_back(d);
    d.isTrigger = false;
    d.body = BodyId{7, 1};
    bad.push_back(d);  // stale body
    d = {};
    d.shape = static_cast<ColliderShape>(9);
    bad.push_back(d);
    for (size_t i = 0; i < bad.size(); ++i) {
        w.errors.clear();
        EXPECT_TRUE(w.world.CreateCollider(bad[i]).IsNone()) << i;
        EXPECT_EQ(w.errors.size(), 1u) << i;
    }
    // A refused collider must leave nothing behind for a query to find.
    EXPECT_TRUE(w.world.OverlapSphere({0, 0, 0}, 100, kAllLayers).empty());

    for (float mass : {0.0f, -1.0f, NAN, 2e6f}) {
        BodyDesc b;
        b.mass = mass;
        EXPECT_TRUE(w.world.CreateBody(b).IsNone()) << mass;
    }
    // A live body, so the refusals that follow are due to the arguments and not to the handle.
    BodyId b = w.Ball({0, 0, 0}, 1);
    EXPECT_FALSE(w.world.SetBodyVelocity(b, {INFINITY, 0, 0}));
    EXPECT_FALSE(w.world.SetBodyPose(b, {0, 0, 0}, Quaternion{0, 0, 0, 0}));
    EXPECT_FALSE(w.world.SetBodyMass(b, 0));
    EXPECT_FALSE(w.world.Simulate(0));
    EXPECT_FALSE(w.world.Simulate(NAN));
    EXPECT_FALSE(w.world.Simulate(5));
    // A near-unit rotation is normalised, not refused.
    EXPECT_TRUE(w.world.SetBodyPose(b, {0, 0, 0}, Quaternion{0, 0, 0, 2}));
    EXPECT_NEAR(w.world.GetBodyRotation(b)->w, 1.0f, 1e-6f);
    // Stale handles are refused and reported.
    w.errors.clear();
    w.world.DestroyBody(b);
    // A zero velocity is a valid value; what is refused here is the handle.
    EXPECT_FALSE(w.world.SetBodyVelocity(b, {0, 0, 0}));
    EXPECT_EQ(w.errors.size(), 1u);
}

// Two runs of one scripted scene compare equal bit for bit.
std::vector<float> RunScene() {
    // Two sub-steps per step, so the comparison covers the sub-stepping as well.
    PhysicsTestWorld w(PhysicsSettings{{0, -9.81f, 0}, 2});
    w.Ground();
    w.Ramp(30, {0, 0, 10});
    std::vector<BodyId> bodies;
    for (int i = 0; i < 20; ++i) {
        // Five columns 0.7 apart, each ball 0.6 higher than the one before; i / 5 is an integer
        // division that moves every fifth ball on a row. Ball 7 starts at (1.4, 6.2, 9).
        bodies.push_back(
            w.Ball({float(i % 5) * 0.7f, 2.0f + float(i) * 0.6f, 8.0f + float(i / 5)}, 0.3f, 0, 0.3f));
        if (i % 3 == 0) w.world.SetBodyAngularVelocity(bodies.back(), {1, float(i), 0});
    }
    CharacterId robot = w.Character({0, 0, -5});
    std::vector<float> out;
    for (int frame = 0; frame < 200; ++frame) {
        w.world.MoveCharacter(robot, {0.03f, -0.2f, 0.08f}, 0.02f);
        w.Step();
        if (frame == 100) w.world.DestroyBody(bodies[3]);  // slot freed mid-run
    }
    for (BodyId b : bodies) {
        // The body destroyed at frame 100 has no position to dereference. The other 19 give 7
        // floats each, and the character and event count 4 more: 137 values.
        if (!w.world.IsValid(b)) continue;
        auto p = *w.world.GetBodyPosition(b);
        auto q = *w.world.GetBodyRotation(b);
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    auto p = *w.world.GetCharacterPosition(robot);
    out.insert(out.end(), {p.x, p.y, p.z, float(w.events.size())});
    return out;
}

TEST(DeterminismTest, TwoRunsAreBitForBitEqual) {
    std::vector<float> a = RunScene(), b = RunScene();
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes, not values, so 0.0 and -0.0 count as different.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(DeterminismTest, SubStepsEqualShorterSteps) {
    auto run = [](int subSteps, float dt, int steps) {
        PhysicsTestWorld w(PhysicsSettings{{0, -9.81f, 0}, subSteps});
        w.Ground();
        BodyId b = w.Ball({0, 3, 0}, 0.5f, 0, 0.5f);
        w.world.SetBodyVelocity(b, {1, 2, 0});
        w.Step(steps, dt);
        return *w.world.GetBodyPosition(b);
    };
    // Both runs make 200 sub-steps of 0.005 s. Dividing by 4 changes only a float's exponent, so
    // 0.02f / 4 is the same float as 0.005f and the results can match exactly.
    Vector3 a = run(4, 0.02f, 50), b = run(1, 0.005f, 200);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
}  // namespace Oradun::Physics
