/*
 * Checks ray queries against a bare PhysicsWorld, with no scene or components above it. No test
 * here steps the simulation, so a collider that is created, moved, disabled or destroyed must show
 * its new state in the very next query. Most rays go straight down, which makes the expected
 * distance the start height minus the height of the top face. PhysicsTestWorld gathers the log's
 * error lines, and the tests use them to tell a plain miss from a refused query.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestWorld.h"

namespace Oradun::Physics {
namespace {

using Testing::PhysicsTestWorld;

// A column of things under a ray cast down from y = 20: the ground (layer
// 0), a box on layer 8 at y 2..3, a trigger on layer 8 at y 5..6 and a
// sphere on layer 18 centred at y 10.
class RaycastColumn : public ::testing::Test {
protected:
    void SetUp() override {
        ground = w.Ground(0);
        box = w.Box({0, 2.5f, 0}, {2, 1, 2}, 8);
        trigger = w.Box({0, 5.5f, 0}, {2, 1, 2}, 8, true);
        sphere = w.Sphere({0, 10, 0}, 1, 18);
    }

public:
    // Public because the table forms pointers such as &RaycastColumn::sphere inside a class
    // derived from the fixture; C++ would refuse that for protected members named through the
    // base.
    PhysicsTestWorld w;
    ColliderId ground, box, trigger, sphere;
};

TEST_F(RaycastColumn, ClosestHitByMaskTriggersAndDistance) {
    struct Case {
        const char* name;
        LayerMask mask;
        bool triggers;
        float maxDistance;
        ColliderId RaycastColumn::*expect;  // null member: no hit
        float distance;
    };
    // Distances run from y = 20 to each top face: sphere 20 - 11 = 9, trigger 20 - 6 = 14, box 20
    // - 3 = 17, ground 20. The 19.9 ray stops just short of the ground.
    const Case cases[] = {
        {"everything, closest first", kAllLayers, false, 100, &RaycastColumn::sphere, 9},
        {"triggers asked for", LayerBit(8), true, 100, &RaycastColumn::trigger, 14},
        {"triggers skipped", LayerBit(8), false, 100, &RaycastColumn::box, 17},
        {"mask skips the sphere", LayerBit(0) | LayerBit(8), false, 100, &RaycastColumn::box, 17},
        {"ground only", LayerBit(0), false, 100, &RaycastColumn::ground, 20},
        {"short of the ground", LayerBit(0), false, 19.9f, nullptr, 0},
        {"infinite distance is clamped", LayerBit(0), false, INFINITY, &RaycastColumn::ground, 20},
        {"layer with nothing", LayerBit(5), true, 100, nullptr, 0},
        {"empty mask", 0, true, 100, nullptr, 0},
        {"zero distance", kAllLayers, true, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = w.world.Raycast({0, 20, 0}, {0, -1, 0}, c.maxDistance, c.mask, c.triggers);
        if (!c.expect) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, this->*c.expect);
        EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
        EXPECT_NEAR(hit->point.y, 20 - c.distance, 2e-3f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
        // No triangle for a shape that isn't a mesh, and no body for a collider created without
        // one.
        EXPECT_EQ(hit->triangleIndex, -1);
        EXPECT_TRUE(hit->body.IsNone());
    }
    // An empty mask, a zero distance and an infinite distance are ordinary input: they may find
    // nothing but log no error.
    EXPECT_TRUE(w.errors.empty());
}

TEST_F(RaycastColumn, DisabledAndDestroyedCollidersAreNotHit) {
    w.world.SetColliderEnabled(sphere, false);
    // Down leaves triggers out by default, so the next thing below the sphere is the box, not the
    // trigger.
    EXPECT_EQ(w.Down({0, 20, 0})->collider, box);
    w.world.DestroyCollider(box);
    EXPECT_FALSE(w.world.IsValid(box));
    EXPECT_EQ(w.Down({0, 20, 0})->collider, ground);
    // Disabling keeps the id usable, whereas a destroyed collider's id turns invalid.
    w.world.SetColliderEnabled(sphere, true);
    EXPECT_EQ(w.Down({0, 20, 0})->collider, sphere);
}

TEST_F(RaycastColumn, MovedColliderIsHitWhereItNowIs) {
    ColliderPose p;
    p.position = {50, 1, 0};
    ASSERT_TRUE(w.world.SetColliderPose(sphere, p));
    // The mask keeps the box and ground out, so a miss here means the sphere has left its old
    // place.
    EXPECT_EQ(w.Down({0, 20, 0}, 100, LayerBit(18)), std::nullopt);
    auto hit = w.Down({50, 20, 0}, 100, LayerBit(18));
    ASSERT_TRUE(hit);
    // The sphere's top is now at 1 + 1 = 2, so 20 - 2 = 18.
    EXPECT_NEAR(hit->distance, 18, 2e-3f);
}

TEST(RaycastTest, ARayStartingInsideAShapeDoesNotHitIt) {
    PhysicsTestWorld w;
    w.Sphere({0, 0, 0}, 1);
    ColliderId box = w.Box({10, 0, 0}, {2, 2, 2});
    // Length 5 passes the sphere's far side at x = 1 but ends before the box, so leaving a shape
    // is no hit either.
    EXPECT_FALSE(w.world.Raycast({0, 0, 0}, {1, 0, 0}, 5, kAllLayers));
    // From inside the sphere the ray still finds the box beyond it.
    auto hit = w.world.Raycast({0, 0, 0}, {1, 0, 0}, 20, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
    EXPECT_NEAR(hit->distance, 9, 1e-3f);
}

TEST(RaycastTest, ScaleGrowsTheShape) {
    PhysicsTestWorld w;
    ColliderId s = w.Sphere({0, 0, 0}, 1);
    ColliderPose p;
    p.scale = {1, 3, 1};  // a sphere takes the largest axis
    w.world.SetColliderPose(s, p);
    // The radius becomes 3, so the top is at y = 3 and 10 - 3 = 7.
    EXPECT_NEAR(w.Down({0, 10, 0})->distance, 7, 2e-3f);
    auto bounds = w.world.GetColliderBounds(s);
    ASSERT_TRUE(bounds);
    // The x scale is 1, yet x grows to 3 as well: the sphere stays round.
    EXPECT_NEAR(bounds->max.x, 3, 0.05f);
}

TEST(RaycastTest, MeshReportsTriangleIndex) {
    PhysicsTestWorld w;
    // Two quads side by side on y = 0: triangles 0,1 over x in [0,1], 2,3 over x in [1,2].
    std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}};
    // Three indices make a triangle, and the reported index is its place in this list.
    std::vector<uint32_t> idx = {0, 2, 1, 0, 3, 2, 1, 2, 4, 2, 5, 4};
    std::string error;
    auto mesh = TriangleMesh::Create(v, idx, &error);
    ASSERT_TRUE(mesh) << error;
    ColliderDesc d;
    d.shape = ColliderShape::Mesh;
    d.mesh = mesh;
    d.pose.position = {0, 1, 0};
    ColliderId m = w.world.CreateCollider(d);
    ASSERT_FALSE(m.IsNone());
    struct Case {
        float x, z;
        int triangle;
    };
    // The first quad is split along x = z, so {0.8, 0.2} is in triangle 0 and {0.2, 0.8} in 1. The
    // second is split along (x - 1) + z = 1: {1.2, 0.2} gives 0.4, triangle 2, and {1.2, 0.9}
    // gives 1.1, triangle 3.
    for (Case c : {Case{0.8f, 0.2f, 0}, Case{0.2f, 0.8f, 1}, Case{1.2f, 0.2f, 2}, Case{1.8f, 0.9f, 3},
                   Case{1.2f, 0.9f, 3}}) {
        auto hit = w.Down({c.x, 5, c.z});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, m);
        EXPECT_EQ(hit->triangleIndex, c.triangle) << c.x << "," << c.z;
        EXPECT_NEAR(hit->distance, 4, 1e-4f);
        EXPECT_NEAR(hit->normal.y, 1, 1e-5f);  // faces the ray whatever the winding
    }
    // From below, the normal still faces the ray.
    auto up = w.world.Raycast({0.5f, -3, 0.5f}, {0, 1, 0}, 10, kAllLayers);
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->normal.y, -1, 1e-5f);
}

TEST(RaycastTest, BodyChildrenReportTheirOwnColliderLayerAndBody) {
    PhysicsTestWorld w;
    BodyDesc bd;
    bd.isKinematic = true;
    bd.position = {0, 5, 0};
    bd.userData = 77;
    BodyId robot = w.world.CreateBody(bd);
    // Child positions are relative to the body at y = 5: the head's top is 5 + 1 + 0.5 = 6.5 and
    // the legs' top is 5 - 1 + 0.5 = 4.5.
    ColliderId head = w.Box({0, 1, 0}, {1, 1, 1}, 18, false, Quaternion::Identity(), robot);
    ColliderId legs = w.Box({0, -1, 0}, {1, 1, 1}, 9, false, Quaternion::Identity(), robot);
    auto hit = w.Down({0, 20, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, head);
    EXPECT_EQ(hit->body, robot);
    EXPECT_EQ(hit->layer, 18);
    EXPECT_EQ(hit->bodyUserData, 77u);  // what the reticle reads to find the robot's view
    EXPECT_NEAR(hit->distance, 20 - 6.5f, 2e-3f);
    // The mask looks at each child: the head's layer is left out.
    hit = w.Down({0, 20, 0}, 100, LayerBit(9));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, legs);
    EXPECT_NEAR(hit->distance, 20 - 4.5f, 2e-3f);
    // The children follow the body.
    w.world.SetBodyPose(robot, {10, 5, 0}, Quaternion::Identity());
    // There is no ground in this world, so once the body has moved nothing is left under x = 0.
    EXPECT_FALSE(w.Down({0, 20, 0}));
    EXPECT_EQ(w.Down({10, 20, 0})->collider, head);
}

TEST(RaycastTest, BadInputIsRefusedWithAReason) {
    PhysicsTestWorld w;
    w.Ground();
    struct Case {
        Vector3 origin, dir;
        float dist;
    };
    // Each row has one bad value: an origin that isn't finite or is too far out, a zero or NaN
    // direction, a negative or NaN distance.
    const Case cases[] = {
        {{NAN, 1, 0}, {0, -1, 0}, 10},  {{0, INFINITY, 0}, {0, -1, 0}, 10}, {{0, 1, 0}, {0, 0, 0}, 10},
        {{0, 1, 0}, {0, NAN, 0}, 10},   {{0, 1, 0}, {0, -1, 0}, -1},        {{0, 1, 0}, {0, -1, 0}, NAN},
        {{2e5f, 1, 0}, {0, -1, 0}, 10},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count below proves that one call logs exactly one error.
        w.errors.clear();
        EXPECT_FALSE(w.world.Raycast(c.origin, c.dir, c.dist, kAllLayers));
        ASSERT_EQ(w.errors.size(), 1u);
        // rfind from position 0 matches at the start alone, so this is a prefix test and the
        // reason after it may vary.
        EXPECT_EQ(w.errors[0].rfind("Physics: Raycast: ", 0), 0u) << w.errors[0];
    }
    // A direction that is not unit length is normalised, not refused.
    w.errors.clear();
    // The distance is in world units: 1 down to the ground, not 1/7 as it would be in lengths of
    // the given direction.
    EXPECT_NEAR(w.world.Raycast({0, 1, 0}, {0, -7, 0}, 10, kAllLayers)->distance, 1, 1e-3f);
    EXPECT_TRUE(w.errors.empty());
}

}  // namespace
}  // namespace Oradun::Physics
