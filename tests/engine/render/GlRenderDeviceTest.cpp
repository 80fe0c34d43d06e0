// Pixels through the GL device on a headless EGL context, for both dialects.
// Each case is a probe derived from its geometry; targets stay small.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/render/EglHeadlessContext.h"
#include "engine/render/Shader.h"
#include "tests/support/render/GpuDevice.h"

namespace Oradun::Engine::Render {
namespace {

using Rgba = std::array<int, 4>;

// Used as _ObjectToClip, this makes vertex positions clip-space positions, so a probe pixel
// follows from the geometry. Being symmetric, it reads the same in row-major and column-major
// order.
constexpr Mat4Value kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Fixture for the cases below. The base supplies device_ and Pixel; this class adds the unlit
// shader and geometry helpers. Programs made through unlit_ live on device_, so they have to be
// released while that device still exists.
class GlRenderDeviceTest : public RcTest::GpuDeviceTest {
protected:
    void SetUp() override {
        GpuDeviceTest::SetUp();
        // A skip raised in the base SetUp ends that function, not this one, so it has to be
        // checked here.
        if (IsSkipped()) return;
        unlit_ = std::make_unique<Shader>(
            ShaderSource::Load(std::string(RC_CONTENT_DIR) + "/shaders/Unlit.shader"));
    }
    void TearDown() override {
        // unlit_ is null when SetUp returned early on a skip, and device_ is null after a case
        // that reset it, so both are tested before the release.
        if (device_ && unlit_) {
            unlit_->Release(*device_);
        }
    }

    // Uploads any float list as raw bytes, not just positions: callers also pass interleaved
    // colours or texture coordinates and two-float instance offsets. The attributes of the draw
    // give the layout.
    BufferId Vertices(const std::vector<float>& xyz) {
        return device_->CreateBuffer(
            BufferKind::Vertex,
            std::span(reinterpret_cast<const uint8_t*>(xyz.data()), xyz.size() * sizeof(float)));
    }

    // Two triangles over [x0, x1] x [y0, y1] at depth z (clip space).
    BufferId Quad(float x0, float y0, float x1, float y1, float z) {
        // With x0 < x1 and y0 < y1 both triangles wind counter-clockwise, which the default
        // back-face culling keeps. Swapping one pair of bounds would make the quad vanish.
        return Vertices({x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z});
    }

    // Draws count vertices of tightly packed positions into the pass begun last, with the variant
    // that has no keywords. The state is set on each call, so a draw without a state argument gets
    // the defaults and not what the previous draw left.
    void DrawUnlit(BufferId vb, int count, Vec4Value color, const PipelineState& state = {}) {
        device_->SetPipelineState(state);
        DrawCall draw;
        draw.program = unlit_->Variant(*device_, {});
        draw.attributes = {{0, 3, AttributeType::Float, vb, 12, 0, 0}};
        draw.count = count;
        draw.uniforms = {{"_ObjectToClip", kIdentity}, {"_Color", color}};
        device_->Draw(draw, globals_);
    }

    std::unique_ptr<Shader> unlit_;
    ShaderGlobals globals_;
};

void ExpectNear(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], want[i], tolerance) << where << " channel " << i;
    }
}

TEST_P(GlRenderDeviceTest, ClearColourReadsBack) {
    EXPECT_EQ(device_->Dialect(), GetParam());
    TargetId target = device_->CreateTarget({32, 16, TextureFormat::RGBA8, TextureFormat::Depth24});
    ClearAction clear;
    clear.color = {0.2f, 0.4f, 0.6f, 1.0f};
    device_->BeginPass(target, clear);
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153; the tolerance of 1 leaves room for rounding.
    ExpectNear(Pixel(target, 0, 0), {51, 102, 153, 255}, 1, "first pixel");
    ExpectNear(Pixel(target, 31, 15), {51, 102, 153, 255}, 1, "last pixel");
    std::vector<uint8_t> px;
    // From x = 31 a width of 2 ends at 33, past the 32 columns. Such a read is refused with false,
    // neither clamped nor thrown.
    EXPECT_FALSE(device_->ReadPixels(target, {31, 15, 2, 1}, px));
}

