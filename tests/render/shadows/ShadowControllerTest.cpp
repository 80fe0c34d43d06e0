// The game's shadows on the recording device: texture layouts per variant,
// the derived matrices and depth intervals against hand values, keywords,
// the skip schedule and the speed test over scripted frames, the placement
// of a cascade camera from the view's frustum, the mask's blur chain and the
// balance of targets after teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/shadows/CameraShadows.h"
#include "render/shadows/ShadowController.h"
#include "render/shadows/ShadowLayout.h"
#include "tests/support/engine/TestContext.h"

namespace Oradun::Game::Shadows {
namespace {

using namespace Engine;
using namespace Engine::Render;
using Skip = ShadowCollector::CascadeSkipParams;

constexpr float kEps = 1e-4f;

void ExpectRect(const ViewportRect& got, const ViewportRect& want, const std::string& where) {
    EXPECT_NEAR(got.x, want.x, kEps) << where;
    EXPECT_NEAR(got.y, want.y, kEps) << where;
    EXPECT_NEAR(got.width, want.width, kEps) << where;
    EXPECT_NEAR(got.height, want.height, kEps) << where;
}

void ExpectVec(const Vector3& got, const Vector3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// ---- the pure set-up ----

TEST(ShadowLayout, CascadeCountsAndVariantsFollowRangesAndSchedule) {
    EXPECT_EQ(CascadeCount({10, 30, 30, 80}), 2);  // the third range is not beyond the second
    EXPECT_EQ(CascadeCount({10, 5, 30, 80}), 1);
    EXPECT_EQ(CascadeCount({10, 30, 60, 60}), 3);
    EXPECT_EQ(CascadeCount({10, 30, 60, 80}), 4);
    struct Case {
        int cascades;
        Skip skip;  // c1, c2, c3, o2, o3
        ShadowMapsVariant want;
    };
    const Case cases[] = {
        {1, {3, 3, 3, 1, 1}, ShadowMapsVariant::One},     {2, {0, 5, 5, 0, 0}, ShadowMapsVariant::One},
        {2, {1, 0, 0, 0, 0}, ShadowMapsVariant::Two0},    {3, {0, 0, 4, 0, 0}, ShadowMapsVariant::One},
        {3, {0, 2, 0, 0, 0}, ShadowMapsVariant::Two01},   {3, {2, 2, 0, 0, 0}, ShadowMapsVariant::Two0},
        {3, {2, 2, 0, 1, 0}, ShadowMapsVariant::Three},   {3, {2, 1, 0, 0, 0}, ShadowMapsVariant::Three},
        {4, {0, 0, 0, 0, 0}, ShadowMapsVariant::One},     {4, {0, 0, 3, 0, 0}, ShadowMapsVariant::Two012},
        {4, {0, 2, 2, 1, 1}, ShadowMapsVariant::Two01},   {4, {0, 0, 0, 1, 0}, ShadowMapsVariant::Three01},
        {4, {2, 2, 2, 0, 0}, ShadowMapsVariant::Two0},    {4, {2, 2, 3, 0, 0}, ShadowMapsVariant::Three12},
        {4, {2, 2, 2, 0, 1}, ShadowMapsVariant::Three12}, {4, {1, 3, 3, 0, 0}, ShadowMapsVariant::Three},
        {4, {1, 1, 1, 1, 1}, ShadowMapsVariant::Three},   {4, {1, 3, 2, 0, 0}, ShadowMapsVariant::Four},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseVariant(c.cascades, c.skip), c.want)
            << c.cascades << " cascades, skip " << c.skip.skipCount1 << c.skip.skipCount2 << c.skip.skipCount3
            << " offsets " << c.skip.skipOffset2 << c.skip.skipOffset3;
    }
}

TEST(ShadowLayout, TexturesAndRectanglesOfEveryVariant) {
    constexpr float h = 0.5f, t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
    const int W = 100, H = 50;
    using S = ShadowMapLayout::Size;
    struct Case {
        int cascades;
        ShadowMapsVariant variant;
        std::vector<S> textures;
        std::vector<int> textureOf;
        std::vector<ViewportRect> rects;
        std::vector<int> offsets;
    };
    const ViewportRect whole{0, 0, 1, 1}, left{0, 0, h, 1}, right{h, 0, h, 1};
    const ViewportRect third0{0, 0, t, 1}, third1{t, 0, t, 1}, third2{tt, 0, t, 1};
    const Case cases[] = {
        {1, ShadowMapsVariant::One, {{W, H}}, {0}, {whole}, {0}},
        {2, ShadowMapsVariant::One, {{2 * W, H}}, {0, 0}, {left, right}, {0}},
        {2, ShadowMapsVariant::Two0, {{W, H}, {W, H}}, {0, 1}, {whole, whole}, {0}},
        {3, ShadowMapsVariant::One, {{3 * W, H}}, {0, 0, 0}, {third0, third1, third2}, {0}},
        {3, ShadowMapsVariant::Two0, {{W, H}, {2 * W, H}}, {0, 1, 1}, {whole, left, right}, {0, 1}},
        {3, ShadowMapsVariant::Two01, {{2 * W, H}, {W, H}}, {0, 0, 1}, {left, right, whole}, {0, 1}},
        {3, ShadowMapsVariant::Three, {{W, H}, {W, H}, {W, H}}, {0, 1, 2}, {whole, whole, whole}, {0}},
        {4,
         ShadowMapsVariant::One,
         {{2 * W, 2 * H}},
         {0, 0, 0, 0},
         {{0, 0, h, h}, {h, 0, h, h}, {0, h, h, h}, {h, h, h, h}},
         {0}},
        {4,
         ShadowMapsVariant::Two0,
         {{W, H}, {3 * W, H}},
         {0, 1, 1, 1},
         {whole, third0, third1, third2},
         {0, 1}},
        {4,
         ShadowMapsVariant::Two01,
         {{2 * W, H}, {2 * W, H}},
         {0, 0, 1, 1},
         {left, right, left, right},
         {0}},
        {4,
         ShadowMapsVariant::Two012,
         {{3 * W, H}, {W, H}},
         {0, 0, 0, 1},
         {third0, third1, third2, whole},
         {0, 1}},
        {4,
         ShadowMapsVariant::Three,
         {{W, H}, {W, H}, {2 * W, H}},
         {0, 1, 2, 2},
         {whole, whole, left, right},
         {0, 2}},
        {4,
         ShadowMapsVariant::Three01,
         {{2 * W, H}, {W, H}, {W, H}},
         {0, 0, 1, 2},
         {left, right, whole, whole},
         {0, 1}},
        {4,
         ShadowMapsVariant::Three12,
         {{W, H}, {2 * W, H}, {W, H}},
         {0, 1, 1, 2},
         {whole, left, right, whole},
         {0, 1}},
        {4,
         ShadowMapsVariant::Four,
         {{W, H}, {W, H}, {W, H}, {W, H}},
         {0, 1, 2, 3},
         {whole, whole, whole, whole},
         {0}},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.cascades) + " " + std::string(EnumName(c.variant));
        ShadowMapLayout l;
        ASSERT_TRUE(LayoutFor(c.cascades, c.variant, W, H, l)) << where;
        ASSERT_EQ(l.textureCount, static_cast<int>(c.textures.size())) << where;
        for (size_t i = 0; i < c.textures.size(); ++i) {
            EXPECT_EQ(l.textures[i], c.textures[i]) << where << " T" << i;
        }
        for (size_t i = 0; i < c.textureOf.size(); ++i) {
            EXPECT_EQ(l.textureOf[i], c.textureOf[i]) << where << " cascade " << i;
            ExpectRect(l.rect[i], c.rects[i], where + " cascade " + std::to_string(i));
        }
        EXPECT_EQ(l.offsets, c.offsets) << where;
    }
    // Variants a cascade count cannot produce.
    ShadowMapLayout l;
    EXPECT_FALSE(LayoutFor(2, ShadowMapsVariant::Three, W, H, l));
    EXPECT_FALSE(LayoutFor(3, ShadowMapsVariant::Four, W, H, l));
    EXPECT_FALSE(LayoutFor(2, ShadowMapsVariant::Two01, W, H, l));
    EXPECT_FALSE(LayoutFor(5, ShadowMapsVariant::One, W, H, l));
}

TEST(ShadowLayout, ProjectionToShadowPcfOffsetsAndCascadeIntervalsByHand) {
    const Matrix4x4 s = ProjectionToShadowMatrix({0.5f, 0.0f, 0.5f, 1.0f});
    const float want[4][4] = {{0.25f, 0, 0, 0.75f}, {0, 0.5f, 0, 0.5f}, {0, 0, 0.5f, 0.5f}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(s.m[r][c], want[r][c]) << r << "," << c;
    }
    const auto o = PcfOffsets(1024, 512);
    EXPECT_FLOAT_EQ(o[0], -1.0f / 2048);
    EXPECT_FLOAT_EQ(o[1], -1.0f / 1024);
    EXPECT_FLOAT_EQ(o[2], 1.0f / 2048);
    EXPECT_FLOAT_EQ(o[3], -1.0f / 1024);

    // fov 90, aspect 1, near 1, cascades to 10 and 30. The whole projection
    // (1..30) has z(d) = -31/29 d - 60/29.
    ShadowCollector::LOD lod;
    lod.shadowRange = {10, 30, 0, 0};
    DeriveCascadeRanges(lod, 90.0f, 1.0f, 1.0f);
    const Matrix4x4& p0 = lod.cameraShadowsRangeProjectionMatrix[0];
    EXPECT_NEAR(p0.m[0][0], 1.0f, kEps);
    EXPECT_NEAR(p0.m[1][1], 1.0f, kEps);
    EXPECT_NEAR(p0.m[2][2], -11.0f / 9.0f, kEps);
    EXPECT_NEAR(p0.m[2][3], -20.0f / 9.0f, kEps);
    EXPECT_NEAR(p0.m[3][2], -1.0f, kEps);
    const Matrix4x4& p1 = lod.cameraShadowsRangeProjectionMatrix[1];
    EXPECT_NEAR(p1.m[2][2], -2.0f, kEps);
    EXPECT_NEAR(p1.m[2][3], -30.0f, kEps);
    EXPECT_EQ(lod.cameraShadowsRangeProjectionMatrix[2], Matrix4x4{});  // no third cascade
    // Centres -(z(a) + z(b)) / 2, squared half sizes (z(a) + centre)^2.
    EXPECT_NEAR(lod.shadowCascadeCenters[0], 461.0f / 58.0f, kEps);
    EXPECT_NEAR(lod.shadowCascadeSqHalfSizes[0], (279.0f / 58.0f) * (279.0f / 58.0f), 1e-3f);
    EXPECT_NEAR(lod.shadowCascadeCenters[1], 1360.0f / 58.0f, kEps);
    EXPECT_NEAR(lod.shadowCascadeSqHalfSizes[1], (620.0f / 58.0f) * (620.0f / 58.0f), 1e-3f);
    EXPECT_EQ(lod.shadowCascadeCenters[2], 0.0f);

    // One cascade: its matrix only; centres and sizes are left as they were.
    ShadowCollector::LOD one;
    one.shadowRange = {10, 10, 0, 0};
    one.shadowCascadeCenters = {7, 7, 7, 7};
    DeriveCascadeRanges(one, 90.0f, 1.0f, 1.0f);
    EXPECT_NEAR(one.cameraShadowsRangeProjectionMatrix[0].m[2][2], -11.0f / 9.0f, kEps);
    EXPECT_EQ(one.shadowCascadeCenters[0], 7.0f);
}

// ---- the controller in a scene ----

class ShadowControllerTest : public ::testing::Test {
protected:
    ShadowControllerTest() {
        device.SetDefaultFramebufferSize(200, 100);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        SceneObject& sun = scene.CreateObject("Sun");
        // Shining straight down: right +x, up +z, forward -y.
        sun.GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));
        light = &sun.AddComponent<Light>();
        light->shadows = LightShadows::Soft;
        collector = &sun.AddComponent<ShadowCollector>();
        collector->_sceneBoundsMin = {-50, -2, -50};
        collector->_sceneBoundsMax = {50, 20, 50};
        SceneObject& eye = scene.CreateObject("View");
        view = &eye.AddComponent<Camera>();
        view->fieldOfView = 90.0f;
        view->nearClipPlane = 1.0f;
        view->SetAspect(1.0f);
        auto lit = std::make_shared<Material>(rs.FindShader("ShadowedLit"));
        SceneObject& box = scene.CreateObject("Box");
        box.GetTransform().SetPosition({0, 0, 5});
        auto& r = box.AddComponent<MeshRenderer>();
        r.SetMesh(Mesh::Box({1, 1, 1}));
        r.SetSharedMaterial(lit);
    }

    ShadowCollector::LOD Lod(std::array<float, 4> ranges, Skip regular = {}) {
        ShadowCollector::LOD lod = DefaultShadowLOD(rs);
        lod.shadowRange = ranges;
        lod.cascadeRegularSkipParams = regular;
        lod.cascadeFastSkipParams = regular;
        lod.cascadeUltraFastSkipParams = regular;
        for (auto& c : lod.shadowVolumeCorrection) c = {};
        lod.shadowMapCascadeWidth = 64;
        lod.shadowMapCascadeHeight = 32;
        return lod;
    }

    // The component on the view camera, started by one frame.
    CameraShadows& Start(std::vector<ShadowCollector::LOD> lods) {
        collector->_lods = std::move(lods);
        shadows = &view->Object().AddComponent<CameraShadows>();
        shadows->defaultShadowCollector = collector;
        Frame();
        return *shadows;
    }
    ShadowController& C() { return *shadows->Controller(); }

    // One frame; returns the cameras that rendered, in order.
    std::vector<std::string> Frame() {
        std::vector<std::string> seen;
        auto sub = rs.onPostRender.AddListener([&](Camera& c) { seen.push_back(c.Object().Name()); });
        t.ctx.Loop().Step(0.02f);
        return seen;
    }

    std::set<std::string> ShadowKeywords() const {
        std::set<std::string> out;
        for (const std::string& k : rs.Globals().Keywords()) {
            if (k.rfind("CUSTOM_", 0) == 0) out.insert(k);
        }
        return out;
    }

    RecordingRenderDevice device;  // outlives the context
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RenderScene& rs = RenderScene::Of(t.ctx);
    Light* light = nullptr;
    ShadowCollector* collector = nullptr;
    Camera* view = nullptr;
    CameraShadows* shadows = nullptr;
};

