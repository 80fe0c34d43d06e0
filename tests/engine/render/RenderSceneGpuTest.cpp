// The scene level drawn by the GL device on headless EGL, both dialects. The
// probes come from the scene's geometry through the camera's own projection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/render/GpuDevice.h"

namespace Oradun::Engine::Render {
namespace {

using Rgba = std::array<int, 4>;

class RenderSceneGpuTest : public RcTest::GpuSceneTest {
protected:
    void SetUp() override {
        GpuSceneTest::SetUp();
        if (IsSkipped()) return;
        target_ = device_->CreateTarget({64, 64, TextureFormat::RGBA8, TextureFormat::Depth24});
    }

    Camera& AddCamera(const std::string& name, Color background) {
        Camera& c = scene_.CreateObject(name).AddComponent<Camera>();
        c.targetTexture = target_;
        c.clearFlags = CameraClearFlags::SolidColor;
        c.backgroundColor = background;
        return c;
    }

    MeshRenderer& AddBox(Vector3 position, float size, std::shared_ptr<Material> material, int layer = 0) {
        SceneObject& o = scene_.CreateObject("Box");
        o.SetLayer(layer);
        o.GetTransform().SetPosition(position);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(Mesh::Box({size, size, size}));
        r.SetSharedMaterial(std::move(material));
        return r;
    }

    std::shared_ptr<Material> Unlit(Color c) {
        auto m = std::make_shared<Material>(rs_.FindShader("Unlit"));
        m->SetMainColor(c);
        return m;
    }

    Rgba Pixel(int x, int y) { return GpuDeviceTest::Pixel(target_, x, y); }
    Rgba PixelAt(const Camera& cam, const Vector3& world, float dx = 0.0f) {
        const Vector3 s = cam.WorldToScreenPoint(world);
        return Pixel(static_cast<int>(std::floor(s.x + dx)), static_cast<int>(std::floor(s.y)));
    }

    TargetId target_ = 0;
};

void ExpectNear(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], want[i], tolerance) << where << " channel " << i;
    }
}

TEST_P(RenderSceneGpuTest, LitBoxAtItsProjectedCentreAndBackgroundBeside) {
    Camera& cam = AddCamera("Cam", {0, 0, 1, 1});
    rs_.Settings().ambientLight = {0.1f, 0.1f, 0.1f, 1};
    Light& sun = scene_.CreateObject("Sun").AddComponent<Light>();  // shines along +z, onto the front face
    sun.color = {0.5f, 0.5f, 0.5f, 1};
    auto lit = std::make_shared<Material>(rs_.FindShader("Lit"));
    lit->SetMainColor({1, 0, 0, 1});
    const Vector3 centre{0, 0, 4};
    AddBox(centre, 1.0f, lit);
    t_.ctx.Loop().Step(0.02f);
    // Ambient 0.1 plus the light's 0.5 straight on: 0.6 of red.
    ExpectNear(PixelAt(cam, centre), {153, 0, 0}, 2, "box centre");
    // The front face spans about 8 pixels each side of the centre.
    ExpectNear(PixelAt(cam, centre, 14.0f), {0, 0, 255}, 0, "beside the box");
    ExpectNear(Pixel(1, 1), {0, 0, 255}, 0, "corner");
    // The light turned away leaves the ambient only.
    sun.GetTransform().SetRotation(Quaternion::Euler(0, 180, 0));
    t_.ctx.Loop().Step(0.02f);
    ExpectNear(PixelAt(cam, centre), {26, 0, 0}, 2, "box centre, unlit");
    // A ground ambient of 0.3: a face looking sideways gets the mean, 0.2.
    rs_.Settings().ambientGroundLight = Color{0.3f, 0.3f, 0.3f, 1};
    t_.ctx.Loop().Step(0.02f);
    ExpectNear(PixelAt(cam, centre), {51, 0, 0}, 2, "box centre, sky and ground ambient");
}