TEST_P(GlRenderDeviceTest, TriangleColourAtItsCentreAndBackgroundAtACorner) {
    TargetId target = device_->CreateTarget({64, 64, TextureFormat::RGBA8, TextureFormat::Depth24});
    ClearAction clear;
    clear.color = {0, 0, 1, 1};
    device_->BeginPass(target, clear);
    // Counter-clockwise, so back-face culling keeps it; its centroid is the
    // target's centre.
    BufferId vb = Vertices({-0.6f, -0.5f, 0, 0.6f, -0.5f, 0, 0, 1.0f, 0});
    DrawUnlit(vb, 3, {1, 0, 0, 1});
    ExpectNear(Pixel(target, 32, 32 - 2), {255, 0, 0, 255}, 0, "centre");
    ExpectNear(Pixel(target, 0, 0), {0, 0, 255, 255}, 0, "corner");
    ExpectNear(Pixel(target, 63, 63), {0, 0, 255, 255}, 0, "other corner");

    // The same triangle wound clockwise is culled.
    device_->BeginPass(target, clear);
    // Exchanging the first two vertices reverses the winding and keeps the shape. The new pass has
    // cleared the earlier red, so blue at the centre means this draw wrote nothing.
    DrawUnlit(Vertices({0.6f, -0.5f, 0, -0.6f, -0.5f, 0, 0, 1.0f, 0}), 3, {1, 0, 0, 1});
    ExpectNear(Pixel(target, 32, 30), {0, 0, 255, 255}, 0, "culled");
}

// Every colour format as a target and as an uploaded texture sampled by a
// draw; formats read back where 8-bit read-back is defined.
TEST_P(GlRenderDeviceTest, ColourFormatsRenderAndUploadedTexelsAreSampled) {
    struct Case {
        TextureFormat format;
        std::vector<uint8_t> texel;  // one texel of the upload layout
        Rgba cleared;                // (1, 0.5, 0, 1) read back; -1: not readable
        Rgba sampled;                // the texel drawn into RGBA8
    };
    // A channel of 0.5 becomes 127.5, stored as 128. R8 keeps red alone, and reading it fills in
    // green 0, blue 0 and alpha 255. For RGB565, 32 of 63 is 129.5 of 255, hence 130; the word
    // 0xF800 + 0x0400 = 0xFC00 is written low byte first.
    const std::vector<Case> cases = {
        {TextureFormat::RGBA8, {255, 128, 0, 255}, {255, 128, 0, 255}, {255, 128, 0, 255}},
        {TextureFormat::R8, {128}, {255, 0, 0, 255}, {128, 0, 0, 255}},
        // Half floats 1.0 (0x3C00) and 0.5 (0x3800), little-endian.
        {TextureFormat::RG16F, {0x00, 0x3C, 0x00, 0x38}, {-1, -1, -1, -1}, {255, 128, 0, 255}},
        // 5:6:5 with red full, green 32/63, blue 0: 0xFC00 | (32 << 5).
        {TextureFormat::RGB565, {0x00, 0xFC}, {255, 130, 0, 255}, {255, 130, 0, 255}},
    };
    ASSERT_EQ(device_->Caps().colorRenderable.size(), 4u) << "llvmpipe renders to all four";
    TargetId view = device_->CreateTarget({8, 8, TextureFormat::RGBA8});
    BufferId quad = Vertices(
        {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.format));
        TargetId target = device_->CreateTarget({8, 8, c.format});
        ClearAction clear;
        clear.color = {1.0f, 0.5f, 0.0f, 1.0f};
        device_->BeginPass(target, clear);
        std::vector<uint8_t> px;
        if (c.cleared[0] < 0) {
            EXPECT_FALSE(device_->ReadPixels(target, {0, 0, 1, 1}, px));
        } else {
            ExpectNear(Pixel(target, 3, 3), c.cleared, 3, "cleared");
        }
        device_->DestroyTarget(target);

        std::vector<uint8_t> texels;
        // Four equal texels make the result independent of which one is sampled. An R8 row is 2
        // bytes, short of GL's default four-byte row alignment, so this case also needs the upload
        // to take tightly packed rows.
        for (int i = 0; i < 4; ++i) {
            texels.insert(texels.end(), c.texel.begin(), c.texel.end());
        }
        TextureId tex = device_->CreateTexture({2, 2, c.format, TextureFilter::Nearest}, texels);
        device_->BeginPass(view, {});
        DrawCall draw;
        draw.program = unlit_->Variant(*device_, {"TEXTURED"});
        draw.attributes = {{0, 3, AttributeType::Float, quad, 20, 0, 0},
                           {3, 2, AttributeType::Float, quad, 20, 12, 0}};
        draw.count = 6;
        draw.uniforms = {{"_ObjectToClip", kIdentity}, {"_Color", Vec4Value{1, 1, 1, 1}}};
        draw.textures = {{"_MainTex", tex}};
        device_->Draw(draw, globals_);
        ExpectNear(Pixel(view, 4, 4), c.sampled, 3, "sampled");
        device_->DestroyTexture(tex);
        // The id is dead after the first destroy; a second one throws instead of being ignored.
        EXPECT_THROW(device_->DestroyTexture(tex), RenderError);
    }
}