TEST_F(ShadowControllerTest, SharedTexturesRectanglesAndGlobalsOfALayout) {
    // Three cascades, cascades 1 and 2 drawn together every third frame: Two0.
    Start({Lod({10, 30, 60, 60}, {2, 2, 0, 0, 0})});
    const ShadowController& c = C();
    const ShadowCollector::LOD& lod = *c.CurrentLOD();
    EXPECT_EQ(lod.cascadeCount, 3);
    EXPECT_EQ(lod.shadowMapsVariant, ShadowMapsVariant::Two0);
    EXPECT_FLOAT_EQ(lod.maxShadowRange, 60.0f);
    EXPECT_NE(c.ShadowMapTexture(0), c.ShadowMapTexture(1));
    EXPECT_EQ(c.ShadowMapTexture(1), c.ShadowMapTexture(2));
    EXPECT_EQ(c.ShadowMapTexture(3), 0u);
    EXPECT_EQ(device.TargetRect(c.ShadowMapTexture(0)), (RectInt{0, 0, 64, 32}));
    EXPECT_EQ(device.TargetRect(c.ShadowMapTexture(1)), (RectInt{0, 0, 128, 32}));
    ExpectRect(c.ShadowMapRect(1), {0, 0, 0.5f, 1}, "cascade 1");
    ExpectRect(c.ShadowMapRect(2), {0.5f, 0, 0.5f, 1}, "cascade 2");
    for (int k = 0; k < 3; ++k) {
        Camera* cam = c.ShadowMapCamera(k);
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->Object().Name(), "ShadowMapCamera" + std::to_string(k));
        EXPECT_EQ(cam->targetTexture, c.ShadowMapTexture(k));
        EXPECT_EQ(cam->rect, c.ShadowMapRect(k));
        EXPECT_FLOAT_EQ(cam->depth, -5.0f + static_cast<float>(k));
        EXPECT_EQ(cam->eventMask, 0u);
        EXPECT_EQ(cam->ReplacementShader(), lod.shadowMapShader);
    }
    EXPECT_EQ(c.ShadowMapCamera(3), nullptr);
    // Each target a depth texture sampled by comparison.
    for (const RecordedCall& call : device.CallsOf(RenderCall::CreateTarget)) {
        if (call.id == c.ShadowMapTexture(0) || call.id == c.ShadowMapTexture(1)) {
            EXPECT_EQ(call.target.color, TextureFormat::None);
            EXPECT_EQ(call.target.depth, TextureFormat::Depth16);
            EXPECT_EQ(call.target.depthCompare, CompareFunc::LessEqual);
        }
    }
    const ShaderGlobals& g = rs.Globals();
    EXPECT_EQ(g.FindTexture("_CustomShadowMap0"), device.DepthTexture(c.ShadowMapTexture(0)));
    EXPECT_EQ(g.FindTexture("_CustomShadowMap1"), device.DepthTexture(c.ShadowMapTexture(1)));
    EXPECT_EQ(g.FindTexture("_CustomShadowMap2"), 0u);
    // T1 differs in size from T0: its own PCF vector.
    EXPECT_EQ(std::get<Vec4Value>(*g.FindValue("_CustomPCFOffsets0")),
              (Vec4Value{-0.5f / 64, -0.5f / 32, 0.5f / 64, -0.5f / 32}));
    EXPECT_EQ(std::get<Vec4Value>(*g.FindValue("_CustomPCFOffsets1")),
              (Vec4Value{-0.5f / 128, -0.5f / 32, 0.5f / 128, -0.5f / 32}));
    EXPECT_EQ(g.FindValue("_CustomPCFOffsets2"), nullptr);
    // The light's own shadows are off while the custom ones are on.
    EXPECT_EQ(light->shadows, LightShadows::None);
}

