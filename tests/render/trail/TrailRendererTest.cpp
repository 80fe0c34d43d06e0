// The trail ribbon on the recording device: the edges a scripted path leaves
// on fixed steps, the mesh arrays rebuilt from them, the one-per-rebuild
// expiry, the facing of each camera and the per-camera draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/trail/TrailRenderer.h"
#include "tests/support/engine/TestContext.h"

namespace Oradun::Render {
namespace {

using namespace Engine;
using namespace Engine::Render;

constexpr float kStep = 0.125f;  // exact in binary: one fixed step per frame

void ExpectVec(const Vector3& got, const Vector3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

class TrailTest : public ::testing::Test {
protected:
    TrailTest() {
        t.ctx.Clock().SetFixedDeltaTime(kStep);
        device.SetDefaultFramebufferSize(64, 64);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    }

    // Authored before the object wakes, as a template would set them.
    TrailRenderer& MakeTrail(float lifeTime, float width = 0.5f, float step = 0.1f) {
        SceneObject& o = scene.CreateObject("Missile");
        o.SetActive(false);
        TrailRenderer& trail = o.AddComponent<TrailRenderer>();
        trail.m_lifeTime = lifeTime;
        trail.m_width = width;
        trail.m_generateStep = step;
        trail.m_uvPerMeter = 2.0f;
        trail.m_widthScale = AnimationCurve({{0.0f, 1.0f, 0.0f, 0.0f}});
        trail.m_gravity = AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}});
        o.SetActive(true);
        return trail;
    }

    void MoveAndStep(TrailRenderer& trail, Vector3 to) {
        trail.GetTransform().SetPosition(to);
        t.ctx.Loop().Step(kStep);
    }

    RecordingRenderDevice device;
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RenderScene& rs = RenderScene::Of(t.ctx);
};

TEST_F(TrailTest, AScriptedPathLeavesItsEdgesAndMesh) {
    TrailRenderer& trail = MakeTrail(10.0f);
    ASSERT_EQ(trail.m_edges.size(), 1u);  // at the object when enabled, pointing up
    ExpectVec(trail.m_edges[0].es, Vector3::Up());

    MoveAndStep(trail, {1, 0, 0});  // past the step: a new edge; the first takes its direction
    ASSERT_EQ(trail.m_edges.size(), 2u);
    ExpectVec(trail.m_edges[0].es, {1, 0, 0});
    ExpectVec(trail.m_edges[1].pos, {1, 0, 0});
    EXPECT_FLOAT_EQ(trail.m_edges[1].uv, 2.0f);

    MoveAndStep(trail, {1.05f, 0, 0});  // within the step: the last edge follows the object
    ASSERT_EQ(trail.m_edges.size(), 2u);
    ExpectVec(trail.m_edges[1].pos, {1.05f, 0, 0});
    EXPECT_NEAR(trail.m_edges[1].uv, 2.1f, 1e-5f);  // distance from the edge before, never backwards

    MoveAndStep(trail, {1.05f, 1, 0});  // 1.0012 from where the last edge was made: a third edge
    ASSERT_EQ(trail.m_edges.size(), 3u);
    EXPECT_NEAR(trail.m_edges[2].uv, 4.1f, 1e-5f);
    ExpectVec(trail.m_edges[2].es, Vector3{0.05f, 1, 0}.Normalized());

    MoveAndStep(trail, {1.05f, 1, 0});  // standing still keeps the direction it had
    ExpectVec(trail.m_edges[2].es, Vector3{0.05f, 1, 0}.Normalized());
    EXPECT_NEAR(trail.m_edges[2].uv, 4.1f, 1e-5f);

    trail.m_enableGeneration = false;  // the missile exploded
    MoveAndStep(trail, {9, 9, 9});
    ASSERT_EQ(trail.m_edges.size(), 3u);
    ExpectVec(trail.m_edges[2].pos, {1.05f, 1, 0});

    // No camera rendering: the ribbon faces world forward, its width across
    // the travel direction.
    trail.OnMenuRebuildMesh();
    ASSERT_EQ(trail.m_vertices.size(), 6u);
    ExpectVec(trail.m_vertices[0], {0, -0.5f, 0});
    ExpectVec(trail.m_vertices[1], {0, 0.5f, 0});
    ExpectVec(trail.m_vertices[2], {1.05f, -0.5f, 0});
    ExpectVec(trail.m_vertices[3], {1.05f, 0.5f, 0});
    const Vector3 es = Vector3{0.05f, 1, 0}.Normalized();
    const Vector3 side = Vector3::Cross(Vector3::Forward(), es);
    ExpectVec(trail.m_vertices[4], Vector3{1.05f, 1, 0} - side * 0.5f);
    ExpectVec(trail.m_vertices[5], Vector3{1.05f, 1, 0} + side * 0.5f);
    EXPECT_EQ(trail.m_triangles, (std::vector<uint16_t>{0, 1, 3, 3, 2, 0, 2, 3, 5, 5, 4, 2}));
    ASSERT_EQ(trail.m_uvs.size(), 6u);
    EXPECT_FLOAT_EQ(trail.m_uvs[2].x, 2.1f);
    EXPECT_FLOAT_EQ(trail.m_uvs[2].y, 0.0f);
    EXPECT_FLOAT_EQ(trail.m_uvs[3].y, 1.0f);
    // The mesh holds the arrays in that order of setting.
    EXPECT_EQ(trail.m_mesh->Vertices().size(), 6u);
    EXPECT_EQ(trail.m_mesh->Indices(0), trail.m_triangles);
    EXPECT_EQ(trail.m_mesh->UVs().size(), 6u);
    EXPECT_EQ(trail.m_mesh->Colors().size(), 6u);
}