TEST_P(GlRenderDeviceTest, AlphaBlendingMixesWithTheTargetAndOffColourWritesKeepIt) {
    TargetId target = device_->CreateTarget({16, 16, TextureFormat::RGBA8, TextureFormat::Depth24});
    ClearAction clear;
    clear.color = {0, 0, 1, 1};
    device_->BeginPass(target, clear);
    PipelineState blend;
    // The factors apply to alpha too: red is 1 * 0.5 = 128, blue 1 * (1 - 0.5) = 128, and alpha
    // 0.5 * 0.5 + 1 * 0.5 = 0.75, which is 191.
    blend.blend = {true, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOp::Add};
    DrawUnlit(Quad(-1, -1, 1, 0, 0), 6, {1, 0, 0, 0.5f}, blend);
    PipelineState masked;
    masked.colorWrite = false;
    DrawUnlit(Quad(-1, 0, 1, 1, 0), 6, {1, 0, 0, 1}, masked);
    ExpectNear(Pixel(target, 8, 4), {128, 0, 128, 191}, 1, "blended");
    ExpectNear(Pixel(target, 8, 12), {0, 0, 255, 255}, 0, "colour writes off");
}

TEST_P(GlRenderDeviceTest, InstancedIndexedDrawPlacesEveryInstanceWithItsVariant) {
    TargetId target = device_->CreateTarget({96, 32, TextureFormat::RGBA8, TextureFormat::Depth24});
    device_->BeginPass(target, {});
    // One small quad (position, colour), drawn three times side by side.
    BufferId quad = Vertices({-0.1f, -0.5f, 0, 0, 1, 0, 1, 0.1f,  -0.5f, 0, 0, 1, 0, 1,
                              0.1f,  0.5f,  0, 0, 1, 0, 1, -0.1f, 0.5f,  0, 0, 1, 0, 1});
    // The last index names a vertex the quad lacks; only a draw that uses it
    // is refused.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 9};
    BufferId ib = device_->CreateBuffer(
        BufferKind::Index,
        std::span(reinterpret_cast<const uint8_t*>(indices.data()), indices.size() * sizeof(uint16_t)));
    // Clip offsets of -2/3, 0 and 2/3 are -32, 0 and 32 pixels in a 96-pixel width, which puts the
    // centres at 16, 48 and 80. A quad is 9.6 pixels wide, so columns 32 and 64 stay clear.
    BufferId offsets = Vertices({-2.0f / 3.0f, 0, 0, 0, 2.0f / 3.0f, 0});
    DrawCall draw;
    draw.program = unlit_->Variant(*device_, {"INSTANCED"}, {"VERTEX_COLOR"});
    draw.attributes = {{0, 3, AttributeType::Float, quad, 28, 0, 0},
                       {1, 4, AttributeType::Float, quad, 28, 12, 0},
                       {2, 2, AttributeType::Float, offsets, 8, 0, 1}};
    draw.indexBuffer = ib;
    draw.count = 6;
    draw.instances = 3;
    draw.uniforms = {{"_ObjectToClip", kIdentity}, {"_Color", Vec4Value{1, 1, 1, 1}}};
    device_->Draw(draw, globals_);
    for (int x : {16, 48, 80}) {
        ExpectNear(Pixel(target, x, 16), {0, 255, 0, 255}, 0, "instance centre");
    }
    for (int x : {32, 64}) {
        ExpectNear(Pixel(target, x, 16), {0, 0, 0, 255}, 0, "between instances");
    }
    // More instances than the offsets hold would read past their buffer.
    draw.instances = 4;
    EXPECT_THROW(device_->Draw(draw, globals_), RenderError);
    draw.instances = 3;
    draw.count = 8;
    EXPECT_THROW(device_->Draw(draw, globals_), RenderError);
    draw.first = 6;
    draw.count = 1;
    // Position 6 is inside the index buffer, but the index stored there is 9 and the quad has
    // vertices 0 to 3. The refusal has to look at index values, not just at the range.
    EXPECT_THROW(device_->Draw(draw, globals_), RenderError);
}