TEST_F(ShadowControllerTest, FourCascadesInOneTextureAndTheReuseOfEqualSizes) {
    ShadowCollector::LOD quarters = Lod({10, 20, 40, 80});
    ShadowCollector::LOD four = Lod({10, 20, 40, 80}, {1, 2, 3, 0, 0});
    Start({quarters, four, four});
    ShadowController& c = C();
    EXPECT_EQ(c.CurrentLOD()->shadowMapsVariant, ShadowMapsVariant::One);
    const TargetId t0 = c.ShadowMapTexture(0);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(c.ShadowMapTexture(k), t0);
    EXPECT_EQ(device.TargetRect(t0), (RectInt{0, 0, 128, 64}));
    ExpectRect(c.ShadowMapRect(2), {0, 0.5f, 0.5f, 0.5f}, "cascade 2");
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(rs.Globals().FindTexture("_CustomShadowMap" + std::to_string(k)), 0u) << k;
    }
    // Four 64x32 textures: none of the old size fits, one new target each.
    const size_t targetsBefore = device.CallsOf(RenderCall::CreateTarget).size();
    c.SetLOD(1);
    EXPECT_EQ(c.CurrentLOD()->shadowMapsVariant, ShadowMapsVariant::Four);
    EXPECT_EQ(device.CallsOf(RenderCall::CreateTarget).size(), targetsBefore + 4);
    EXPECT_EQ(device.CallsOf(RenderCall::DestroyTarget).back().id, t0);
    std::array<TargetId, 4> fours{};
    for (int k = 0; k < 4; ++k) fours[static_cast<size_t>(k)] = c.ShadowMapTexture(k);
    // Another LOD of the same layout reuses the very textures.
    c.SetLOD(2);
    EXPECT_EQ(device.CallsOf(RenderCall::CreateTarget).size(), targetsBefore + 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.ShadowMapTexture(k), fours[static_cast<size_t>(k)]) << k;
}