TEST_F(TrailTest, CurvesFollowTheAgeOverTheLifeTime) {
    TrailRenderer& trail = MakeTrail(1.0f, 0.5f);
    trail.m_enableGeneration = false;
    // Zero tangents: the middle of two keys is their mean.
    trail.m_widthScale = AnimationCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
    trail.m_gravity = AnimationCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 0.0f, 0.0f}});
    trail.m_color = ColorGradient({{0.0f, {1, 1, 1, 1}}, {1.0f, {0, 0, 0, 0}}});
    trail.m_edges.clear();
    const float now = t.ctx.Clock().Time();
    trail.m_edges.emplace_back(Vector3{0, 0, 0}, now - 0.5f, 0.0f, Vector3{1, 0, 0});
    trail.m_edges.emplace_back(Vector3{1, 0, 0}, now, 1.0f, Vector3{1, 0, 0});
    trail.RebuildMesh(nullptr);
    // Half its life: half width (0.25), half the fall (-1), half the colour.
    ExpectVec(trail.m_vertices[0], {0, -1.25f, 0});
    ExpectVec(trail.m_vertices[1], {0, -0.75f, 0});
    EXPECT_NEAR(trail.m_colors[0].r, 0.5f, 1e-5f);
    EXPECT_NEAR(trail.m_colors[1].a, 0.5f, 1e-5f);
    ExpectVec(trail.m_vertices[2], {1, -0.5f, 0});  // new: full width, no fall
    EXPECT_FLOAT_EQ(trail.m_colors[2].r, 1.0f);
}

TEST_F(TrailTest, EdgesExpireOneARebuildAndAnEmptyTrailKeepsItsMesh) {
    TrailRenderer& trail = MakeTrail(0.3f);
    for (float x : {1.0f, 2.0f, 3.0f}) MoveAndStep(trail, {x, 0, 0});
    ASSERT_EQ(trail.m_edges.size(), 4u);
    trail.m_enableGeneration = false;
    t.ctx.Loop().RunFrames(8, kStep);     // every edge is past its life now
    ASSERT_EQ(trail.m_edges.size(), 4u);  // nothing rendered, nothing dropped
    // The later edges' age parameter is past 1 until their turn.
    const std::vector<size_t> left = {3, 2, 1, 0, 0};
    for (size_t want : left) {
        trail.OnMenuRebuildMesh();
        EXPECT_EQ(trail.m_edges.size(), want);
    }
    // One edge: two vertices, no triangles; then no edge: the mesh keeps that.
    EXPECT_EQ(trail.m_mesh->Vertices().size(), 2u);
    EXPECT_TRUE(trail.m_mesh->Indices(0).empty());
}

TEST_F(TrailTest, AStillObjectHoldsOneEdgeRemadeAfterItExpires) {
    TrailRenderer& trail = MakeTrail(0.3f);
    trail.GetTransform().SetPosition({2, 0, 0});
    trail.OnMenuClearMesh();
    t.ctx.Loop().Step(kStep);  // an empty list gets an edge at the object
    ASSERT_EQ(trail.m_edges.size(), 1u);
    trail.OnMenuRebuildMesh();
    EXPECT_EQ(trail.m_vertices.size(), 2u);
    EXPECT_TRUE(trail.m_triangles.empty());
    t.ctx.Loop().RunFrames(1, kStep);
    ASSERT_EQ(trail.m_edges.size(), 1u);  // standing still: the same edge
    t.ctx.Loop().RunFrames(3, kStep);
    trail.OnMenuRebuildMesh();  // expired and dropped
    EXPECT_TRUE(trail.m_edges.empty());
    t.ctx.Loop().Step(kStep);
    ASSERT_EQ(trail.m_edges.size(), 1u);
    ExpectVec(trail.m_edges[0].pos, {2, 0, 0});
}

TEST_F(TrailTest, EachCameraGetsARibbonFacingIt) {
    TrailRenderer& trail = MakeTrail(10.0f);
    auto material = std::make_shared<Material>(rs.FindShader("Unlit"));
    material->MakeTransparent();
    trail.m_material = material;
    MoveAndStep(trail, {1, 0, 0});
    MoveAndStep(trail, {2, 0, 0});
    trail.m_enableGeneration = false;

    SceneObject& front = scene.CreateObject("Front");
    front.GetTransform().SetPosition({1, 0, -5});
    front.AddComponent<Camera>().depth = 0;
    SceneObject& top = scene.CreateObject("Top");
    top.GetTransform().SetPosition({1, 5, 0});
    top.GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));  // looking down
    top.AddComponent<Camera>().depth = 1;
    std::vector<std::vector<Vector3>> built;
    auto s = rs.onPostRender.AddListener([&](Camera&) { built.push_back(trail.m_vertices); });
    device.ClearCalls();
    t.ctx.Loop().Step(kStep);
    ASSERT_EQ(built.size(), 2u);
    // The front camera sees the width run up and down, the top one along z.
    ExpectVec(built[0][0], {0, -0.5f, 0});
    ExpectVec(built[1][0], {0, 0, -0.5f});
    // One ribbon draw per camera, all three edges in it.
    const auto draws = device.CallsOf(RenderCall::Draw);
    ASSERT_EQ(draws.size(), 2u);
    for (const RecordedCall& d : draws) EXPECT_EQ(d.draw.count, 12);

    // Disabled: no longer rebuilt nor drawn.
    trail.SetEnabled(false);
    device.ClearCalls();
    t.ctx.Loop().Step(kStep);
    EXPECT_TRUE(device.CallsOf(RenderCall::Draw).empty());
}

}  // namespace
}  // namespace Oradun::Render
