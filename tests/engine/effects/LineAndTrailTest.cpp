// Line renderer points and material values; trail generation and expiry.
#include <gtest/gtest.h>

#include <vector>

#include "engine/effects/LineRenderer.h"
#include "engine/effects/Trail.h"

using namespace Oradun::Engine;

namespace {

TEST(LineRendererTest, PositionsWidthAndMaterial) {
    LineRenderer line;
    // A new line already has two points, so index 1 can be set before any call to
    // SetPositionCount.
    EXPECT_EQ(line.positionCount(), 2);
    line.SetPosition(1, {0.0f, 0.0f, 12.0f});
    EXPECT_EQ(line.GetPosition(1), (Vector3{0.0f, 0.0f, 12.0f}));
    line.SetPosition(2, {1.0f, 1.0f, 1.0f});  // outside: ignored
    line.SetPosition(-1, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(line.GetPosition(2), (Vector3{}));
    // Counts are clamped at both ends: a huge request stops at kMaxPositions, and a negative one
    // gives an empty line.
    line.SetPositionCount(1 << 30);
    EXPECT_EQ(line.positionCount(), LineRenderer::kMaxPositions);
    line.SetPositionCount(-4);
    EXPECT_EQ(line.positionCount(), 0);
    std::vector<Vector3> pts{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    // SetPositions also sets the count, here from 0 to 3, so no SetPositionCount call is needed
    // first.
    line.SetPositions(pts);
    EXPECT_EQ(line.positionCount(), 3);
    line.widthMultiplier = 0.5f;
    // A float that was never set reads as 0 and does not fail.
    EXPECT_EQ(line.material().GetFloat("_Alpha"), 0.0f);
    line.material().SetFloat("_Alpha", 0.25f);
    EXPECT_EQ(line.material().GetFloat("_Alpha"), 0.25f);
    EXPECT_TRUE(line.material().HasFloat("_Alpha"));
}

TEST(TrailTest, LaysPointsWhileGeneratingAndDropsOldOnes) {
    Trail t;
    t.time = 0.5f;
    t.minVertexDistance = 1.0f;
    t.Update(0.1f, {0, 0, 0});
    t.Update(0.1f, {0, 0, 0.5f});  // too close to the last point
    t.Update(0.1f, {0, 0, 1.0f});
    ASSERT_EQ(t.points().size(), 2u);
    // A point does not age in the update that lays it: the first one has aged only in the two
    // later updates, 2 * 0.1 = 0.2.
    EXPECT_FLOAT_EQ(t.points().front().age, 0.2f);
    t.m_enableGeneration = false;
    // With generation off no point is laid, though this position is 4 units from the last one, but
    // ageing goes on.
    t.Update(0.1f, {0, 0, 5.0f});
    EXPECT_EQ(t.points().size(), 2u);
    // The second point is 0.35 s old here, still within the 0.5 s limit, so it stays.
    t.Update(0.25f, {0, 0, 6.0f});  // the first point is 0.55 s old
    EXPECT_EQ(t.points().size(), 1u);
    t.Update(1.0f, {0, 0, 7.0f});
    EXPECT_TRUE(t.points().empty());
    t.m_enableGeneration = true;
    // Zero-length steps keep the points from expiring and 2 units exceed the minimum distance, so
    // only the cap limits the count.
    for (size_t i = 0; i < Trail::kMaxPoints + 10; ++i) t.Update(0.0f, {float(i) * 2.0f, 0, 0});
    EXPECT_EQ(t.points().size(), Trail::kMaxPoints);
}

}  // namespace