TEST_F(ShadowControllerTest, KeywordsPerCascadeCountVariantAndFiltering) {
    ShadowCollector::LOD a = Lod({10, 20, 40, 80}, {2, 2, 3, 0, 0});  // Three12
    a.pcfMode = PCFMode::PCF4Far;
    ShadowCollector::LOD b = Lod({10, 20, 20, 0}, {1, 0, 0, 0, 0});  // Two0
    b.pcfMode = PCFMode::PCF4;
    ShadowCollector::LOD one = Lod({10, 0, 0, 0});
    one.pcfMode = PCFMode::Off;
    one.shadowBias = 0.25f;
    Start({a, b, one});
    ShadowController& c = C();
    EXPECT_EQ(ShadowKeywords(), (std::set<std::string>{"CUSTOM_SHADOWS_CASCADES_4", "CUSTOM_SHADOW_MAPS_3_12",
                                                       "CUSTOM_SHADOWS_PCF4_FAR", "CUSTOM_SHADOWS_SCREEN"}));
    c.SetLOD(1);
    EXPECT_EQ(c.CurrentLOD()->cascadeCount, 2);  // the third range is not beyond the second
    EXPECT_FLOAT_EQ(c.CurrentLOD()->maxShadowRange, 20.0f);
    EXPECT_EQ(ShadowKeywords(), (std::set<std::string>{"CUSTOM_SHADOWS_CASCADES_2", "CUSTOM_SHADOW_MAPS_2_0",
                                                       "CUSTOM_SHADOWS_PCF4", "CUSTOM_SHADOWS_SCREEN"}));
    c.SetLOD(2);
    EXPECT_EQ(ShadowKeywords(), (std::set<std::string>{"CUSTOM_SHADOWS_SCREEN"}));
    EXPECT_EQ(std::get<float>(*rs.Globals().FindValue("_CustomShadowBias")), 0.25f);
    EXPECT_EQ(c.ShadowMapCamera(1)->Object().ActiveSelf(), false);
    // Switched off: keyword, notifications and textures go; the light gets
    // hard shadows back only from a LOD whose first range is 0.01 or less.
    c.Deactivate();
    EXPECT_EQ(ShadowKeywords(), std::set<std::string>{});
    EXPECT_FALSE(c.IsSubscribed());
    EXPECT_EQ(c.ShadowMapTexture(0), 0u);
    EXPECT_EQ(light->shadows, LightShadows::None);
    EXPECT_FALSE(c.ShadowMapCamera(0)->Object().ActiveSelf());
    EXPECT_FALSE(c.ScreenShadowCamera()->Object().ActiveSelf());
}

