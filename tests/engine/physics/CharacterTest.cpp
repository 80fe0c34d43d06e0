#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestWorld.h"

namespace Oradun::Physics {
namespace {

using Testing::PhysicsTestWorld;

constexpr float kDt = 0.02f;

// Drives a character the way the robot movement does: horizontal speed
// only while grounded (unless airControl), gravity x frame time, growing
// with time in the air.
struct Driver {
    PhysicsTestWorld& w;
    CharacterId ch;
    float fallTime = 0;
    uint32_t lastFlags = 0;

    void Frames(int n, Vector3 speed, bool airControl = false) {
        for (int i = 0; i < n; ++i) {
            bool grounded = w.world.IsCharacterGrounded(ch);
            fallTime = grounded ? 0 : fallTime + kDt;
            float g = -9.81f * kDt * (grounded ? 1 : fallTime);
            Vector3 m{0, g, 0};
            if (grounded || airControl) m = m + Vector3{speed.x * kDt, 0, speed.z * kDt};
            lastFlags = w.world.MoveCharacter(ch, m, kDt);
        }
    }
    Vector3 Pos() const { return *w.world.GetCharacterPosition(ch); }
};

TEST(CharacterTest, StandsAndWalksOnFlatGround) {
    PhysicsTestWorld w;
    w.Ground();
    Driver d{w, w.Character({0, 0.5f, 0})};
    d.Frames(30, {});
    EXPECT_TRUE(w.world.IsCharacterGrounded(d.ch));
    EXPECT_TRUE(d.lastFlags & CollidedBelow);
    EXPECT_NEAR(d.Pos().y, 0.0f, 0.03f);
    float y = d.Pos().y;
    d.Frames(50, {0, 0, 4});  // one second at 4 m/s
    EXPECT_NEAR(d.Pos().z, 4.0f, 1e-3f);
    EXPECT_NEAR(d.Pos().y, y, 1e-3f);
    EXPECT_NEAR(w.world.GetCharacterVelocity(d.ch)->z, 4.0f, 1e-2f);
    EXPECT_TRUE(w.world.IsCharacterGrounded(d.ch));
}

TEST(CharacterTest, SlidesAlongAWallAndReportsIt) {
    PhysicsTestWorld w;
    w.Ground();
    w.Box({1.5f, 1.5f, 0}, {1, 3, 40}, 8);  // wall face at x = 1
    Driver d{w, w.Character({0, 0, 0})};
    std::vector<CharacterHit> hits;
    w.world.SetCharacterHitHandler(d.ch, [&](const CharacterHit& h) { hits.push_back(h); });
    d.Frames(5, {});
    d.Frames(50, {3, 0, 3});
    EXPECT_LE(d.Pos().x, 0.5f);           // radius 0.5 from the face
    EXPECT_GT(d.Pos().x, 0.45f);          // but right at it
    EXPECT_NEAR(d.Pos().z, 3.0f, 0.05f);  // the z part goes on
    EXPECT_TRUE(d.lastFlags & CollidedSides);
    bool sawWall = false;
    for (const CharacterHit& h : hits)
        if (h.layer == 8) {
            sawWall = true;
            EXPECT_NEAR(h.normal.x, -1.0f, 1e-3f);
        }
    EXPECT_TRUE(sawWall);
}

TEST(CharacterTest, ClimbsASlopeUnderTheLimit) {
    PhysicsTestWorld w;
    w.Ground();
    w.Ramp(30, {0, 0, 0});  // rises towards +z from the origin
    Driver d{w, w.Character({0, 0, -3})};
    d.Frames(10, {});
    d.Frames(100, {0, 0, 3});
    Vector3 p = d.Pos();
    EXPECT_GT(p.z, 2.9f);  // the step lift keeps the horizontal speed
    // On the slope: its surface at p.z is z * tan 30 above the ground.
    EXPECT_NEAR(p.y, p.z * std::tan(30.0f * 3.14159265f / 180.0f), 0.1f);
    EXPECT_TRUE(w.world.IsCharacterGrounded(d.ch));
}

TEST(CharacterTest, SlidesDownASlopeOverTheLimitWithoutInput) {
    PhysicsTestWorld w;
    w.Ramp(60, {0, 0, 0});
    float t = std::tan(60.0f * 3.14159265f / 180.0f);
    // Put the capsule just above the slope at z = 2.
    Driver d{w, w.Character({0, 2 * t + 0.8f, 2})};
    d.Frames(20, {});
    Vector3 start = d.Pos();
    d.Frames(40, {});
    Vector3 end = d.Pos();
    EXPECT_LT(end.y, start.y - 0.5f);
    EXPECT_LT(end.z, start.z - 0.2f);  // down the slope, towards -z
    // And walking up it does not climb.
    Driver up{w, w.Character({5, 2 * t + 0.8f, 2})};
    up.Frames(10, {});
    float y0 = up.Pos().y;
    up.Frames(40, {0, 0, 4});
    EXPECT_LT(up.Pos().y, y0 + 0.05f);
}

TEST(CharacterTest, StepsOntoALowStepButNotATallOne) {
    PhysicsTestWorld w;
    w.Ground();
    w.Box({0, 0.1f, 3}, {2, 0.2f, 2}, 0);   // 0.2 m, under the 0.3 m step offset
    w.Box({5, 0.25f, 3}, {2, 0.5f, 2}, 0);  // 0.5 m, over it
    Driver low{w, w.Character({0, 0, 0})};
    Driver tall{w, w.Character({5, 0, 0})};
    low.Frames(5, {});
    tall.Frames(5, {});
    low.Frames(50, {0, 0, 3});
    tall.Frames(50, {0, 0, 3});
    EXPECT_NEAR(low.Pos().y, 0.2f, 0.03f);
    EXPECT_NEAR(low.Pos().z, 3.0f, 0.05f);
    EXPECT_TRUE(w.world.IsCharacterGrounded(low.ch));
    EXPECT_LT(tall.Pos().z, 1.51f);  // stopped at the face (z 2) minus the radius
    EXPECT_NEAR(tall.Pos().y, 0.0f, 0.03f);
}

TEST(CharacterTest, InTheAirOnlyGivenMotionMovesIt) {
    PhysicsTestWorld w;
    w.Ground();
    Driver d{w, w.Character({0, 10, 0})};
    d.Frames(10, {0, 0, 5});  // no air control: speed ignored
    EXPECT_FALSE(w.world.IsCharacterGrounded(d.ch));
    EXPECT_EQ(d.Pos().z, 0.0f);
    EXPECT_LT(d.Pos().y, 10.0f);
    d.Frames(10, {0, 0, 5}, true);
    EXPECT_NEAR(d.Pos().z, 1.0f, 1e-4f);
    d.Frames(200, {});
    EXPECT_TRUE(w.world.IsCharacterGrounded(d.ch));
    EXPECT_NEAR(d.Pos().y, 0.0f, 0.03f);
}

TEST(CharacterTest, CeilingStopsAJumpAndItIsNotPassedThrough) {
    PhysicsTestWorld w;
    w.Ground();
    w.Box({0, 3.5f, 0}, {4, 1, 4}, 0);  // underside at y = 3
    Driver d{w, w.Character({0, 0, 0})};
    d.Frames(3, {});
    uint32_t flags = w.world.MoveCharacter(d.ch, {0, 5, 0}, kDt);
    EXPECT_TRUE(flags & CollidedAbove);
    EXPECT_LE(d.Pos().y + 2.0f, 3.0f);
    EXPECT_GT(d.Pos().y + 2.0f, 2.95f);
}

TEST(CharacterTest, PushedOutWhenStartingInside) {
    PhysicsTestWorld w;
    w.Ground();
    w.Box({0.8f, 1, 0}, {1, 2, 1}, 0);  // overlaps the capsule by 0.2 m
    Driver d{w, w.Character({0, 0.01f, 0})};
    d.Frames(3, {});
    EXPECT_LT(d.Pos().x, -0.19f);
}

TEST(CharacterTest, BadInputIsRefused) {
    PhysicsTestWorld w;
    CharacterId c = w.Character({0, 0, 0});
    EXPECT_EQ(w.world.MoveCharacter(c, {NAN, 0, 0}, kDt), 0u);
    EXPECT_EQ(w.world.MoveCharacter(c, {0, 0, 1e3f}, kDt), 0u);  // 50 km/s
    EXPECT_EQ(w.world.MoveCharacter(c, {0, 0, 0}, 0), 0u);
    EXPECT_EQ(w.errors.size(), 3u);
    EXPECT_EQ(*w.world.GetCharacterPosition(c), (Vector3{0, 0, 0}));
    CharacterDesc bad;
    bad.radius = 0;
    EXPECT_TRUE(w.world.CreateCharacter(bad).IsNone());
    CharacterDesc clamped;
    clamped.slopeLimit = 200;
    EXPECT_EQ(w.world.CharacterSlopeLimit(w.world.CreateCharacter(clamped)), 90.0f);
    // Its capsule is moved by the character only.
    w.errors.clear();
    EXPECT_FALSE(w.world.SetColliderPose(w.world.CharacterCollider(c), {}));
    w.world.DestroyCollider(w.world.CharacterCollider(c));
    EXPECT_EQ(w.errors.size(), 2u);
    EXPECT_TRUE(w.world.IsValid(w.world.CharacterCollider(c)));
}

}  // namespace
}  // namespace Oradun::Physics
