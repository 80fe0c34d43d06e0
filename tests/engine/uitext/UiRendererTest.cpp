// The UI pass on the recording device: after the camera stack, one draw per
// batch in canvas order, the glyph atlas uploaded whole once and then only
// by its dirty rects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/render/Camera.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/uitext/UiRenderer.h"
#include "tests/engine/ui/UiFixture.h"

namespace RcTest {
namespace {

using namespace Oradun::Engine;
using Render::RecordedCall;
using Render::RenderCall;

// The texture number that text batches carry. The layout gets it in UseText and the renderer gets
// that layout, so the renderer can tell glyph quads from plain panels without a real texture
// behind the number.
constexpr uint32_t kAtlasTexture = 0x7FFF0001u;

class UiRendererTest : public UiFixture {
protected:
    // Runs after the members below are built, so the device and rs are ready. The shaders are the
    // real ones from the content directory, because the tests search the fragment source for a
    // define.
    UiRendererTest() {
        device.SetDefaultFramebufferSize(800, 600);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    }
    // Drops the renderer first, while the layout it was given as a raw pointer and the render
    // scene it was given by reference are both still alive.
    ~UiRendererTest() override { renderer.reset(); }
    // Sets up text drawing in the order it needs: fonts, then the layout over fonts and atlas,
    // then the same layout for both the UI and the renderer. Call it, or NoText, before Frame,
    // since neither runs from the constructor.
    void UseText() {
        AssetStore& store = t.ctx.Module<AssetStore>();
        store.SetContentRoot(RC_CONTENT_DIR);
        ASSERT_TRUE(fonts.LoadDefaultFonts(store));
        layout = std::make_shared<UiTextLayout>(fonts, atlas, kAtlasTexture);
        ui.Ui().SetTextLayout(layout);
        renderer = std::make_unique<UiRenderer>(rs, layout.get());
        renderer->Attach(ui.Ui());
    }
    // The panel-only setup: a null layout means no glyph atlas for the renderer, which is enough
    // for tests that draw just Image boxes.
    void NoText() {
        renderer = std::make_unique<UiRenderer>(rs, nullptr);
        renderer->Attach(ui.Ui());
    }
    // One frame by hand. The draw list is built first because the attached renderer draws from it
    // during RenderFrame.
    void Frame() {
        ui.Ui().BuildDrawList();
        rs.RenderFrame();
    }
    // A coloured box of 50 by 50. Without a parent it is placed by the fixture's Box default, with
    // one it becomes a child of that object, which is how a test puts it on another canvas or
    // under a mask.
    Image& Panel(const std::string& name, float x, float y, Color c, SceneObject* parent = nullptr) {
        Image& i = Box(name, x, y, 50, 50, parent).Object().AddComponent<Image>();
        i.SetColor(c);
        return i;
    }
    // Counts over what the device has recorded since the last ClearCalls, so a test that wants one
    // frame's calls must clear before that frame.
    size_t Count(RenderCall kind) const { return device.CallsOf(kind).size(); }

    Render::RecordingRenderDevice device;  // outlives the context
    Render::RenderScene& rs = Render::RenderScene::Of(t.ctx);
    FontSet fonts;
    GlyphAtlas atlas{256, 256, 1024};
    std::shared_ptr<UiTextLayout> layout;
    std::unique_ptr<UiRenderer> renderer;
};

TEST_F(UiRendererTest, DrawsAfterEveryCameraOneDrawPerBatchInCanvasOrder) {
    NoText();
    // How many calls had been recorded when each camera finished. If the last entry were 20,
    // indices 0 to 19 would belong to the cameras and the UI pass would have to begin at 20 or
    // later.
    std::vector<size_t> cameraEnds;
    auto sub =
        rs.onPostRender.AddListener([&](Render::Camera&) { cameraEnds.push_back(device.Calls().size()); });
    for (float depth : {1.0f, -1.0f}) {
        SceneObject& o = ui.GetScene().CreateObject("Cam" + std::to_string(depth));
        o.AddComponent<Render::Camera>().depth = depth;
    }
    // A second overlay canvas sorted below the first one.
    Panel("Front", 0, 0, {1, 0, 0, 1});
    Panel("Front2", 100, 0, {1, 0, 0, 1});
    SceneObject& back = ui.GetScene().CreateObject("Back");
    // Created after the front panels but sorted below them, so its batch can come first only if
    // the sorting order, not the creation order, decides.
    back.AddComponent<Canvas>().sortingOrder = -3;
    back.AddComponent<RectTransform>();
    Panel("Behind", 200, 0, {0, 0, 1, 1}, &back);
    canvas.sortingOrder = 2;

    Frame();
    const UiDrawList& l = ui.Ui().DrawList();
    ASSERT_EQ(l.batches.size(), 2u);  // one per canvas: the two front panels share one
    ASSERT_EQ(cameraEnds.size(), 2u);

    // The pass: target 0 kept as the cameras left it, then its draws.
    const std::vector<RecordedCall>& calls = device.Calls();
    // Starts as "not found". The search runs backwards for the last BeginPass; the test before the
    // decrement lets the unsigned index visit 0 and then stop without wrapping.
    size_t pass = calls.size();
    for (size_t i = calls.size(); i-- > 0;)
        if (calls[i].kind == RenderCall::BeginPass) {
            pass = i;
            break;
        }
    ASSERT_LT(pass, calls.size());
    EXPECT_GE(pass, cameraEnds.back());
    EXPECT_EQ(calls[pass].id, 0u);
    // A clear of the colour here would wipe out what the cameras have just drawn.
    EXPECT_FALSE(calls[pass].clear.clearColor);
    EXPECT_FALSE(calls[pass].clear.clearDepth);
    std::vector<RecordedCall> draws;
    // Only the first state set inside the pass is kept. The pointer goes into the device's own
    // call list, so it may be used only until more calls are recorded or cleared.
    const RecordedCall* state = nullptr;
    for (size_t i = pass; i < calls.size(); ++i) {
        if (calls[i].kind == RenderCall::Draw) draws.push_back(calls[i]);
        if (calls[i].kind == RenderCall::SetPipelineState && !state) state = &calls[i];
    }
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->state.blend.enabled);
    EXPECT_FALSE(state->state.depthTest);
    EXPECT_FALSE(state->state.depthWrite);
    ASSERT_EQ(draws.size(), 2u);
    // The lower sorting order first: the blue panel's batch, one quad.
    EXPECT_EQ(l.canvases[size_t(l.batches[0].canvas)].sortingOrder, -3);
    // A quad is two triangles, so 6 indices: the lone blue panel gives 6 and the two front panels
    // in one batch give 12.
    EXPECT_EQ(draws[0].draw.count, 6);
    EXPECT_EQ(draws[1].draw.count, 12);
    // Each batch rebased on its first vertex: the second starts past the first's four.
    EXPECT_EQ(draws[1].draw.attributes[0].offset, 4 * int(sizeof(UiVertex)));
    // Plain panels must not use the ALPHA8 variant of the shader; the atlas test below checks that
    // text does.
    EXPECT_EQ(device.FragmentText(draws[0].draw.program).find("#define ALPHA8"), std::string::npos);