TEST_F(ShadowControllerTest, AFirstRangeOf001OrLessGivesTheLightItsOwnShadows) {
    light->shadows = LightShadows::None;
    Start({Lod({0.01f, 0, 0, 0})});
    EXPECT_EQ(C().CurrentLODIndex(), 1);  // none in force
    EXPECT_EQ(light->shadows, LightShadows::Hard);
    EXPECT_EQ(ShadowKeywords(), std::set<std::string>{});
    EXPECT_EQ(C().ShadowMapCamera(0), nullptr);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"View"}));
}

TEST_F(ShadowControllerTest, CascadeCameraPlacedFromTheViewFrustumCorners) {
    // View at the origin looking along +z, fov 90, aspect 1, near 1; cascade
    // 0 to 10. The light shines down, so the base space is x = world x,
    // y = world z, z = -world y - 1. The slice's corners span x -10..10,
    // y 1..10, z -11..9; the scene box (y -2..20) gives z -21..1.
    ShadowCollector::LOD lod = Lod({10, 0, 0, 0});
    lod.shadowVolumeCorrection[0].near = -5.0f;  // casters up to 5 wu above the slice
    Start({lod});
    ShadowController& c = C();
    const ShadowCollector::ShadowVolume& s = c.SceneShadowVolume();
    EXPECT_NEAR(s.left, -50, kEps);
    EXPECT_NEAR(s.right, 50, kEps);
    EXPECT_NEAR(s.bottom, -50, kEps);
    EXPECT_NEAR(s.top, 50, kEps);
    EXPECT_NEAR(s.near, -21, kEps);
    EXPECT_NEAR(s.far, 1, kEps);
    // left -10, right 10, bottom 1, top 10, near -16, far min(9, 1) = 1:
    // half sizes 10 and 4.5, the camera 17 wu above the box's bottom (y -2).
    Camera& cam = *c.ShadowMapCamera(0);
    ExpectVec(cam.GetTransform().Position(), {0, 15, 5.5f});
    ExpectVec(cam.GetTransform().Forward(), {0, -1, 0});
    EXPECT_NEAR(cam.farClipPlane, 17.0f, kEps);
    EXPECT_NEAR(cam.orthographicSize, 4.5f, kEps);
    EXPECT_NEAR(cam.Aspect(), 10.0f / 4.5f, kEps);
    EXPECT_TRUE(cam.orthographic);
    EXPECT_EQ(cam.nearClipPlane, 0.0f);
    // The published matrix takes the box's corners to the texture's corners
    // and depth 0..1.
    const auto* v = rs.Globals().FindValue("_World2CustomShadow0");
    ASSERT_NE(v, nullptr);
    const Mat4Value& m = std::get<Mat4Value>(*v);
    auto apply = [&](Vector3 p) {
        return Vector3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                       m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                       m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    };
    ExpectVec(apply({-10, 15, 1}), {0, 0, 0});
    ExpectVec(apply({10, -2, 10}), {1, 1, 1});
    ExpectVec(apply({0, 6.5f, 5.5f}), {0.5f, 0.5f, 0.5f});
    // The view turned a quarter to the right: the slice now spans x 1..10.
    view->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    Frame();
    ExpectVec(cam.GetTransform().Position(), {5.5f, 15, 0});
    EXPECT_NEAR(cam.Aspect(), 4.5f / 10.0f, kEps);
}

