/*
 * Follows the way from colliders in a scene to an object that walks. Collider components are
 * collected into navigation geometry, a mesh is built from it, paths are queried on it, and an
 * agent component moves its object across it. The collected shapes are compared one by one with a
 * level written by hand, so the components have to be created in the order of that level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/LogType.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavQuery.h"
#include "engine/navigation/NavSceneGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "tests/support/engine/NavTestLevel.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;
using namespace Oradun::Physics;

namespace {

// The layer that Collect masks out, so a collider on it must not appear in the geometry.
constexpr int kPropLayer = 9;

// The navigation test level (tests/support/engine/NavTestLevel.h) as
// collider components, plus colliders the adapter must leave out.
struct ComponentLevel {
    // Declared first, because the two references below are taken from it. It owns both modules.
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    PhysicsScene& physics = t.ctx.Module<PhysicsScene>();

    // Takes the centre and half extents in world space, as the level built by hand states them,
    // and returns the collider so that callers can change it further.
    BoxCollider& Box(const std::string& name, Vector3 center, Vector3 halfExtents, int layer = 0) {
        SceneObject& o = scene.CreateObject(name);
        o.SetLayer(layer);
        // The centre split between the transform and the collider, and the
        // size between scale and collider, as a level's objects have them.
        o.GetTransform().SetPosition(center - Vector3(0, 1, 0));
        o.GetTransform().SetLocalScale({2, 1, 2});
        auto& box = o.AddComponent<BoxCollider>();
        box.SetCenter({0, 1, 0});
        // The object's scale of 2 on x and z turns a half extent into the full width: the floor's
        // 20 becomes 40. Scale on y is 1, so the height is doubled here.
        box.SetSize({halfExtents.x, halfExtents.y * 2, halfExtents.z});
        return box;
    }

    void Build() {
        Box("Floor", {0, -0.5f, 0}, {20, 0.5f, 20});
        Box("WallN", {0, 1.5f, 20.25f}, {20.5f, 1.5f, 0.25f});
        Box("WallS", {0, 1.5f, -20.25f}, {20.5f, 1.5f, 0.25f});
        Box("WallE", {20.25f, 1.5f, 0}, {0.25f, 1.5f, 20});
        Box("WallW", {-20.25f, 1.5f, 0}, {0.25f, 1.5f, 20});
        // Blocks x from -1 to 1 and z from -6 to 6, right across the straight line between the two
        // points used later for paths.
        Box("Obstacle", {0, 1.5f, 0}, {1, 1.5f, 6}, RcTest::kObstacleLayer);
        Box("Platform", {14, 1, -14}, {4, 1, 4});
        // The ramp, wound the other way round: the adapter turns it up.
        std::string error;
        // Rises from y = 0 at x = 4 to y = 2 at x = 10, where it meets the edge and the top of the
        // platform.
        auto ramp = TriangleMesh::Create({{4, 0, -17}, {4, 0, -11}, {10, 2, -11}, {10, 2, -17}},
                                         {0, 2, 1, 0, 3, 2}, &error);
        scene.CreateObject("Ramp").AddComponent<MeshCollider>().SetMesh(ramp);
        Box("Strip", {-12, 0.025f, -5}, {2, 0.025f, 15});

        // Left out: a trigger, a collider on a body, one on an unchosen layer, a disabled one.
        Box("Zone", {5, 1, 5}, {1, 1, 1}).SetIsTrigger(true);
        // A collider on a body can move, so it has no place in geometry that is baked once.
        SceneObject& crate = scene.CreateObject("Crate");
        crate.GetTransform().SetPosition({-5, 0.5f, 5});
        crate.AddComponent<Rigidbody>();
        crate.AddComponent<BoxCollider>();
        Box("Prop", {5, 1, -5}, {1, 1, 1}, kPropLayer);
        Box("Off", {-5, 1, -5}, {1, 1, 1}).SetEnabled(false);
        // The transforms were set after the objects were created, so they are brought over to
        // physics before Collect reads from it.
        physics.SyncTransforms();
    }

    // The mask keeps every layer but the prop one. The callback chooses the area of each collider,
    // here by the name of its object.
    NavGeometry Collect() {
        return CollectNavGeometry(physics, ~LayerBit(kPropLayer), [](const Collider& c) {
            return c.Object().Name() == "Strip" ? RcTest::kStripArea : kNavAreaWalkable;
        });
    }
};

TEST(NavComponents, MeshFromColliderComponentsEqualsTheLevelBuiltByHand) {
    ComponentLevel level;
    level.Build();
    const NavGeometry collected = level.Collect();
    const NavGeometry byHand = RcTest::MakeTestLevel();
    // Equal counts show that none of the colliders to be left out slipped in. They also keep the
    // loop below within both lists.
    ASSERT_EQ(collected.shapes.size(), byHand.shapes.size());
    for (size_t i = 0; i < byHand.shapes.size(); ++i) {
        const NavStaticShape& a = collected.shapes[i];
        const NavStaticShape& b = byHand.shapes[i];
        SCOPED_TRACE("shape " + std::to_string(i));
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.area, b.area);
        // A small tolerance is needed, because the collected centre is put together from transform
        // and collider and may differ by rounding.
        EXPECT_LT(Vector3::Distance(a.center, b.center), 1e-5f);
        EXPECT_LT(Vector3::Distance(a.halfExtents, b.halfExtents), 1e-5f);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t v = 0; v < a.vertices.size(); ++v)
            EXPECT_LT(Vector3::Distance(a.vertices[v], b.vertices[v]), 1e-5f);
    }
    // Every face of the ramp is walkable from above.
    const NavStaticShape& ramp = collected.shapes[7];
    // The cross product of two edges points up when the triangle is wound to face up. As given,
    // the first triangle 0, 2, 1 has edges (6, 2, 6) and (0, 0, 6), whose product has y = -36, so
    // the adapter must have swapped its order.
    for (size_t i = 0; i + 2 < ramp.indices.size(); i += 3) {
        const Vector3 n = Vector3::Cross(ramp.vertices[ramp.indices[i + 1]] - ramp.vertices[ramp.indices[i]],
                                         ramp.vertices[ramp.indices[i + 2]] - ramp.vertices[ramp.indices[i]]);
        EXPECT_GT(n.y, 0.0f);
    }

    auto mesh = NavMesh::Build(collected, {});
    NavQuery query(mesh);
    NavPath around = query.FindPath({-5, 0, 0}, {5, 0, 0}, kNavAllAreas);
    ASSERT_TRUE(around.Found());
    // A straight path would have just its two ends as corners.
    EXPECT_GT(around.corners.size(), 2u) << "around the obstacle";
    // The platform's top is at y = 2 and its sides are upright, so the ramp is the only way up.
    EXPECT_TRUE(query.FindPath({-5, 0, 0}, {14, 2, -14}, kNavAllAreas).Found()) << "up the ramp";
    // The goal lies on the strip. With that area masked out, no path may be found.
    EXPECT_FALSE(
        query.FindPath({-5, 0, 0}, {-12, 0.05f, -5}, kNavAllAreas & ~NavAreaBit(RcTest::kStripArea)).Found());
    EXPECT_EQ(level.t.log.Count(ELogType::Error), 0u);
}

TEST(NavComponents, AgentComponentMovesItsObjectToTheDestination) {
    ComponentLevel level;
    level.Build();
    NavScene& nav = level.t.ctx.Module<NavScene>();
    // The mesh has to be loaded before the component is added, as an agent is refused without one.
    nav.Load(NavMesh::Build(level.Collect(), {}));

    SceneObject& bot = level.scene.CreateObject("Bot");
    bot.GetTransform().SetPosition({-5, 0, 0});
    auto& agent = bot.AddComponent<NavMeshAgent>();
    agent.SetStoppingDistance(0.5f);
    ASSERT_NE(agent.Agent(), nullptr);
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));

    // Halfway: the agent owns the position; the transform shows it.
    for (int i = 0; i < 50; ++i) level.t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(bot.GetTransform().Position(), agent.Agent()->Position());
    EXPECT_GT(Vector3::Distance(bot.GetTransform().Position(), {-5, 0, 0}), 1.0f);

    // Disabled, it writes nothing; the object is moved by other code, and
    // enabling resumes from there.
    agent.SetEnabled(false);
    bot.GetTransform().SetPosition({-5, 0, 10});
    // A step with the component off must not overwrite the position set by hand.
    level.t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(bot.GetTransform().Position(), Vector3(-5, 0, 10));
    agent.SetEnabled(true);
    EXPECT_LT(Vector3::Distance(agent.Agent()->Position(), {-5, 0, 10}), 0.15f) << "placed on the mesh";
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));

    int frames = 0;
    // The limit is 1500 * 0.02 = 30 s. Pending is tested as well, so the loop keeps stepping until
    // the new path is planned.
    while (frames < 1500 && (agent.PathPending() || agent.RemainingDistance() > agent.stoppingDistance)) {
        level.t.ctx.Loop().Step(0.02f);
        ++frames;
    }
    ASSERT_LT(frames, 1500);
    // The stopping distance of 0.5 plus 0.1 of slack.
    EXPECT_LT(Vector3::Distance(bot.GetTransform().Position(), {5, 0, 0}), 0.6f);
    EXPECT_GT(bot.GetTransform().Position().x, 1.0f) << "past the obstacle";
    EXPECT_EQ(level.t.log.Count(ELogType::Error), 0u);

    // Without a mesh an agent is refused with an error, and nothing moves.
    RcTest::TestContext other;
    SceneObject& lost = other.ctx.Module<Scene>().CreateObject("Lost");
    auto& none = lost.AddComponent<NavMeshAgent>();
    // The component stays on its object but holds no agent, and its calls return false.
    EXPECT_EQ(none.Agent(), nullptr);
    EXPECT_FALSE(none.SetDestination({1, 0, 0}));
    EXPECT_TRUE(other.log.Contains("NavMeshAgent: no navigation mesh loaded"));
}

}  // namespace