TEST_P(RenderSceneGpuTest, NearerBoxHidesTheFartherOne) {
    Camera& cam = AddCamera("Cam", {0, 0, 0, 1});
    const Vector3 nearCentre{0.4f, 0, 3};
    const Vector3 farCentre{-0.4f, 0, 5};
    AddBox(farCentre, 2.0f, Unlit({1, 0, 0, 1}));
    MeshRenderer& small = AddBox(nearCentre, 1.0f, Unlit({0, 1, 0, 1}));
    t_.ctx.Loop().Step(0.02f);
    ExpectNear(PixelAt(cam, nearCentre), {0, 255, 0}, 0, "near box over the far one");
    ExpectNear(PixelAt(cam, farCentre, -6.0f), {255, 0, 0}, 0, "far box left of the near one");
    // Put behind the big one, the small box is hidden (drawn after it now).
    const Vector3 behind{0.4f, 0, 9};
    small.GetTransform().SetPosition(behind);
    t_.ctx.Loop().Step(0.02f);
    ExpectNear(PixelAt(cam, behind), {255, 0, 0}, 0, "small box behind the big one");
}

TEST_P(RenderSceneGpuTest, TwoCamerasDrawIntoTheirViewportRects) {
    Camera& left = AddCamera("Left", {1, 0, 0, 1});
    left.rect = {0.0f, 0.0f, 0.5f, 1.0f};
    left.cullingMask = 1u << 5;
    Camera& right = AddCamera("Right", {0, 1, 0, 1});
    right.rect = {0.5f, 0.0f, 0.5f, 1.0f};
    right.depth = 1.0f;
    right.cullingMask = 1u << 0;  // the box is on layer 5: not here
    const Vector3 centre{0, 0, 4};
    AddBox(centre, 1.0f, Unlit({1, 1, 1, 1}), 5);
    t_.ctx.Loop().Step(0.02f);
    EXPECT_EQ(left.PixelRect(), (RectInt{0, 0, 32, 64}));
    ExpectNear(PixelAt(left, centre), {255, 255, 255}, 0, "box in the left view");
    ExpectNear(Pixel(2, 2), {255, 0, 0}, 0, "left background");
    ExpectNear(PixelAt(right, centre), {0, 255, 0}, 0, "no box in the right view");
    ExpectNear(Pixel(61, 61), {0, 255, 0}, 0, "right background");
    // The left view's box is as wide as its half: the projection takes its aspect.
    EXPECT_FLOAT_EQ(left.Aspect(), 0.5f);
}

// Batched boxes (one mesh, one material: one instanced draw) make the
// picture they make drawn one by one: each at its place and turn, lit by
// its own normals.
TEST_P(RenderSceneGpuTest, InstancedBoxesDrawAsTheSeparateOnes) {
    Camera& cam = AddCamera("Cam", {0, 0, 0, 1});
    Light& sun = scene_.CreateObject("Sun").AddComponent<Light>();
    sun.GetTransform().SetRotation(Quaternion::Euler(30, 20, 0));
    auto lit = std::make_shared<Material>(rs_.FindShader("Lit"));
    lit->SetMainColor({0.2f, 0.8f, 0.4f, 1});
    const Vector3 at[] = {{-1.2f, 0.5f, 5}, {0, -0.6f, 6}, {1.3f, 0.4f, 7}};
    const auto box = Mesh::Box({0.9f, 0.9f, 0.9f});
    for (int i = 0; i < 3; ++i) {
        MeshRenderer& r = AddBox(at[i], 0.9f, lit);
        r.SetMesh(box);
        r.GetTransform().SetRotation(Quaternion::Euler(10.0f * i, 35.0f * i, 0));
    }
    auto frame = [&](bool instancing) {
        rs_.SetInstancing(instancing);
        t_.ctx.Loop().Step(0.02f);
        std::vector<uint8_t> px;
        EXPECT_TRUE(device_->ReadPixels(target_, {0, 0, 64, 64}, px));
        return px;
    };
    const std::vector<uint8_t> batched = frame(true);
    const std::vector<uint8_t> separate = frame(false);
    ASSERT_EQ(batched.size(), separate.size());
    int differ = 0, lit_ = 0;
    for (size_t i = 0; i < batched.size(); i += 4) {
        bool same = true;
        for (size_t c = 0; c < 3; ++c)
            same = same && std::abs(int(batched[i + c]) - int(separate[i + c])) <= 2;
        differ += same ? 0 : 1;
        lit_ += separate[i + 1] > 0 ? 1 : 0;
    }
    EXPECT_GT(lit_, 150) << "the boxes cover part of the picture";
    EXPECT_LE(differ, 8) << "at most a few edge pixels";
    for (const Vector3& p : at) EXPECT_GT(PixelAt(cam, p)[1], 60) << "a box at its place";
}

INSTANTIATE_TEST_SUITE_P(Dialects, RenderSceneGpuTest, RcTest::AllDialects(), RcTest::DialectName);

}  // namespace
}  // namespace Oradun::Engine::Render