TEST_F(ShadowControllerTest, SkipScheduleOverFrames) {
    // Cascade 1 skips two frames: it draws on one frame in three and its
    // camera is off on the other two, on again once the mask is complete.
    Start({Lod({10, 30, 0, 0}, {2, 0, 0, 0, 0})});
    ShadowController& c = C();
    std::string drawn;  // from the frame after the start frame, which drew it
    for (int f = 0; f < 7; ++f) {
        const auto seen = Frame();
        drawn += std::count(seen.begin(), seen.end(), "ShadowMapCamera1") ? '1' : '.';
        EXPECT_TRUE(c.ShadowMapCamera(1)->Enabled()) << "after frame " << f;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "ShadowMapCamera0"), 1) << f;
        EXPECT_EQ(seen.back(), "View");
    }
    EXPECT_EQ(drawn, "..1..1.");
    // The order of a frame: cascades, mask, view.
    shadows->SetEnabled(false);
    shadows->SetEnabled(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"ShadowMapCamera0", "ShadowMapCamera1",
                                                 "ScreenShadowMapCamera", "View"}));
}

TEST_F(ShadowControllerTest, SkipOffsetsAndAllCascadesEveryFrame) {
    // Four cascades: 1 every frame, 2 and 3 every other frame, 3 half a
    // cycle after 2. SetLOD starts counter 1 at -o2 - o3 = -1, so counter 2
    // starts at -1 + o2 = -1 and counter 3 at -1 + o3 = 0; the start frame
    // draws all three and leaves counters 2 and 3 at 0 and 1.
    Start({Lod({10, 20, 40, 80}, {0, 1, 1, 0, 1})});
    ShadowController& c = C();
    std::vector<std::string> rows;
    for (int f = 0; f < 4; ++f) {
        const auto seen = Frame();
        std::string row;
        for (int k = 1; k < 4; ++k) {
            row += std::count(seen.begin(), seen.end(), "ShadowMapCamera" + std::to_string(k)) ? '1' + (k - 1)
                                                                                               : '.';
        }
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"12.", "1.3", "12.", "1.3"}));
    EXPECT_EQ(c.SkipMode(), CascadeSkipMode::Regular);

    // Three cascades with every count 0 draw all three each frame.
    shadows->SetEnabled(false);
    collector->_lods = {Lod({10, 20, 40, 40})};
    shadows->SetEnabled(true);
    for (int f = 0; f < 3; ++f) {
        const auto seen = Frame();
        EXPECT_EQ(seen, (std::vector<std::string>{"ShadowMapCamera0", "ShadowMapCamera1", "ShadowMapCamera2",
                                                  "ScreenShadowMapCamera", "View"}));
    }
}

