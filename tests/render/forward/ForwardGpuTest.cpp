// The forward renderer on the GL device (headless EGL, both dialects): the
// refract layers sample the colour copied behind the transparent objects,
// which holds the transparents but no refract object.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/ForwardRenderer.h"
#include "tests/support/render/GpuDevice.h"

namespace Oradun::Render {
namespace {

using namespace Engine;
using namespace Engine::Render;
using Rgba = std::array<int, 4>;

// Layer numbers, not masks: they are shifted into bits where the renderer data wants a mask, so 1
// becomes 2 and 2 becomes 4. The wall stays on layer 0.
constexpr int kTransparentLayer = 1;
constexpr int kRefractLayer = 2;

class ForwardGpuTest : public RcTest::GpuSceneTest {
protected:
    void SetUp() override {
        GpuSceneTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the device is used.
        if (IsSkipped()) return;
        target_ = device_->CreateTarget({64, 64, TextureFormat::RGBA8, TextureFormat::Depth24});
    }
    void TearDown() override {
        // The pipeline was built on rs_, so it goes before the base fixture takes its parts down.
        pipeline_.reset();
        GpuSceneTest::TearDown();
    }

    void Add(std::shared_ptr<Mesh> mesh, Vector3 at, std::shared_ptr<Material> m, int layer) {
        SceneObject& o = scene_.CreateObject("Object");
        o.SetLayer(layer);
        o.GetTransform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(std::move(mesh));
        r.SetSharedMaterial(std::move(m));
    }
    std::shared_ptr<Material> Unlit(Color c, bool transparent) {
        auto m = std::make_shared<Material>(rs_.FindShader("Unlit"));
        m->SetMainColor(c);
        if (transparent) m->MakeTransparent();
        return m;
    }
    std::shared_ptr<Material> Refract(Color tint) {
        auto m = std::make_shared<Material>(rs_.FindShader("Refract"));
        m->SetMainColor(tint);
        // With no distortion each fragment samples the copy at its own pixel, so the expected
        // colour is simply the copy times the tint.
        m->SetFloat("_Distortion", 0.0f);
        m->MakeTransparent();
        return m;
    }
    // Reads the pixel under a point of the z = 0 plane. The camera is orthographic and looks along
    // z, so the same x and y hit objects at any depth. One unit is 32 pixels here (64 pixels for a
    // height of 2), so x = -0.7 lands at 32 - 22.4 = 9.6, pixel 9.
    Rgba At(const Camera& cam, float x, float y) {
        const Vector3 s = cam.WorldToScreenPoint({x, y, 0});
        return Pixel(target_, static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
    }

    std::unique_ptr<ForwardPipeline> pipeline_;
    TargetId target_ = 0;
};

// Compares red, green and blue only; the alpha in the wanted value is not checked. The tolerance
// of 3 absorbs rounding, as half of 255 may come out as 127 or 128.
void ExpectNear(const Rgba& got, const Rgba& want, const char* where) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << where << " channel " << i;
}

TEST_P(ForwardGpuTest, RefractSamplesTheCopyBehindTheTransparents) {
    auto data = std::make_shared<ZEMForwardRendererData>();
    data->shaders.blitPS = rs_.FindShader("Blit");
    data->shaders.copyDepthPS = rs_.FindShader("CopyDepth");
    data->transparentLayerMask(1u << kTransparentLayer);
    data->refractLayerMask(1u << kRefractLayer);
    pipeline_ = std::make_unique<ForwardPipeline>(rs_, data);

    SceneObject& eye = scene_.CreateObject("Eye");
    eye.GetTransform().SetPosition({0, 0, -5});
    Camera& cam = eye.AddComponent<Camera>();
    cam.targetTexture = target_;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 0, 0, 1};
    cam.orthographic = true;
    cam.orthographicSize = 1.0f;
    eye.AddComponent<ForwardCameraData>().requiresOpaqueTexture = true;

    Add(Mesh::Box({4, 4, 0.5f}), {0, 0, 5}, Unlit({1, 0, 0, 1}, false), 0);                 // red wall
    Add(Mesh::Box({1, 1, 1}), {0, 0, 2}, Unlit({0, 1, 0, 0.5f}, true), kTransparentLayer);  // green glass
    // The front refract surface over the glass's top half; a darkening one
    // behind it on the right.
    Add(Mesh::Quad(1.8f, 0.8f), {0, 0.5f, 0}, Refract({1, 1, 1, 1}), kRefractLayer);
    // Covers x from 0.5 to 0.9, beside the glass, which ends at 0.5. Its upper part lies behind
    // the front quad, which spans y from 0.1 to 0.9.
    Add(Mesh::Quad(0.4f, 1.8f), {0.7f, 0, 1}, Refract({0.5f, 0.5f, 0.5f, 1}), kRefractLayer);

    t_.ctx.Loop().Step(0.02f);
    // Half green over red gives 128, 128, 0. Pure red here would mean the copy was taken before
    // the transparents.
    ExpectNear(At(cam, 0.0f, 0.3f), {128, 128, 0, 255}, "refract over the glass: the glass is in the copy");
    ExpectNear(At(cam, -0.7f, 0.3f), {255, 0, 0, 255}, "refract over the wall alone");
    // Both refract quads cover this point. The front one replaces what the back one drew with the
    // copy, so the wall's full 255 returns; a copy holding the back quad would give 128.
    ExpectNear(At(cam, 0.7f, 0.5f), {255, 0, 0, 255},
               "front refract: the refract behind it is not in the copy");
    ExpectNear(At(cam, 0.7f, -0.7f), {128, 0, 0, 255}, "the back refract alone darkens the wall");
    ExpectNear(At(cam, 0.0f, -0.3f), {128, 128, 0, 255}, "the glass without refraction");
    EXPECT_EQ(rs_.TemporaryTargets().InUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ForwardGpuTest, RcTest::AllDialects(), RcTest::DialectName);

}  // namespace
}  // namespace Oradun::Render
