// The game's shadows drawn by the GL device on headless EGL, both dialects:
// the cascade atlas holds each cascade's casters in its own quarter, and a
// point under a caster is darker than one beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/CameraForwardRenderer.h"
#include "render/shadows/CameraShadows.h"
#include "render/shadows/ShadowLayout.h"
#include "tests/support/render/GpuDevice.h"

namespace Oradun::Game::Shadows {
namespace {

using namespace Engine;
using namespace Engine::Render;

class ShadowGpuTest : public RcTest::GpuSceneTest {
protected:
    void SetUp() override {
        GpuSceneTest::SetUp();
        if (IsSkipped()) return;
        rs_.Settings().ambientLight = {0.2f, 0.2f, 0.2f, 1};
        target_ = device_->CreateTarget({128, 128, TextureFormat::RGBA8, TextureFormat::Depth24});
        SceneObject& sun = scene_.CreateObject("Sun");
        sun.GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
        Light& light = sun.AddComponent<Light>();
        light.color = {0.8f, 0.8f, 0.8f, 1};
        collector_ = &sun.AddComponent<ShadowCollector>();
        collector_->_sceneBoundsMin = {-20, -5, -10};
        collector_->_sceneBoundsMax = {20, 10, 60};
        view_ = &scene_.CreateObject("View").AddComponent<Camera>();
        view_->targetTexture = target_;
        view_->clearFlags = CameraClearFlags::SolidColor;
        view_->backgroundColor = {0, 0, 1, 1};
        view_->nearClipPlane = 0.5f;
    }

    ShadowCollector::LOD Lod() {
        ShadowCollector::LOD lod = DefaultShadowLOD(rs_);
        lod.shadowMapCascadeWidth = 64;
        lod.shadowMapCascadeHeight = 64;
        lod.shadowColor = {0, 0, 0, 1};
        return lod;
    }

    void Box(Vector3 position, Vector3 size) {
        SceneObject& o = scene_.CreateObject("Box");
        o.GetTransform().SetPosition(position);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(Mesh::Box(size));
        auto m = std::make_shared<Material>(rs_.FindShader("ShadowedLit"));
        m->SetMainColor({1, 1, 1, 1});
        r.SetSharedMaterial(std::move(m));
    }

    CameraShadows& Shadows(std::vector<ShadowCollector::LOD> lods) {
        collector_->_lods = std::move(lods);
        CameraShadows& s = view_->Object().AddComponent<CameraShadows>();
        s.defaultShadowCollector = collector_;
        return s;
    }

    // Where a world point lands in the shadow texture of a cascade (0..1).
    Vector3 ShadowUv(int cascade, const Vector3& p) {
        const auto* v = rs_.Globals().FindValue("_World2CustomShadow" + std::to_string(cascade));
        if (!v) return {-1, -1, -1};
        const Mat4Value& m = std::get<Mat4Value>(*v);
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }

    TargetId target_ = 0;
    ShadowCollector* collector_ = nullptr;
    Camera* view_ = nullptr;
};

TEST_P(ShadowGpuTest, EachCascadeDrawsItsCastersIntoItsQuarterOfTheAtlas) {
    // Four cascades in one 128x128 texture; a caster in cascade 0's slice
    // (to 5 wu) and one in cascade 1's (5 to 20 wu) only.
    ShadowCollector::LOD lod = Lod();
    lod.shadowRange = {5, 20, 40, 60};
    Box({0, 0, 3}, {1, 1, 1});
    Box({0, 0, 12}, {2, 2, 2});
    CameraShadows& shadows = Shadows({lod});
    t_.ctx.Loop().Step(0.02f);
    ShadowController& c = *shadows.Controller();
    ASSERT_EQ(c.CurrentLOD()->shadowMapsVariant, ShadowMapsVariant::One);
    const TargetId atlas = c.ShadowMapTexture(0);
    ASSERT_EQ(device_->TargetRect(atlas), (RectInt{0, 0, 128, 128}));
    // Show the depths: white where nothing was drawn (depth 1), black where a
    // caster was.
    const TargetId shown = device_->CreateTarget({128, 128, TextureFormat::RGBA8});
    Material compare(rs_.FindShader("ShadowCompare"));
    compare.SetTexture("_ShadowMap", device_->DepthTexture(atlas));
    compare.SetFloat("_Reference", 0.9999f);
    rs_.Blit(device_->DepthTexture(atlas), shown, compare);
    auto at = [&](int cascade, const Vector3& p) {
        const Vector3 uv = ShadowUv(cascade, p);
        return std::pair{static_cast<int>(uv.x * 128), static_cast<int>(uv.y * 128)};
    };
    const auto [ax, ay] = at(0, {0, 0.5f, 3});  // the top of the near box
    EXPECT_LT(ax, 64);
    EXPECT_LT(ay, 64);
    EXPECT_EQ(Pixel(shown, ax, ay)[0], 0) << "near box in quarter 0 at " << ax << "," << ay;
    const auto [bx, by] = at(1, {0, 1, 12});
    EXPECT_GE(bx, 64);
    EXPECT_LT(by, 64);
    EXPECT_EQ(Pixel(shown, bx, by)[0], 0) << "far box in quarter 1 at " << bx << "," << by;
    // Each box is in its own cascade only; the upper quarters hold nothing.
    EXPECT_EQ(Pixel(shown, ax + 64, ay)[0], 255) << "quarter 1 beside";
    EXPECT_EQ(Pixel(shown, 32, 96)[0], 255) << "quarter 2";
    EXPECT_EQ(Pixel(shown, 96, 96)[0], 255) << "quarter 3";
    EXPECT_EQ(Pixel(shown, 2, 2)[0], 255) << "quarter 0 corner";
    device_->DestroyTarget(shown);
}

TEST_P(ShadowGpuTest, APointUnderACasterIsDarkerThanOneBeside) {
    // Looking down onto a floor from above and behind; a box floats over it
    // in the light that falls straight down.
    view_->GetTransform().SetPosition({0, 6, -4});
    view_->GetTransform().SetRotation(Quaternion::LookRotation(Vector3{0, -6, 8}));
    Box({0, -1, 4}, {20, 0.2f, 20});
    Box({0, 1, 4}, {2.5f, 1, 2.5f});
    ShadowCollector::LOD lod = Lod();
    lod.shadowRange = {8, 20, 20, 20};
    Shadows({lod});
    t_.ctx.Loop().Step(0.02f);
    t_.ctx.Loop().Step(0.02f);
    const Vector3 shadowed{0, -0.9f, 3.8f};
    const Vector3 lit{3.5f, -0.9f, 3.8f};
    auto probe = [&](const Vector3& p) {
        const Vector3 s = view_->WorldToScreenPoint(p);
        return Pixel(target_, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    };
    const auto dark = probe(shadowed);
    const auto bright = probe(lit);
    // Ambient 0.2 in the shadow; ambient and the light's 0.8 beside it.
    EXPECT_NEAR(dark[0], 51, 4);
    EXPECT_NEAR(bright[0], 255, 3);
    EXPECT_EQ(rs_.TemporaryTargets().InUse(), 0);
}

TEST_P(ShadowGpuTest, ThroughTheForwardRendererAPointUnderACasterIsStillDarker) {
    // The battle camera's set-up at the better qualities: the forward
    // renderer takes every camera's passes, the shadow cameras' too.
    view_->GetTransform().SetPosition({0, 6, -4});
    view_->GetTransform().SetRotation(Quaternion::LookRotation(Vector3{0, -6, 8}));
    view_->Object().AddComponent<Oradun::Render::ForwardCameraData>().requiresOpaqueTexture = true;
    view_->Object().AddComponent<Oradun::Render::CameraForwardRenderer>();
    Box({0, -1, 4}, {20, 0.2f, 20});
    Box({0, 1, 4}, {2.5f, 1, 2.5f});
    ShadowCollector::LOD lod = Lod();
    lod.shadowRange = {8, 20, 20, 20};
    Shadows({lod});
    t_.ctx.Loop().Step(0.02f);
    t_.ctx.Loop().Step(0.02f);
    auto probe = [&](const Vector3& p) {
        const Vector3 s = view_->WorldToScreenPoint(p);
        return Pixel(target_, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    };
    EXPECT_NEAR(probe({0, -0.9f, 3.8f})[0], 51, 4);
    EXPECT_NEAR(probe({3.5f, -0.9f, 3.8f})[0], 255, 3);
    EXPECT_EQ(rs_.TemporaryTargets().InUse(), 0);
}

TEST_P(ShadowGpuTest, EveryMaskVariantCompiles) {
    // Each texture layout a cascade count can have, with each filtering.
    const auto mask = rs_.FindShader("ShadowScreenMask");
    const char* cascades[] = {"", "", "CUSTOM_SHADOWS_CASCADES_2", "CUSTOM_SHADOWS_CASCADES_3",
                              "CUSTOM_SHADOWS_CASCADES_4"};
    int compiled = 0;
    for (int n = 1; n <= 4; ++n) {
        for (const auto& e : EnumEntries(static_cast<const ShadowMapsVariant*>(nullptr))) {
            const ShadowMapsVariant variant = e.value;
            ShadowMapLayout layout;
            if (!LayoutFor(n, variant, 8, 8, layout)) continue;
            for (const char* pcf : {"", "CUSTOM_SHADOWS_PCF4", "CUSTOM_SHADOWS_PCF4_FAR"}) {
                std::set<std::string> keywords{cascades[n], MapsKeyword(variant), pcf};
                keywords.erase("");
                EXPECT_NO_THROW(mask->Variant(*device_, keywords))
                    << n << " cascades, " << e.name << " " << pcf;
                ++compiled;
            }
        }
    }
    EXPECT_EQ(compiled, 15 * 3);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ShadowGpuTest, RcTest::AllDialects(), RcTest::DialectName);

}  // namespace
}  // namespace Oradun::Game::Shadows