TEST_P(GlRenderDeviceTest, DepthTestKeepsTheNearerQuadWhicheverComesLast) {
    TargetId target = device_->CreateTarget({64, 64, TextureFormat::RGBA8, TextureFormat::Depth24});
    // Near quad (green) over the left and middle, far quad (red) over the
    // middle and right, the near one drawn first.
    BufferId nearQuad = Quad(-1.0f, -1.0f, 0.3f, 1.0f, -0.5f);
    BufferId farQuad = Quad(-0.3f, -1.0f, 1.0f, 1.0f, 0.5f);
    // Clip depths -0.5 and 0.5 are stored as 0.25 and 0.75. The run without the test gives the
    // overlap to the last draw, so the green of the first run comes from the depth test and not
    // from the drawing order.
    for (bool depthTest : {true, false}) {
        device_->BeginPass(target, {});
        PipelineState state;
        state.depthTest = depthTest;
        DrawUnlit(nearQuad, 6, {0, 1, 0, 1}, state);
        DrawUnlit(farQuad, 6, {1, 0, 0, 1}, state);
        Rgba middle = Pixel(target, 32, 32);
        if (depthTest) {
            ExpectNear(middle, {0, 255, 0, 255}, 0, "overlap, depth tested");
        } else {
            ExpectNear(middle, {255, 0, 0, 255}, 0, "overlap, last drawn");
        }
        ExpectNear(Pixel(target, 4, 32), {0, 255, 0, 255}, 0, "near only");
        ExpectNear(Pixel(target, 60, 32), {255, 0, 0, 255}, 0, "far only");
    }
}

