// Screen capture on the GL device (headless EGL, both dialects): a store
// screenshot is a real picture of the camera, and the blur is an average of
// exact weights: the 4x down-sample a 4x4 box, each cone pass four bilinear
// taps that spread a texel over its neighbours and keep its sum.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "app/capture/BlurBackground.h"
#include "app/capture/CaptureSetup.h"
#include "app/capture/ScreenShotMaker.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/support/render/GpuDevice.h"
#include "tests/support/services/TempFolder.h"

namespace Oradun::Capture {
namespace {

namespace fs = std::filesystem;
using namespace Engine;
using namespace Engine::Render;

class CaptureGpuTest : public RcTest::GpuSceneTest {
protected:
    // A 64 x 64 picture from a function of the texel.
    TextureId Picture(const std::function<uint8_t(int, int)>& value) {
        std::vector<uint8_t> px;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint8_t v = value(x, y);
                px.insert(px.end(), {v, v, v, 255});
            }
        }
        return device_->CreateTexture({64, 64, TextureFormat::RGBA8, TextureFilter::Linear}, px);
    }
    std::vector<int> Reds(TargetId target, int size) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(device_->ReadPixels(target, {0, 0, size, size}, px));
        std::vector<int> out;
        for (size_t i = 0; i < px.size(); i += 4) out.push_back(px[i]);
        return out;
    }
};

TEST_P(CaptureGpuTest, TheStoreScreenshotIsAPictureOfTheMainCamera) {
    Tests::TempFolder folder;
    CaptureSetup& setup = t_.ctx.Module<CaptureSetup>();
    setup.dataPath = folder.Path();
    SceneObject& eye = scene_.CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.GetTransform().SetPosition({0, 0, -4});
    Camera& cam = eye.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 0, 0.5f, 1};
    auto& box = scene_.CreateObject("Box").AddComponent<MeshRenderer>();
    box.SetMesh(Mesh::Box({1, 1, 1}));
    auto m = std::make_shared<Material>(rs_.FindShader("Unlit"));
    m->SetMainColor({1, 0.5f, 0, 1});
    box.SetSharedMaterial(m);
    auto& maker = eye.AddComponent<ScreenShotMaker>();
    ASSERT_TRUE(maker.ScreenTake(64, 48));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder.Path())) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    int w = 0, h = 0;
    unsigned char* data = stbi_load(files[0].string().c_str(), &w, &h, nullptr, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    std::set<int> colours;
    for (int i = 0; i < w * h; ++i)
        colours.insert(data[3 * i] << 16 | data[3 * i + 1] << 8 | data[3 * i + 2]);
    stbi_image_free(data);
    EXPECT_TRUE(colours.count(0x000080) && colours.count(0xFF8000)) << "background and box";
}

TEST_P(CaptureGpuTest, TheBlurAveragesWithItsTapWeights) {
    auto& blur = scene_.CreateObject("Dialog").AddComponent<BlurBackground>();
    // One white texel of the quarter picture: a white 4x4 block at 32..35.
    const TextureId block = Picture([](int x, int y) { return x / 4 == 8 && y / 4 == 8 ? 255 : 0; });
    const TargetId out = device_->CreateTarget({16, 16, TextureFormat::RGBA8});
    blur.iterations = 0;  // the down-sampled screen alone
    blur.Blur(rs_, block, 64, 64, out);
    std::vector<int> r = Reds(out, 16);
    EXPECT_EQ(r[8 * 16 + 8], 255);
    EXPECT_EQ(r[8 * 16 + 9], 0);
    EXPECT_EQ(r[7 * 16 + 8], 0);

    // One cone pass at half a texel: 1/4 stays, 1/8 to each side, 1/16 to
    // each corner.
    blur.iterations = 1;
    blur.Blur(rs_, block, 64, 64, out);
    r = Reds(out, 16);
    EXPECT_NEAR(r[8 * 16 + 8], 64, 2);
    EXPECT_NEAR(r[8 * 16 + 9], 32, 2);
    EXPECT_NEAR(r[7 * 16 + 8], 32, 2);
    EXPECT_NEAR(r[9 * 16 + 9], 16, 2);
    EXPECT_NEAR(r[8 * 16 + 10], 0, 1);

    // A one-texel checkerboard averages to grey everywhere, however blurred.
    const TextureId checker = Picture([](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    blur.iterations = 3;
    blur.Blur(rs_, checker, 64, 64, out);
    for (int v : Reds(out, 16)) EXPECT_NEAR(v, 128, 2);
    EXPECT_EQ(rs_.TemporaryTargets().InUse(), 0);
}

TEST_P(CaptureGpuTest, TheDialogShowsTheBlurredScreen) {
    const TargetId screen = device_->CreateTarget({64, 64, TextureFormat::RGBA8});
    ClearAction grey;
    grey.color = {0.5f, 0.25f, 1.0f, 1.0f};
    device_->BeginPass(screen, grey);
    t_.ctx.Module<CaptureSetup>().screen = screen;
    SceneObject& dlg = scene_.CreateObject("Dialog");
    dlg.SetActive(false);
    auto& image = dlg.AddComponent<RawImage>();
    auto& group = dlg.AddComponent<CanvasGroup>();
    auto& blur = dlg.AddComponent<BlurBackground>();
    blur.m_childrens = &group;
    dlg.SetActive(true);
    t_.ctx.Loop().RunFrames(2, 0.02f);
    ASSERT_NE(blur.Result(), 0u);
    EXPECT_EQ(image.texture, device_->ColorTexture(blur.Result()));
    std::vector<uint8_t> px;
    ASSERT_TRUE(device_->ReadPixels(blur.Result(), {0, 0, 64, 64}, px));
    for (size_t i = 0; i < px.size(); i += 4 * 97) {
        EXPECT_NEAR(px[i], 128, 2);
        EXPECT_NEAR(px[i + 1], 64, 2);
        EXPECT_NEAR(px[i + 2], 255, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, CaptureGpuTest, RcTest::AllDialects(), RcTest::DialectName);

}  // namespace
}  // namespace Oradun::Capture
