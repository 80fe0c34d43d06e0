// The UI pass drawn by the GL device on headless EGL, both dialects, over a
// camera's background in a 256 x 256 target: a panel, a half-filled bar, a
// line of text, and the widgets' images: a scrolled list cut to its view and
// a slider's fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "engine/uitext/UiRenderer.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/render/GpuDevice.h"
#include "tests/support/ui/UiDriver.h"

namespace RcTest {
namespace {

using namespace Oradun::Engine;
using Rgba = std::array<int, 4>;
// Both the target's side and the UI screen's, so one UI unit is one pixel and a node's coordinates
// can be read straight back as pixel coordinates.
constexpr int kSize = 256;
// Has to match the camera's clear colour in SetUp, since the tests and Inked tell drawn from
// undrawn by comparing with it.
const Rgba kBackground{0, 0, 0, 255};

// Wires a camera, the UI and its renderer to one off-screen target. A test places nodes under the
// canvas, calls Frame once to draw and read back, then checks the pixel copy; changes made after
// that show only with another Frame.
class UiRendererGpuTest : public GpuDeviceTest {
protected:
    void SetUp() override {
        GpuDeviceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is checked here before
        // device_ is used.
        if (IsSkipped()) return;
        rs.SetDevice(device_.get());
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        target = device_->CreateTarget(
            {kSize, kSize, Render::TextureFormat::RGBA8, Render::TextureFormat::Depth24});
        Render::Camera& cam = scene.CreateObject("Cam").AddComponent<Render::Camera>();
        cam.targetTexture = target;
        cam.clearFlags = Render::CameraClearFlags::SolidColor;
        cam.backgroundColor = {0, 0, 0, 1};

        AssetStore& store = t.ctx.Module<AssetStore>();
        store.SetContentRoot(RC_CONTENT_DIR);
        ASSERT_TRUE(fonts.LoadDefaultFonts(store));
        layout = std::make_shared<UiTextLayout>(fonts, atlas, 0x7FFF0001u);
        ui.Ui().SetTextLayout(layout);
        // The renderer gets a bare pointer to the layout, so the layout has to outlive it.
        renderer = std::make_unique<UiRenderer>(rs, layout.get());
        renderer->SetTarget(target);
        renderer->Attach(ui.Ui());
        canvasObject.AddComponent<Canvas>();
        canvasObject.AddComponent<RectTransform>();
    }
    // Runs after a skipped or failed SetUp too, when the renderer may still be null; reset allows
    // that. The renderer goes first, while the render scene still has its device.
    void TearDown() override {
        renderer.reset();
        rs.SetDevice(nullptr);
    }
    RectTransform& Box(const std::string& name, float x, float y, float w, float h) {
        SceneObject& o = scene.CreateObject(name, &canvasObject.GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetAnchoredPosition({x, y});
        rt.SetSizeDelta({w, h});
        return rt;
    }
    // The draw list is built before the frame is rendered, so the pass sees the nodes as they
    // stand now. A failed read ends only this helper, not the test that called it.
    void Frame() {
        ui.Ui().BuildDrawList();
        rs.RenderFrame();
        ASSERT_TRUE(device_->ReadPixels(target, {0, 0, kSize, kSize}, pixels));
    }
    // Four bytes a pixel, rows from the bottom up as in the UI: (128, 96) starts at byte (96 * 256
    // + 128) * 4 = 98816. Needs an earlier Frame and coordinates inside the target, as neither is
    // checked.
    Rgba Pixel(int x, int y) const {
        const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Pixels of [x0, x1) x [y0, y1) that are not the background.
    int Inked(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Pixel(x, y) != kBackground;
        return n;
    }

    // Declaration order matters: the driver, scene, render scene and canvas below are all
    // initialised from this context, and are destroyed or let go before it.
    TestContext t;
    UiDriver ui{t.ctx, kSize, kSize};
    Scene& scene = ui.GetScene();
    Render::RenderScene& rs = Render::RenderScene::Of(t.ctx);
    SceneObject& canvasObject = scene.CreateObject("Canvas");
    FontSet fonts;
    GlyphAtlas atlas{256, 256, 1024};
    std::shared_ptr<UiTextLayout> layout;
    std::unique_ptr<UiRenderer> renderer;
    Render::TargetId target = 0;
    std::vector<uint8_t> pixels;
};

TEST_P(UiRendererGpuTest, PanelColourAtItsCentreBackgroundOutside) {
    Box("Panel", 64, 64, 128, 64).Object().AddComponent<Image>().SetColor({0, 1, 0, 1});
    Frame();
    // The panel covers x 64 to 192 and y 64 to 128; the four points after this one lie below,
    // left, right and above it.
    EXPECT_EQ(Pixel(128, 96), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(128, 40), kBackground);
    EXPECT_EQ(Pixel(40, 96), kBackground);
    EXPECT_EQ(Pixel(200, 96), kBackground);
    EXPECT_EQ(Pixel(128, 140), kBackground);
}

TEST_P(UiRendererGpuTest, AMaskClipsItsChildAndTheNextClearIsWhole) {
    RectTransform& mask = Box("Mask", 64, 64, 64, 64);
    mask.Object().AddComponent<RectMask2D>();
    SceneObject& child = scene.CreateObject("Child", &mask.Object().GetTransform());
    auto& rt = child.AddComponent<RectTransform>();
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0, 0});
    // Puts the child at 96 to 224 on both axes while the mask ends at 128, so only 96 to 128 may
    // show. The points at 140 are inside the child but outside the mask.
    rt.SetAnchoredPosition({32, 32});
    rt.SetSizeDelta({128, 128});
    child.AddComponent<Image>().SetColor({0, 0, 1, 1});
    Frame();
    EXPECT_EQ(Pixel(110, 110), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(140, 110), kBackground);
    EXPECT_EQ(Pixel(110, 140), kBackground);
    // The camera's clear of the next frame is not clipped by the UI's scissor.
    child.SetActive(false);
    Frame();
    EXPECT_EQ(Pixel(110, 110), kBackground);
}

TEST_P(UiRendererGpuTest, HalfFilledBarColoursItsLeftHalfOnly) {
    Image& bar = Box("Bar", 28, 100, 200, 40).Object().AddComponent<Image>();
    bar.SetColor({1, 0, 0, 1});
    bar.type = Image::Type::Filled;
    bar.fillMethod = Image::FillMethod::Horizontal;
    bar.fillOrigin = Image::Left;
    bar.SetFillAmount(0.5f);
    Frame();
    // The bar runs from x 28 to 228, so half of it ends at 128; 125 and 131 sit three pixels
    // either side of that edge.
    for (int x : {30, 80, 125}) EXPECT_EQ(Pixel(x, 120), (Rgba{255, 0, 0, 255})) << x;
    for (int x : {131, 180, 225}) EXPECT_EQ(Pixel(x, 120), kBackground) << x;
}

TEST_P(UiRendererGpuTest, ALineOfTextInksInsideItsRectOnly) {
    Text& text = Box("Label", 20, 100, 216, 40).Object().AddComponent<Text>();
    text.fontSize = 24;
    text.SetText("Hello, UI");
    Frame();
    EXPECT_GT(Inked(20, 100, 236, 140), 100);
    // These four regions tile everything around the label's rect, so a stray pixel anywhere
    // outside it is caught.
    EXPECT_EQ(Inked(0, 0, kSize, 100), 0);
    EXPECT_EQ(Inked(0, 140, kSize, kSize), 0);
    EXPECT_EQ(Inked(0, 100, 20, 140), 0);
    EXPECT_EQ(Inked(236, 100, kSize, 140), 0);

    // Upright, not mirrored by the atlas's row order: a T's bar is its top.
    text.fontSize = 36;
    text.SetText("T");
    Frame();
    // Start values that no row can give: with no ink at all, top - bottom is -257 and the height
    // check below fails.
    int top = -1, bottom = kSize;
    for (int y = 100; y < 140; ++y)
        if (Inked(20, y, 236, y + 1) > 0) top = std::max(top, y), bottom = std::min(bottom, y);
    ASSERT_GT(top - bottom, 8);
    // Compares the two highest inked rows with the two lowest: the wide bar must have over three
    // times the ink of the stem. Upside down, the counts would swap.
    EXPECT_GT(Inked(20, top - 1, 236, top + 1), 3 * Inked(20, bottom, 236, bottom + 2));
}

TEST_P(UiRendererGpuTest, ScrolledListDrawsInsideItsViewAndASliderFillShowsItsValue) {
    // A 128 x 128 view at (64, 64) over a red content three views tall, half scrolled.
    RectTransform& view = Box("View", 64, 64, 128, 128);
    view.Object().AddComponent<Image>().SetColor({0, 0, 0, 0});
    auto& scroll = view.Object().AddComponent<ScrollRect>();
    SceneObject& content = scene.CreateObject("Content", &view.Object().GetTransform());
    auto& crt = content.AddComponent<RectTransform>();
    crt.SetAnchors({0, 1}, {0, 1});
    crt.SetPivot({0, 1});
    crt.SetSizeDelta({128, 384});
    content.AddComponent<Image>().SetColor({1, 0, 0, 1});
    scroll.SetContent(&crt);
    // 384 - 128 = 256 of the content is hidden, so half way it spans y -64 to 320, well past the
    // view on both sides. Only the view's mask keeps it from y 60 and y 200.
    scroll.SetVerticalNormalizedPosition(0.5f);
    // A slider along the bottom 256 x 32 at a quarter: its green fill ends at x 64.
    RectTransform& s = Box("Slider", 0, 0, 256, 32);
    auto& slider = s.Object().AddComponent<Slider>();
    SceneObject& fill = scene.CreateObject("Fill", &s.Object().GetTransform());
    auto& frt = fill.AddComponent<RectTransform>();
    // With no size of its own the fill spans just its anchors, which the slider moves to follow
    // its value: 0.25 * 256 = 64.
    frt.SetSizeDelta({0, 0});
    fill.AddComponent<Image>().SetColor({0, 1, 0, 1});
    slider.SetFillRect(&frt);
    slider.SetValue(0.25f);
    Frame();
    EXPECT_EQ(Pixel(128, 128), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(128, 66), (Rgba{255, 0, 0, 255}));
    for (auto [x, y] : {std::array{128, 200}, std::array{128, 60}, std::array{40, 128}, std::array{200, 128}})
        EXPECT_EQ(Pixel(x, y), kBackground) << x << "," << y;
    EXPECT_EQ(Pixel(32, 16), (Rgba{0, 255, 0, 255}));
    // Past the fill's end, and also under the scrolled content's span, so it would turn red if the
    // list leaked out of its view.
    EXPECT_EQ(Pixel(100, 16), kBackground);
}

// Runs each test above once per dialect; a parameterised suite has no tests to run until it is
// instantiated.
INSTANTIATE_TEST_SUITE_P(Dialects, UiRendererGpuTest, AllDialects(), DialectName);

}  // namespace
}  // namespace RcTest