TEST_P(GlRenderDeviceTest, DepthTexturesAreSampledWithComparison) {
    Shader compare(ShaderSource::Load(std::string(RC_CONTENT_DIR) + "/shaders/ShadowCompare.shader"));
    for (TextureFormat format : {TextureFormat::Depth16, TextureFormat::Depth24, TextureFormat::Depth32F}) {
        SCOPED_TRACE(EnumName(format));
        // A depth-only map: depth 0.5 (clip z 0) over the left half, 1 elsewhere.
        TargetDesc mapDesc{64, 64, TextureFormat::None, format};
        mapDesc.depthCompare = CompareFunc::LessEqual;
        TargetId map = device_->CreateTarget(mapDesc);
        device_->BeginPass(map, {});
        DrawUnlit(Quad(-1.0f, -1.0f, 0.0f, 1.0f, 0.0f), 6, {1, 1, 1, 1});

        TargetId view = device_->CreateTarget({64, 64, TextureFormat::RGBA8});
        device_->BeginPass(view, {});
        PipelineState state;
        state.depthTest = false;
        state.cull = CullMode::Off;
        device_->SetPipelineState(state);
        DrawCall draw;
        draw.program = compare.Variant(*device_, {});
        // No attributes are given, so the three vertices have to come from the shader itself; with
        // culling off, their winding does not matter.
        draw.count = 3;
        draw.uniforms = {{"_Reference", 0.75f}};
        // Through the globals, as a shadow map reaches the scene's shaders.
        globals_.SetTexture("_ShadowMap", device_->DepthTexture(map));
        device_->Draw(draw, globals_);
        // The reference 0.75 passes "<= stored" only where the map holds 1.
        ExpectNear(Pixel(view, 8, 32), {0, 0, 0, 255}, 0, "covered");
        ExpectNear(Pixel(view, 56, 32), {255, 255, 255, 255}, 0, "open");
        device_->DestroyTarget(view);
        device_->DestroyTarget(map);
    }
    compare.Release(*device_);
}

TEST_P(GlRenderDeviceTest, MultisampleResolveBlendsAnEdge) {
    if (device_->Caps().maxSamples < 4) {
        GTEST_SKIP() << "the device has fewer than 4 samples";
    }
    constexpr int kSize = 32;
    TargetId msaa = device_->CreateTarget({kSize, kSize, TextureFormat::RGBA8, TextureFormat::Depth24, 4});
    TargetId resolved = device_->CreateTarget({kSize, kSize, TextureFormat::RGBA8});
    device_->BeginPass(msaa, {});
    // A slanted edge crosses every row.
    DrawUnlit(Vertices({-1.0f, -1.0f, 0, 0.7f, -1.0f, 0, -0.7f, 1.0f, 0}), 3, {1, 1, 1, 1});
    std::vector<uint8_t> px;
    // A multisampled target is not read directly; its samples have to be resolved by a blit first.
    EXPECT_FALSE(device_->ReadPixels(msaa, {0, 0, 1, 1}, px));
    device_->Blit(msaa, {0, 0, kSize, kSize}, resolved, {0, 0, kSize, kSize}, TextureFilter::Nearest);
    ASSERT_TRUE(device_->ReadPixels(resolved, {0, 0, kSize, kSize}, px));
    int partial = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        // With 4 evenly weighted samples a partly covered pixel is about 64, 128 or 191, well
        // inside these limits, while 0 and 255 fall outside.
        partial += px[i] > 20 && px[i] < 235;
    }
    // Without multisampling this count would be 0. The slanted edge moves 1.4 * 16 = 22.4 pixels
    // sideways over the 32 rows, so partial pixels turn up in many of them.
    EXPECT_GE(partial, kSize / 2) << "edge pixels between black and white";
    ExpectNear(Pixel(resolved, 1, 1), {255, 255, 255, 255}, 0, "inside");
    ExpectNear(Pixel(resolved, kSize - 2, kSize - 2), {0, 0, 0, 255}, 0, "outside");
}