    // An empty list draws nothing.
    ui.GetScene().Destroy(back);
    device.ClearCalls();
    for (const char* n : {"Front", "Front2"})
        if (SceneObject* o = ui.GetScene().FindByName(n)) o->SetActive(false);
    Frame();
    EXPECT_EQ(Count(RenderCall::Draw), 0u);
}

TEST_F(UiRendererTest, AMaskedBatchDrawsWithItsClipAsTheScissor) {
    NoText();
    RectTransform& mask = Box("Mask", 10, 20, 100, 50);
    mask.Object().AddComponent<RectMask2D>();
    Panel("Inside", 0, 0, {1, 1, 1, 1}, &mask.Object());
    Panel("Free", 300, 300, {1, 1, 1, 1});
    Frame();
    const std::vector<RecordedCall>& calls = device.Calls();
    std::vector<Render::PipelineState> atDraw;
    // A draw call does not carry its pipeline state, so the loop keeps the latest one set and
    // copies it at each draw.
    Render::PipelineState current;
    for (const RecordedCall& c : calls) {
        if (c.kind == RenderCall::SetPipelineState) current = c.state;
        if (c.kind == RenderCall::Draw) atDraw.push_back(current);
    }
    ASSERT_EQ(atDraw.size(), 2u);
    EXPECT_TRUE(atDraw[0].scissor);
    // The same numbers as the mask's box: canvas units map one to one onto the 800 by 600
    // framebuffer and y is not flipped.
    EXPECT_EQ(atDraw[0].scissorRect, (Render::RectInt{10, 20, 100, 50}));
    // The scissor stays in force until changed, so the unmasked batch must switch it off or it
    // would be cut to the mask's rect.
    EXPECT_FALSE(atDraw[1].scissor);
    EXPECT_TRUE(atDraw[1].blend.enabled);
}

TEST_F(UiRendererTest, AtlasGoesUpWholeOnceThenOnlyItsDirtyRects) {
    UseText();
    Text& text = Box("Label", 10, 10, 300, 40).Object().AddComponent<Text>();
    text.fontSize = 20;
    text.SetText("abc");
    Frame();
    std::vector<RecordedCall> made = device.CallsOf(RenderCall::CreateTexture);
    // Picks out the atlas by its one-channel format, so textures of other formats made in the same
    // frame do not matter.
    const auto r8 = std::count_if(made.begin(), made.end(), [](const RecordedCall& c) {
        return c.texture.format == Render::TextureFormat::R8;
    });
    EXPECT_EQ(r8, 1);
    // The first glyphs travel with the creation of the texture, so no separate update follows.
    EXPECT_EQ(Count(RenderCall::UpdateTexture), 0u);
    std::vector<RecordedCall> draws = device.CallsOf(RenderCall::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(device.FragmentText(draws[0].draw.program).find("#define ALPHA8"), std::string::npos);

    // The same glyphs: nothing goes up.
    device.ClearCalls();
    // The same three letters in another order: the quads change, but the atlas gains no glyph and
    // has no dirty rect.
    text.SetText("cab");
    Frame();
    EXPECT_EQ(Count(RenderCall::UpdateTexture), 0u);
    EXPECT_EQ(Count(RenderCall::CreateTexture), 0u);

    // One new glyph: one rect, its bytes only.
    device.ClearCalls();
    text.SetText("abcZ");
    Frame();
    const std::vector<RecordedCall> up = device.CallsOf(RenderCall::UpdateTexture);
    ASSERT_EQ(up.size(), 1u);
    // R8 takes one byte per pixel, so a tightly packed upload has exactly width times height
    // bytes.
    EXPECT_EQ(up[0].bytes, size_t(up[0].rect.width) * size_t(up[0].rect.height));
    // The limit is 256 * 256 / 16 = 4096 bytes, while a whole upload would be 65536.
    EXPECT_LT(up[0].bytes, size_t(atlas.Width()) * size_t(atlas.Height()) / 16);
    EXPECT_EQ(Count(RenderCall::CreateTexture), 0u);
}

}  // namespace
}  // namespace RcTest