TEST_F(ShadowControllerTest, ViewTurnSpeedPicksTheSchedule) {
    ShadowCollector::LOD lod = Lod({10, 30, 0, 0}, {0, 0, 0, 0, 0});
    lod.cascadeFastSkipParams = {1, 0, 0, 0, 0};
    lod.cascadeUltraFastSkipParams = {3, 0, 0, 0, 0};
    lod.fastCameraRotationSpeed = 10.0f;
    lod.ultraFastCameraRotationSpeed = 30.0f;
    Start({lod});
    ShadowController& c = C();
    EXPECT_NEAR(c.CurrentLOD()->fastCameraRotationSpeed, std::cos(10.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_NEAR(c.CurrentLOD()->ultraFastCameraRotationSpeed, std::cos(30.0f * 3.14159265f / 180.0f), 1e-6f);
    // The first sample is compared against none: ultra-fast once.
    EXPECT_EQ(c.SkipMode(), CascadeSkipMode::UltraFast);
    struct Turn {
        float yaw;
        CascadeSkipMode want;
        int count1;
    };
    const Turn turns[] = {{0, CascadeSkipMode::Regular, 0},     {5, CascadeSkipMode::Regular, 0},
                          {25, CascadeSkipMode::Fast, 1},       {65, CascadeSkipMode::UltraFast, 3},
                          {130, CascadeSkipMode::UltraFast, 3}, {130, CascadeSkipMode::Regular, 0}};
    for (const Turn& turn : turns) {
        view->GetTransform().SetRotation(Quaternion::Euler(0, turn.yaw, 0));
        Frame();
        EXPECT_EQ(c.SkipMode(), turn.want) << "yaw " << turn.yaw;
        EXPECT_EQ(c.SkipCount(1), turn.count1) << "yaw " << turn.yaw;
    }
    // The speed test off: a rotation speed of 0, or fast and ultra-fast
    // parameters equal to the regular ones in the fields two cascades use.
    ShadowCollector::LOD off = lod;
    off.fastCameraRotationSpeed = 0.0f;
    ShadowCollector::LOD same = lod;
    same.cascadeFastSkipParams = {0, 4, 4, 1, 1};
    same.cascadeUltraFastSkipParams = {0, 2, 0, 0, 0};
    for (const ShadowCollector::LOD& l : {off, same}) {
        shadows->SetEnabled(false);
        collector->_lods = {l};
        shadows->SetEnabled(true);
        Frame();
        view->GetTransform().SetRotation(Quaternion::Euler(0, 200, 0));
        Frame();
        EXPECT_EQ(C().CurrentLOD()->fastCameraRotationSpeed, -1.0f);
        EXPECT_EQ(C().SkipMode(), CascadeSkipMode::Regular);
        ExpectVec(C().LastCameraDirection(), {0, 0, 0});
    }
    EXPECT_EQ(C().CurrentLOD()->ultraFastCameraRotationSpeed, 30.0f);  // kept as authored
}

TEST_F(ShadowControllerTest, MaskBlurChainFormatsSizesAndLifetime) {
    ShadowCollector::LOD lod = Lod({10, 0, 0, 0});
    lod.screenShadowHorizDownScale = 1;  // 200x100 view: 100x50 mask
    lod.screenShadowVertDownScale = 1;
    lod.screenShadowBlurPassIndex0 = 0;
    lod.screenShadowBlurHorizDownScale0 = 1;
    lod.screenShadowBlurVertDownScale0 = 0;
    lod.screenShadowBlurParams0 = {1, 0, 0, 0};
    lod.screenShadowBlurPassIndex1 = -1;
    lod.screenShadowBlurHorizDownScale1 = 1;
    lod.screenShadowBlurVertDownScale1 = 1;
    lod.screenShadowBlurParams1 = {0, 1, 0, 0};
    view->ResetAspect();
    TargetId seenByView = 0;
    TextureId published = 0;
    auto sub = rs.beginCameraRendering.AddListener([&](Camera& cam) {
        if (&cam == view) {
            seenByView = C().ScreenShadowTexture();
            published = rs.Globals().FindTexture("_CustomScreenShadow");
        }
    });
    Start({lod});
    ShadowController& c = C();
    EXPECT_EQ(c.MaskFormat0(), TextureFormat::RG16F);
    EXPECT_EQ(c.MaskFormat1(), TextureFormat::RG16F);
    EXPECT_EQ(c.MaskFormat(), TextureFormat::R8);
    ASSERT_NE(seenByView, 0u);
    EXPECT_EQ(device.TargetRect(seenByView), (RectInt{0, 0, 25, 25}));
    EXPECT_EQ(published, device.ColorTexture(seenByView));
    std::vector<TargetDesc> taken;
    for (const RecordedCall& call : device.CallsOf(RenderCall::CreateTarget)) {
        if (call.target.color != TextureFormat::None) taken.push_back(call.target);
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ((std::array{taken[0].width, taken[0].height}), (std::array{100, 50}));
    EXPECT_EQ(taken[0].color, TextureFormat::RG16F);
    EXPECT_EQ(taken[0].depth, TextureFormat::Depth16);
    EXPECT_EQ((std::array{taken[1].width, taken[1].height}), (std::array{50, 50}));
    EXPECT_EQ(taken[1].color, TextureFormat::RG16F);
    EXPECT_EQ(taken[1].depth, TextureFormat::None);
    EXPECT_EQ((std::array{taken[2].width, taken[2].height}), (std::array{25, 25}));
    EXPECT_EQ(taken[2].color, TextureFormat::R8);
    // Two blits with their parameters, each reading the step before.
    std::vector<Vec4Value> params;
    for (const RecordedCall& call : device.CallsOf(RenderCall::Draw)) {
        for (const Uniform& u : call.draw.uniforms) {
            if (u.name == "_Params") params.push_back(std::get<Vec4Value>(u.value));
        }
    }
    EXPECT_EQ(params, (std::vector<Vec4Value>{{1, 0, 0, 0}, {0, 1, 0, 0}}));
    // The mask lives from the mask camera to the end of the view's render.
    EXPECT_EQ(c.ScreenShadowTexture(), 0u);
    EXPECT_EQ(rs.Globals().FindTexture("_CustomScreenShadow"), 0u);
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);
    Frame();
    Frame();
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);
    EXPECT_EQ(rs.TemporaryTargets().Free(), 3);  // the same three, taken again
}

TEST_F(ShadowControllerTest, WithoutBlurTheMaskIsPublishedAsRenderedInTheFinalFormat) {
    ShadowCollector::LOD lod = Lod({10, 0, 0, 0});
    lod.screenShadowBlurShader.clear();
    lod.screenShadowBlurPassIndex0 = -2;
    lod.screenShadowBlurPassIndex1 = 0;  // off with the first
    lod.screenShadowHorizDownScale = 2;
    lod.screenShadowVertDownScale = 0;
    view->ResetAspect();
    TextureId published = 0;
    auto sub = rs.beginCameraRendering.AddListener([&](Camera& cam) {
        if (&cam == view) published = rs.Globals().FindTexture("_CustomScreenShadow");
    });
    Start({lod});
    EXPECT_EQ(C().BlurMaterial(), nullptr);
    EXPECT_EQ(C().IntermediateFormat(), TextureFormat::RG16F);
    EXPECT_EQ(C().MaskFormat0(), TextureFormat::R8);
    std::vector<RecordedCall> masks;
    for (const RecordedCall& call : device.CallsOf(RenderCall::CreateTarget)) {
        if (call.target.color != TextureFormat::None) masks.push_back(call);
    }
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ((std::array{masks[0].target.width, masks[0].target.height}), (std::array{50, 100}));
    EXPECT_EQ(masks[0].target.color, TextureFormat::R8);
    EXPECT_EQ(published, device.ColorTexture(masks[0].id));
    // The mask camera: the view's settings, the receivers, white background.
    Camera& mask = *C().ScreenShadowCamera();
    EXPECT_EQ(mask.farClipPlane, 10.0f);
    EXPECT_EQ(mask.depth, -1.0f);
    EXPECT_EQ(mask.eventMask, 0u);
    EXPECT_EQ(mask.clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(mask.backgroundColor.r, 1.0f);
    EXPECT_EQ(mask.fieldOfView, 90.0f);
    EXPECT_EQ(mask.ReplacementShader(), C().CurrentLOD()->screenShadowShader);
    // A view on the right half of its target: the mask is that half's size
    // and the mask camera fills it with the view's aspect.
    view->rect = {0.5f, 0.0f, 0.5f, 1.0f};
    view->SetAspect(1.25f);
    TargetId during = 0;
    auto probe = rs.beginCameraRendering.AddListener([&](Camera& cam) {
        if (&cam == view) during = C().ScreenShadowTexture();
    });
    Frame();
    EXPECT_EQ(device.TargetRect(during), (RectInt{0, 0, 25, 100}));
    EXPECT_EQ(mask.rect, ViewportRect{});
    EXPECT_EQ(mask.PixelRect(), (RectInt{0, 0, 25, 100}));
    EXPECT_FLOAT_EQ(mask.Aspect(), 1.25f);

    // A device without R8 and RG16F targets: RGB565 for every mask.
    RenderCaps caps;
    caps.colorRenderable = {TextureFormat::RGBA8, TextureFormat::RGB565};
    device.SetCaps(caps);
    ShadowController bare(t.ctx, *collector);
    EXPECT_EQ(bare.IntermediateFormat(), TextureFormat::RGB565);
    EXPECT_EQ(bare.MaskFormat(), TextureFormat::RGB565);
}

TEST_F(ShadowControllerTest, SharedTextureClearedOncePerFrameBeforeItsFirstCascade) {
    Start({Lod({10, 20, 40, 40})});  // three cascades in one texture
    const TargetId t0 = C().ShadowMapTexture(0);
    const TargetId t1 = C().ShadowMapTexture(1);
    device.ClearCalls();
    Frame();
    int depthClears = 0;
    for (const RecordedCall& call : device.CallsOf(RenderCall::BeginPass)) {
        if (call.id == t0 && call.clear.clearDepth) {
            ++depthClears;
            EXPECT_FALSE(call.clear.clearColor);
        }
    }
    EXPECT_EQ(t0, t1);
    EXPECT_EQ(depthClears, 1);
}

TEST_F(ShadowControllerTest, TeardownBalancesTargetsAndANewEnablingBuildsAfresh) {
    const size_t baseTargets = device.LiveTargets();
    Start({Lod({10, 30, 0, 0}, {1, 0, 0, 0, 0})});  // Two0: two textures
    Frame();
    EXPECT_EQ(device.LiveTargets(), baseTargets + 2 + 3);  // two maps, the mask and two blur steps
    const ObjectHandle first = C().ShadowMapCamera(0)->Object().Handle();
    const size_t objects = scene.LiveObjectCount();
    shadows->SetEnabled(false);
    EXPECT_EQ(shadows->Controller(), nullptr);
    EXPECT_EQ(scene.LiveObjectCount(), objects - 3);   // two cascade cameras and the mask camera
    EXPECT_EQ(device.LiveTargets(), baseTargets + 3);  // the pool keeps its free targets a while
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);
    // Only the screen keyword goes; the others wait for the next LOD.
    EXPECT_FALSE(rs.Globals().IsKeywordEnabled("CUSTOM_SHADOWS_SCREEN"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rs.Globals().FindTexture("_CustomShadowMap" + std::to_string(i)), 0u);
    }
    EXPECT_EQ(Frame(), (std::vector<std::string>{"View"}));
    for (int f = 0; f < RenderTargetPool::kKeepFrames + 1; ++f) Frame();
    EXPECT_EQ(device.LiveTargets(), baseTargets);
    shadows->SetEnabled(true);
    ASSERT_NE(shadows->Controller(), nullptr);
    EXPECT_NE(C().ShadowMapCamera(0)->Object().Handle(), first);
    EXPECT_TRUE(t.log.Lines().empty() ||
                std::none_of(t.log.Lines().begin(), t.log.Lines().end(), [](const auto& l) {
                    return l.type == ELogType::Error || l.type == ELogType::Exception;
                }));
}

TEST_F(ShadowControllerTest, WithoutDepthTexturesOrALightNothingIsSetUp) {
    RenderCaps caps;
    caps.depthTextures = false;
    device.SetCaps(caps);
    Start({Lod({10, 30, 0, 0})});
    EXPECT_EQ(C().ShadowMapCamera(0), nullptr);
    EXPECT_EQ(light->shadows, LightShadows::Soft);
    EXPECT_EQ(ShadowKeywords(), std::set<std::string>{});
    EXPECT_FALSE(ShadowController::SupportsShadows(rs));
    // A component without a collector stays inactive.
    CameraShadows& bare = view->Object().AddComponent<CameraShadows>();
    Frame();
    EXPECT_EQ(bare.Controller(), nullptr);
}

}  // namespace
}  // namespace Oradun::Game::Shadows