TEST_P(GlRenderDeviceTest, ScreenshotIsAPngOfTheTargetsSizeAndContent) {
    TargetId target = device_->CreateTarget({48, 32, TextureFormat::RGBA8, TextureFormat::Depth24});
    ClearAction clear;
    clear.color = {0, 0, 1, 1};
    device_->BeginPass(target, clear);
    // Upper half red: the PNG's first row (the top) is red, its last blue.
    DrawUnlit(Quad(-1.0f, 0.0f, 1.0f, 1.0f, 0.0f), 6, {1, 0, 0, 1});
    // The dialect is part of the name, so the runs of this case for different dialects do not
    // share a file.
    std::string path = (std::filesystem::path(::testing::TempDir()) /
                        ("rc_screenshot_" + std::string(EnumName(GetParam())) + ".png"))
                           .string();
    std::string error;
    ASSERT_TRUE(SaveScreenshot(*device_, target, path, error)) << error;
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(data[0], 255);
    EXPECT_EQ(data[2], 0);
    // Byte offset of the first pixel in the bottom row: 31 * 48 * 4 = 5952.
    size_t last = (size_t(h - 1) * size_t(w)) * 4;
    EXPECT_EQ(data[last], 0);
    EXPECT_EQ(data[last + 2], 255);
    stbi_image_free(data);
    std::remove(path.c_str());

    EXPECT_FALSE(SaveScreenshot(*device_, target, "/nonexistent-dir/x.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// Two clients of one process, each with its own device and context.
TEST_P(GlRenderDeviceTest, TwoHeadlessDevicesEachKeepTheirOwnContext) {
    TargetId mine = device_->CreateTarget({8, 8});
    std::string error;
    auto other = CreateHeadlessGlDevice(GetParam(), error);
    ASSERT_TRUE(other) << error;
    TargetId theirs = other->CreateTarget({8, 8});
    ClearAction green;
    green.color = {0, 1, 0, 1};
    ClearAction red;
    red.color = {1, 0, 0, 1};
    // Both passes are begun before either target is read, so the read of mine is right only if
    // device_ goes back to its own context after the other device has worked.
    device_->BeginPass(mine, green);
    other->BeginPass(theirs, red);
    ExpectNear(Pixel(mine, 1, 1), {0, 255, 0, 255}, 0, "first device");
    std::vector<uint8_t> px;
    ASSERT_TRUE(other->ReadPixels(theirs, {1, 1, 1, 1}, px));
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255}));
    // Ending the second device must not leave the first without its context; the read that follows
    // depends on it.
    other.reset();
    ExpectNear(Pixel(mine, 1, 1), {0, 255, 0, 255}, 0, "after the other device ended");
}

// The window's way in: a context its owner made current, no EGL of ours.
TEST_P(GlRenderDeviceTest, AdoptsTheCurrentContextOfItsDialectOnly) {
    // Dropping the fixture's device leaves no context current, which the first refusal needs.
    // TearDown then finds device_ null and skips the release; unlit_ was loaded but not drawn
    // with, so it has no programs.
    device_.reset();
    EXPECT_THROW(CreateGlDeviceOnCurrentContext(GetParam(), 64, 64), RenderError) << "no context is current";
    std::string error;
    auto context = EglHeadlessContext::Create(GetParam(), error);
    ASSERT_TRUE(context) << error;
    ShaderDialect other = GetParam() == ShaderDialect::Gl33 ? ShaderDialect::Es30 : ShaderDialect::Gl33;
    EXPECT_THROW(CreateGlDeviceOnCurrentContext(other, 64, 64), RenderError);
    auto device = CreateGlDeviceOnCurrentContext(GetParam(), 64, 64);
    // Target 0 is the default framebuffer. Its size is what the caller passes in, so a window's
    // owner has to report a resize itself.
    EXPECT_EQ(device->TargetRect(0), (RectInt{0, 0, 64, 64}));
    device->SetDefaultFramebufferSize(32, 16);
    EXPECT_EQ(device->TargetRect(0), (RectInt{0, 0, 32, 16}));
    TargetId target = device->CreateTarget({8, 8});
    ClearAction clear;
    clear.color = {1, 1, 0, 1};
    device->BeginPass(target, clear);
    std::vector<uint8_t> px;
    ASSERT_TRUE(device->ReadPixels(target, {4, 4, 1, 1}, px));
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 255, 0, 255}));
    device.reset();  // before the context it ran on
}

INSTANTIATE_TEST_SUITE_P(Dialects, GlRenderDeviceTest, RcTest::AllDialects(), RcTest::DialectName);

}  // namespace
}  // namespace Oradun::Engine::Render
