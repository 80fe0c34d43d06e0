/*
 * Checks navigation mesh building and the path and nearest-point queries against one small test
 * level. Building is tested for identical bytes on equal input, for refusing bad shapes and
 * settings with a NavigationError, and for leaving out masked layers. The query tests share the
 * mesh that Level() keeps and put their own NavQuery on it; the ones that change geometry or
 * settings build their own. The expected coordinates follow the layout of MakeTestLevel, so a
 * change to that level means working through the numbers here again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavQuery.h"
#include "engine/navigation/NavigationError.h"
#include "tests/support/engine/NavTestLevel.h"

using namespace Oradun::Engine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Area mask with the strip's bit cleared; with it a query treats the strip as not walkable while
// the mesh itself stays the same.
constexpr uint32_t kNoStrip = kNavAllAreas & ~NavAreaBit(RcTest::kStripArea);

// Built once: every test here only reads the mesh.
const std::shared_ptr<const NavMesh>& Level() {
    // A function-local static is built on the first call, so an exception from Build shows up in
    // the test that asked first and not before main.
    static const std::shared_ptr<const NavMesh> mesh = NavMesh::Build(RcTest::MakeTestLevel());
    return mesh;
}

float PathLength(const std::vector<Vector3>& corners) {
    // Starting at index 1 makes an empty or one-corner path come out as 0 without a special case.
    float sum = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
    return sum;
}

// Whether a segment of the path passes over the rectangle (x, z) given.
bool Crosses(const std::vector<Vector3>& corners, float x0, float x1, float z0, float z1) {
    // Probes 101 points per segment, ends included, so a 10 m segment is tested every 0.1 m. The
    // comparisons are strict: a path running exactly along the rectangle's edge does not count as
    // crossing.
    for (size_t i = 1; i < corners.size(); ++i)
        for (int k = 0; k <= 100; ++k) {
            const Vector3 p = Vector3::Lerp(corners[i - 1], corners[i], float(k) / 100.0f);
            if (p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1) return true;
        }
    return false;
}

TEST(NavMesh, SameLevelGivesSameBytes) {
    const auto a = NavMesh::Build(RcTest::MakeTestLevel());
    const auto b = NavMesh::Build(RcTest::MakeTestLevel());
    // Two empty buffers would compare equal, so the size is checked first.
    ASSERT_GT(a->Data().size(), 0u);
    EXPECT_TRUE(std::equal(a->Data().begin(), a->Data().end(), b->Data().begin(), b->Data().end()));
    EXPECT_EQ(a->PolygonCount(), b->PolygonCount());
    // The comparison sees a change: the obstacle moved by one metre.
    NavGeometry moved = RcTest::MakeTestLevel();
    // The index relies on the order in which MakeTestLevel lists its shapes, as do the indices in
    // the refusal cases below.
    moved.shapes[5].center.x += 1.0f;
    const auto c = NavMesh::Build(moved);
    EXPECT_FALSE(std::equal(a->Data().begin(), a->Data().end(), c->Data().begin(), c->Data().end()));
}

TEST(NavMesh, RefusesShapesAndSettingsOutOfTheirLimits) {
    // Each case damages one thing in a good level, and message is a piece of text the error must
    // contain. spoil is a plain function pointer, so the lambdas in the table cannot capture
    // anything.
    struct Case {
        const char* name;
        void (*spoil)(NavGeometry&, NavMeshSettings&);
        const char* message;
    };
    const Case cases[] = {
        {"NaN centre", [](NavGeometry& g, NavMeshSettings&) { g.shapes[0].center.y = kNaN; }, "shape 0"},
        {"huge centre", [](NavGeometry& g, NavMeshSettings&) { g.shapes[1].center.x = 1e9f; }, "shape 1"},
        {"negative half size", [](NavGeometry& g, NavMeshSettings&) { g.shapes[2].halfExtents.z = -1.0f; },
         "shape 2"},
        {"zero rotation",
         [](NavGeometry& g, NavMeshSettings&) {
             g.shapes[0].rotation = {0, 0, 0, 0};
         },
         "rotation"},
        {"area 16", [](NavGeometry& g, NavMeshSettings&) { g.shapes[0].area = kNavAreaCount; }, "area"},
        {"layer 32", [](NavGeometry& g, NavMeshSettings&) { g.shapes[0].layer = 32; }, "layer"},
        {"unknown kind", [](NavGeometry& g, NavMeshSettings&) { g.shapes[0].kind = ENavShapeKind(7); },
         "kind"},
        {"index past vertices", [](NavGeometry& g, NavMeshSettings&) { g.shapes[7].indices[4] = 4; },
         "index"},
        {"negative index", [](NavGeometry& g, NavMeshSettings&) { g.shapes[7].indices[0] = -1; }, "index"},
        {"index count", [](NavGeometry& g, NavMeshSettings&) { g.shapes[7].indices.pop_back(); }, "multiple"},
        {"NaN vertex", [](NavGeometry& g, NavMeshSettings&) { g.shapes[7].vertices[1].z = kNaN; }, "vertex"},
        {"NaN radius", [](NavGeometry&, NavMeshSettings& s) { s.agentRadius = kNaN; }, "agent radius"},
        {"cell size 0", [](NavGeometry&, NavMeshSettings& s) { s.cellSize = 0.0f; }, "cell size"},
        {"slope 90", [](NavGeometry&, NavMeshSettings& s) { s.maxSlope = 90.0f; }, "max slope"},
        {"no layer", [](NavGeometry&, NavMeshSettings& s) { s.layerMask = 0; }, "no shapes"},
        {"grid too large", [](NavGeometry& g, NavMeshSettings&) { g.shapes[0].halfExtents.x = 1000.0f; },
         "grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh geometry and settings per case keep one case's damage out of the next.
        NavGeometry g = RcTest::MakeTestLevel();
        NavMeshSettings s;
        c.spoil(g, s);
        try {
            NavMesh::Build(g, s);
            // ADD_FAILURE records a failure without throwing, so the loop goes on to the remaining
            // cases. An exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "built";
        } catch (const NavigationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(NavMesh, ShapesOfLayersLeftOutDoNotBlock) {
    NavMeshSettings s;
    // Clears the obstacle layer's bit, so its shapes are left out of the build.
    s.layerMask &= ~(1u << RcTest::kObstacleLayer);
    NavQuery q(NavMesh::Build(RcTest::MakeTestLevel(), s));
    const NavPath path = q.FindPath({-5, 0, 0}, {5, 0, 0}, kNavAllAreas);
    ASSERT_TRUE(path.Found()) << EnumName(path.status);
    // With nothing in between, the corners are just the start and the target.
    EXPECT_EQ(path.corners.size(), 2u);
}

// The straight way is 10 m. Passing the obstacle's end at (0, 6.5) costs twice sqrt(25 + 42.25),
// about 16.4 m, and the last check allows 0.5 m less, so the path must exceed about 15.9 m.
TEST(NavQuery, PathGoesAroundTheObstacle) {
    NavQuery q(Level());
    const NavPath path = q.FindPath({-5, 0, 0}, {5, 0, 0}, kNavAllAreas);
    ASSERT_TRUE(path.Found()) << EnumName(path.status);
    // Start, target and at least one bend between them.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -5.0f, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 5.0f, 0.01f);
    // The obstacle grown by the agent radius, less the outline tolerance.
    EXPECT_FALSE(Crosses(path.corners, -1.3f, 1.3f, -6.3f, 6.3f));
    // Around its end: at least the detour past z = +-6.5.
    EXPECT_GT(PathLength(path.corners), 2.0f * std::sqrt(5.0f * 5.0f + 6.5f * 6.5f) - 0.5f);
}

TEST(NavQuery, PathClimbsTheRampOntoThePlatform) {
    NavQuery q(Level());
    const NavPath path = q.FindPath({0, 0, -14}, {14, 2, -14}, kNavAllAreas);
    ASSERT_TRUE(path.Found()) << EnumName(path.status);
    EXPECT_NEAR(path.corners.back().y, 2.0f, 0.15f);
    // It enters the platform from the ramp's side, between z -17 and -11.
    for (const Vector3& c : path.corners)
        if (c.y > 0.2f && c.y < 1.8f) EXPECT_TRUE(c.z > -17.0f && c.z < -11.0f) << c.z;
}

TEST(NavQuery, NoPathOffTheMeshOrUnreachable) {
    NavQuery q(Level());
    struct Case {
        const char* name;
        Vector3 from, to;
        uint32_t mask;
        ENavPathStatus status;
    };
    // Both ends on the obstacle's top give Unreachable, not an off-mesh status: the top has mesh
    // of its own but no link to the floor. With mask 0 neither end can be placed, and the expected
    // StartOffMesh fixes that the start is reported first.
    const Case cases[] = {
        {"top of the obstacle", {-5, 0, 0}, {0, 3, 0}, kNavAllAreas, ENavPathStatus::Unreachable},
        {"from the obstacle's top", {0, 3, 0}, {-5, 0, 0}, kNavAllAreas, ENavPathStatus::Unreachable},
        {"target outside the walls", {-5, 0, 0}, {0, 0, 25}, kNavAllAreas, ENavPathStatus::TargetOffMesh},
        {"target high above", {-5, 0, 0}, {-5, 10, 0}, kNavAllAreas, ENavPathStatus::TargetOffMesh},
        {"start outside the walls", {30, 0, 0}, {-5, 0, 0}, kNavAllAreas, ENavPathStatus::StartOffMesh},
        {"target in an excluded area", {-17, 0, -5}, {-12, 0, -5}, kNoStrip, ENavPathStatus::TargetOffMesh},
        {"no area at all", {-5, 0, 0}, {5, 0, 0}, 0u, ENavPathStatus::StartOffMesh},
        {"NaN start", {kNaN, 0, 0}, {5, 0, 0}, kNavAllAreas, ENavPathStatus::InvalidInput},
        {"start beyond the coordinate limit",
         {-1e30f, 0, 0},
         {5, 0, 0},
         kNavAllAreas,
         ENavPathStatus::InvalidInput},
        {"infinite target",
         {-5, 0, 0},
         {5, std::numeric_limits<float>::infinity(), 0},
         kNavAllAreas,
         ENavPathStatus::InvalidInput},
    };
    // Starts with one element so that the emptiness check below proves a failed search clears the
    // caller's vector.
    std::vector<Vector3> corners = {Vector3::One()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(q.FindPath(c.from, c.to, c.mask, corners), c.status);
        EXPECT_TRUE(corners.empty());
    }
}

TEST(NavQuery, MaskedAreaIsWalkedAround) {
    NavQuery q(Level());
    const NavPath across = q.FindPath({-17, 0, -5}, {-7, 0, -5}, kNavAllAreas);
    ASSERT_TRUE(across.Found());
    // Two corners mean a straight line over the strip, which shows that the longer way below comes
    // from the mask alone.
    EXPECT_EQ(across.corners.size(), 2u);
    const NavPath around = q.FindPath({-17, 0, -5}, {-7, 0, -5}, kNoStrip);
    ASSERT_TRUE(around.Found()) << EnumName(around.status);
    // The rectangle is drawn 0.1 m inside the strip's borders, so a path that hugs the edge still
    // passes.
    EXPECT_FALSE(Crosses(around.corners, -13.9f, -10.1f, -19.9f, 9.9f));
    // The ends are 10 m apart. Going round the strip's end near z = 10 from z = -5 takes 15 m
    // there and 15 m back, hence more than 30.
    EXPECT_GT(PathLength(around.corners), 30.0f);
    // The strip's own polygons carry its area.
    const auto hit = q.FindNearestPoint({-12, 0, -5}, 1.0f, kNavAllAreas);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->area, RcTest::kStripArea);
}

TEST(NavQuery, NearestPointOfAPointOffTheMesh) {
    NavQuery q(Level());
    // Outside the north wall: the floor ends one agent radius inside it.
    const auto hit = q.FindNearestPoint({3, 0, 25}, 10.0f, kNavAllAreas);
    ASSERT_TRUE(hit);
    // From z = 25 to 19.5 is 5.5 m: inside the reach of 10 used here, outside the reach of 3 tried
    // below.
    EXPECT_NEAR(hit->position.z, 19.5f, 0.25f);
    EXPECT_NEAR(hit->position.x, 3.0f, 0.25f);
    EXPECT_NEAR(hit->position.y, 0.0f, 0.15f);
    // The distance is measured to the returned position in three dimensions, so it includes the
    // mesh's small height error.
    EXPECT_NEAR(hit->distance, Vector3::Distance({3, 0, 25}, hit->position), 1e-4f);
    EXPECT_EQ(hit->area, kNavAreaWalkable);
    // Within reach only; bad input gives none.
    EXPECT_FALSE(q.FindNearestPoint({3, 0, 25}, 3.0f, kNavAllAreas));
    EXPECT_FALSE(q.FindNearestPoint({3, kNaN, 25}, 10.0f, kNavAllAreas));
    EXPECT_FALSE(q.FindNearestPoint({3e30f, 0, 25}, 10.0f, kNavAllAreas));
    EXPECT_FALSE(q.FindNearestPoint({3, 0, 25}, kNaN, kNavAllAreas));
    EXPECT_FALSE(q.FindNearestPoint({3, 0, 25}, -1.0f, kNavAllAreas));
    // A point on the mesh is its own nearest point.
    const auto on = q.FindNearestPoint({-5, 0, 3}, 1.0f, kNavAllAreas);
    ASSERT_TRUE(on);
    // Not exactly zero, since the mesh surface may lie a little above or below the real floor.
    EXPECT_LT(on->distance, 0.15f);
}

TEST(NavQuery, RefusesANullMesh) {
    // The refusal comes from the constructor, so no query object comes to exist without a mesh.
    EXPECT_THROW(NavQuery(nullptr), NavigationError);
}

}  // namespace
