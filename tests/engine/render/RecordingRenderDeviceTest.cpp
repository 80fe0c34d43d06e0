/*
 * Exercises shader parsing, variant selection, capability checks and draw validation on a device
 * that records calls instead of drawing, so no GPU is needed. Shader text is parsed into keywords,
 * tags and two stage texts; a Shader picks a program from the enabled keywords and creates it on
 * the device at first use. The tests then look at the recorded calls, or expect a RenderError
 * where a call breaks a rule. Pixel reads that cannot be served return false instead, unless the
 * target is unknown. Set-up calls are recorded too, which matters wherever a test indexes the call
 * list.
 */
#include <gtest/gtest.h>

#include "engine/render/DrawInputs.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/Shader.h"

namespace Oradun::Engine::Render {
namespace {

constexpr const char* kShader = R"(// comment
@keywords FOG SHADOWS
@keywords LIT FOG
uniform vec4 _Color;
@vertex
layout(location = 0) in vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); }
@fragment
uniform highp sampler2DShadow _ShadowMap;
uniform float _Bias;
out vec4 o;
void main() { o = _Color; }
)";

TEST(ShaderSourceTest, ParsesKeywordsAndStagesKeepingLineNumbers) {
    ShaderSource s = ShaderSource::Parse(kShader, "Test.shader");
    // Sorted and without the repeat, though the text names FOG, SHADOWS, LIT, FOG.
    EXPECT_EQ(s.keywords, (std::vector<std::string>{"FOG", "LIT", "SHADOWS"}));
    // Text before the first stage marker is shared, so the uniform lands in both stages.
    EXPECT_NE(s.vertex.find("uniform vec4 _Color;"), std::string::npos);
    EXPECT_NE(s.fragment.find("uniform vec4 _Color;"), std::string::npos);
    EXPECT_EQ(s.vertex.find("_ShadowMap"), std::string::npos);
    EXPECT_EQ(s.fragment.find("a_position"), std::string::npos);
    // Directive lines and the other stage's lines stay as blank lines, so
    // compiler messages name file lines.
    auto lineOf = [](const std::string& text, const std::string& what) {
        return std::count(text.begin(), text.begin() + static_cast<long>(text.find(what)), '\n') + 1;
    };
    EXPECT_EQ(lineOf(s.fragment, "void main() { o"), 12);
    EXPECT_EQ(lineOf(s.vertex, "void main() { gl_Position"), 7);
}

TEST(ShaderSourceTest, RefusesMalformedFiles) {
    // Pairs a text with a part of the message it must produce. "@tagged" shows that a directive is
    // matched as a whole word, and the last text exceeds the size limit before its directives
    // begin.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"@vertex\nvoid main(){}\n", "needs both"},
        {"@vertex\n@fragment\n@vertex\n", "line 3: a second @vertex"},
        {"@vertex\n@keywords A\n@fragment\n", "line 2: @keywords after a stage began"},
        {"@keywords 1BAD\n@vertex\n@fragment\n", "bad keyword"},
        {"@keywords A-B\n@vertex\n@fragment\n", "bad keyword"},
        {"@include x\n@vertex\n@fragment\n", "unknown directive"},
        {"@tag RenderType\n@vertex\n@fragment\n", "@tag needs a name and a value"},
        {"@tag RenderType Opaque Extra\n@vertex\n@fragment\n", "@tag needs a name and a value"},
        {"@tag Render-Type Opaque\n@vertex\n@fragment\n", "@tag needs a name and a value"},
        {"@tag A B\n@tag A C\n@vertex\n@fragment\n", "line 2: a second @tag A"},
        {"@vertex\n@tag A B\n@fragment\n", "line 2: @tag after a stage began"},
        {"@tagged A B\n@vertex\n@fragment\n", "unknown directive"},
        {std::string(ShaderSource::kMaxBytes + 1, ' ') + "\n@vertex\n@fragment\n", "larger than"},
    };
    for (const auto& [text, why] : cases) {
        try {
            ShaderSource::Parse(text, "Bad.shader");
            // Reached when Parse returned without throwing. The text is cut to 40 characters
            // because the oversized entry would flood the log.
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

TEST(ShaderSourceTest, TagsNameTheirValues) {
    ShaderSource s =
        ShaderSource::Parse("@tag RenderType Opaque\n@tag Queue Geometry\n@vertex\n@fragment\n", "T");
    EXPECT_EQ(s.tags, (std::map<std::string, std::string>{{"Queue", "Geometry"}, {"RenderType", "Opaque"}}));
    // All four lines are directives, so four line ends are what is left of the vertex stage.
    EXPECT_EQ(s.vertex, "\n\n\n\n");  // directive lines stay blank
}

TEST(ShaderSourceTest, ContentShadersParse) {
    for (const char* name : {"Unlit.shader", "ShadowCompare.shader", "Lit.shader", "Blit.shader"}) {
        ShaderSource s = ShaderSource::Load(std::string(RC_CONTENT_DIR) + "/shaders/" + name);
        EXPECT_EQ(s.name, name);
        EXPECT_FALSE(s.vertex.empty());
    }
    EXPECT_THROW(ShaderSource::Load(std::string(RC_CONTENT_DIR) + "/shaders/Missing.shader"), RenderError);
}

TEST(ShaderVariantTest, ChosenByDeclaredEnabledKeywordsAndCached) {
    RecordingRenderDevice device(ShaderDialect::Es30);
    Shader shader(ShaderSource::Parse(kShader, "Test.shader"));
    std::set<std::string> global{"FOG", "UNDECLARED"};

    ProgramId fog = shader.Variant(device, global);
    // A keyword the shader does not declare makes no new variant.
    global.insert("ANOTHER_UNDECLARED");
    EXPECT_EQ(shader.Variant(device, global), fog);
    // Local keywords join the global ones; order of enabling does not matter.
    ProgramId fogLit = shader.Variant(device, global, {"LIT"});
    // Which of the two sets a keyword comes from makes no difference either: the union of FOG and
    // LIT selects the program.
    ProgramId litFog = shader.Variant(device, {"LIT"}, {"FOG"});
    EXPECT_NE(fogLit, fog);
    EXPECT_EQ(litFog, fogLit);
    ProgramId plain = shader.Variant(device, {});
    // Five requests, but three distinct sets of declared keywords: FOG, FOG with LIT, and none.
    // The cached ones send nothing to the device, so three creations are recorded.
    EXPECT_EQ(shader.VariantCount(), 3u);

    auto created = device.CallsOf(RenderCall::CreateProgram);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].program.defines, (std::vector<std::string>{"FOG"}));
    EXPECT_EQ(created[1].program.defines, (std::vector<std::string>{"FOG", "LIT"}));
    EXPECT_TRUE(created[2].program.defines.empty());

    // The defines come after the dialect header, before the shader's text.
    std::string text = device.FragmentText(fogLit);
    // rfind with position 0 can match at the start alone, which makes this a starts-with test.
    EXPECT_EQ(text.rfind("#version 300 es\nprecision highp float;\n", 0), 0u) << text;
    size_t fogAt = text.find("#define FOG\n");
    size_t litAt = text.find("#define LIT\n");
    ASSERT_NE(fogAt, std::string::npos);
    ASSERT_NE(litAt, std::string::npos);
    EXPECT_LT(fogAt, litAt);
    EXPECT_LT(litAt, text.find("uniform vec4 _Color"));
    EXPECT_EQ(device.FragmentText(plain).find("#define"), std::string::npos);
    EXPECT_EQ(StagePreamble(ShaderDialect::Gl33, {}).rfind("#version 330 core\n", 0), 0u);

    // Release takes the device because the programs live there; it destroys them and empties the
    // cache.
    shader.Release(device);
    EXPECT_EQ(shader.VariantCount(), 0u);
    EXPECT_EQ(device.CallsOf(RenderCall::DestroyProgram).size(), 3u);
}

TEST(RenderCapsTest, HalfFloatMaskFallsBackToRgb565WhenTheTableLacksIt) {
    RecordingRenderDevice device;
    // Asks the table again on each call, so it follows SetCaps. The list is in order of
    // preference: the first format the table has wins.
    auto maskFormat = [&] {
        return device.Caps().FirstColorRenderable({TextureFormat::RG16F, TextureFormat::RGB565});
    };
    EXPECT_EQ(maskFormat(), TextureFormat::RG16F);
    EXPECT_NO_THROW(device.CreateTarget({64, 64, TextureFormat::RG16F}));

    RenderCaps caps = device.Caps();
    std::erase(caps.colorRenderable, TextureFormat::RG16F);
    device.SetCaps(caps);
    EXPECT_EQ(maskFormat(), TextureFormat::RGB565);
    // The device itself refuses what its table lacks, so a missed fallback
    // shows in tests.
    EXPECT_THROW(device.CreateTarget({64, 64, TextureFormat::RG16F}), RenderError);
    EXPECT_NO_THROW(device.CreateTarget({64, 64, maskFormat()}));

    caps.colorRenderable.clear();
    device.SetCaps(caps);
    EXPECT_EQ(maskFormat(), TextureFormat::None);
}

TEST(RenderCapsTest, TargetsAndTexturesAreCheckedAgainstTheTable) {
    RecordingRenderDevice device;
    RenderCaps caps = device.Caps();
    // Small limits put the border within reach: 256 with 4 samples passes, 257 or 8 samples does
    // not.
    caps.maxSamples = 4;
    caps.maxTextureSize = 256;
    device.SetCaps(caps);
    EXPECT_NO_THROW(device.CreateTarget({256, 256, TextureFormat::RGBA8, TextureFormat::Depth24, 4}));
    EXPECT_THROW(device.CreateTarget({257, 16}), RenderError);
    EXPECT_THROW(device.CreateTarget({0, 16}), RenderError);
    EXPECT_THROW(device.CreateTarget({16, 16, TextureFormat::RGBA8, TextureFormat::None, 8}), RenderError);
    EXPECT_THROW(device.CreateTarget({16, 16, TextureFormat::Depth16}), RenderError);  // depth as colour
    EXPECT_THROW(device.CreateTarget({16, 16, TextureFormat::None, TextureFormat::None}), RenderError);
    // 16 * 16 * 4 = 1024 bytes are needed and 10 given. Empty data is accepted, as the textures
    // below show.
    EXPECT_THROW(device.CreateTexture({16, 16, TextureFormat::RGBA8}, std::vector<uint8_t>(10)), RenderError);
    TextureDesc compareOnColour{16, 16, TextureFormat::RGBA8};
    compareOnColour.compare = CompareFunc::LessEqual;
    EXPECT_THROW(device.CreateTexture(compareOnColour, {}), RenderError);

    // Sub-rect uploads: inside the texture, exactly the rect's bytes, colour only.
    const TextureId r8 = device.CreateTexture({64, 32, TextureFormat::R8}, {});
    // 60 + 4 = 64 and 30 + 2 = 32 touch the far edges exactly, and 4 * 2 texels of one byte are 8
    // bytes. Starting at 61 would end at 65.
    EXPECT_NO_THROW(device.UpdateTexture(r8, {60, 30, 4, 2}, std::vector<uint8_t>(8)));
    EXPECT_THROW(device.UpdateTexture(r8, {61, 30, 4, 2}, std::vector<uint8_t>(8)), RenderError);
    EXPECT_THROW(device.UpdateTexture(r8, {0, 0, 4, 2}, std::vector<uint8_t>(7)), RenderError);
    EXPECT_THROW(device.UpdateTexture(r8, {0, 0, 0, 2}, {}), RenderError);
    EXPECT_THROW(device.UpdateTexture(r8 + 100, {0, 0, 1, 1}, std::vector<uint8_t>(1)), RenderError);
    const TextureId depth = device.CreateTexture({8, 8, TextureFormat::Depth24}, {});
    EXPECT_THROW(device.UpdateTexture(depth, {0, 0, 1, 1}, std::vector<uint8_t>(4)), RenderError);
    const std::vector<RecordedCall> ups = device.CallsOf(RenderCall::UpdateTexture);
    // The refused uploads leave no record, so the one that fitted stands alone.
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].id, r8);
    EXPECT_EQ(ups[0].rect, (RectInt{60, 30, 4, 2}));
    EXPECT_EQ(ups[0].bytes, 8u);

    // A multisampled target has no textures to sample; a single one has both.
    TargetId msaa = device.CreateTarget({32, 32, TextureFormat::RGBA8, TextureFormat::Depth24, 4});
    // 0 stands for no texture. A destroyed target is different: asking for its texture throws.
    EXPECT_EQ(device.ColorTexture(msaa), 0u);
    TargetId single = device.CreateTarget({32, 32, TextureFormat::RGBA8, TextureFormat::Depth24});
    EXPECT_NE(device.ColorTexture(single), 0u);
    EXPECT_NE(device.DepthTexture(single), 0u);
    device.DestroyTarget(single);
    EXPECT_THROW(device.ColorTexture(single), RenderError);
}

TEST(RecordingRenderDeviceTest, RecordsPassesStateChangesAndDrawsWithGlobalsResolved) {
    RecordingRenderDevice device;
    Shader shader(ShaderSource::Parse(kShader, "Test.shader"));
    ShaderGlobals globals;
    // The draw below sets _Color itself, so this red must not reach the recorded draw.
    globals.SetVector("_Color", {1, 0, 0, 1});
    globals.SetFloat("_Bias", 0.25f);
    // The shader does not declare this one, so it has to be missing from the resolved uniforms.
    globals.SetFloat("_NotInTheShader", 9.0f);
    TargetId shadow = device.CreateTarget({64, 64, TextureFormat::None, TextureFormat::Depth16});
    globals.SetTexture("_ShadowMap", device.DepthTexture(shadow));

    TargetId target = device.CreateTarget({128, 128, TextureFormat::RGBA8, TextureFormat::Depth24});
    std::vector<uint8_t> vertices(3 * 12);
    BufferId vb = device.CreateBuffer(BufferKind::Vertex, vertices);
    // Drops the set-up calls, so the positions used below count from BeginPass.
    device.ClearCalls();

    ClearAction clear;
    clear.color = {0, 0, 1, 1};
    device.BeginPass(target, clear);
    PipelineState transparent;
    transparent.blend = {true, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOp::Add};
    transparent.depthWrite = false;
    transparent.cull = CullMode::Off;
    transparent.offsetFactor = -1.0f;
    transparent.offsetUnits = -2.0f;
    transparent.stencil = {
        true, CompareFunc::Equal, 3, 0xFF, 0x0F, StencilOp::Keep, StencilOp::Keep, StencilOp::Replace};
    device.SetPipelineState(transparent);
    DrawCall draw;
    // This is the first request for the variant, so its CreateProgram is recorded between the
    // state change and the draw.
    draw.program = shader.Variant(device, globals.Keywords());
    draw.attributes = {{0, 3, AttributeType::Float, vb, 12, 0, 0}};
    draw.count = 3;
    draw.instances = 5;
    draw.uniforms = {{"_Color", Vec4Value{0, 1, 0, 1}}};  // the draw's own wins
    device.Draw(draw, globals);

    std::vector<RenderCall> kinds;
    for (const RecordedCall& c : device.Calls()) {
        kinds.push_back(c.kind);
    }
    EXPECT_EQ(kinds, (std::vector<RenderCall>{RenderCall::BeginPass, RenderCall::SetPipelineState,
                                              RenderCall::CreateProgram, RenderCall::Draw}));
    const RecordedCall& pass = device.Calls()[0];
    EXPECT_EQ(pass.id, target);
    EXPECT_EQ(pass.clear.color, clear.color);
    EXPECT_EQ(pass.rect, (RectInt{0, 0, 128, 128}));
    EXPECT_EQ(device.Calls()[1].state, transparent);
    const RecordedCall& d = device.Calls()[3];
    EXPECT_EQ(d.id, target);
    EXPECT_EQ(d.draw.instances, 5);
    // The draw's own values come first, then the globals that the shader declares and the draw did
    // not set.
    EXPECT_EQ(d.draw.uniforms, (std::vector<Uniform>{{"_Color", Vec4Value{0, 1, 0, 1}}, {"_Bias", 0.25f}}));
    EXPECT_EQ(d.draw.textures, (std::vector<TextureBinding>{{"_ShadowMap", device.DepthTexture(shadow)}}));

    // Unknown ids and draws outside a buffer's kind are refused.
    DrawCall bad = draw;
    bad.program = 999;
    EXPECT_THROW(device.Draw(bad, globals), RenderError);
    bad = draw;
    bad.instances = 0;
    EXPECT_THROW(device.Draw(bad, globals), RenderError);
    bad = draw;
    bad.indexBuffer = vb;
    EXPECT_THROW(device.Draw(bad, globals), RenderError);
}

TEST(RecordingRenderDeviceTest, DrawsThatWouldReadPastABufferAreRefused) {
    RecordingRenderDevice device;
    Shader shader(ShaderSource::Parse(kShader, "Test.shader"));
    TargetId target = device.CreateTarget({8, 8});
    BufferId vb = device.CreateBuffer(BufferKind::Vertex, std::vector<uint8_t>(3 * 12));  // 3 vertices
    BufferId perInstance =
        device.CreateBuffer(BufferKind::Vertex, std::vector<uint8_t>(2 * 8));  // 2 instances
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    BufferId ib = device.CreateBuffer(
        BufferKind::Index, std::span(reinterpret_cast<const uint8_t*>(indices.data()), indices.size() * 2));
    device.BeginPass(target, {});
    DrawCall draw;
    draw.program = shader.Variant(device, {});
    // Stride 12 over 36 bytes gives 3 vertices, stride 8 over 16 bytes gives 2 instances. kShader
    // declares no input at location 2, yet the instance limit holds, so the check follows the
    // draw's own list.
    draw.attributes = {{0, 3, AttributeType::Float, vb, 12, 0, 0},
                       {2, 2, AttributeType::Float, perInstance, 8, 0, 1}};
    struct Case {
        int first, count, instances;
        BufferId indices;
        bool fits;
    };
    // Unindexed, first + count may reach 3: 1 + 2 fits, 1 + 3 does not. Indexed, the range is held
    // against 6 indices, so 5 + 2 = 7 fails, while 0 + 6 fails on the index value 3. A count of 0
    // reads nothing and passes. In the last entry first + count overflows a 32-bit int, so the
    // check must not add them in that type.
    const std::vector<Case> cases = {
        {0, 3, 2, 0, true},   {1, 2, 1, 0, true},  {1, 3, 1, 0, false},
        {0, 3, 3, 0, false},  {0, 3, 2, ib, true}, {0, 6, 2, ib, false},
        {5, 2, 1, ib, false}, {0, 0, 1, ib, true}, {2147483647, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        draw.first = c.first;
        draw.count = c.count;
        draw.instances = c.instances;
        draw.indexBuffer = c.indices;
        if (c.fits) {
            EXPECT_NO_THROW(device.Draw(draw, {})) << c.first << "+" << c.count << " x" << c.instances;
        } else {
            EXPECT_THROW(device.Draw(draw, {}), RenderError)
                << c.first << "+" << c.count << " x" << c.instances;
        }
    }
    // A shorter upload shrinks what may be read.
    device.UpdateBuffer(vb, std::vector<uint8_t>(2 * 12));
    draw.first = 0;
    draw.count = 3;
    draw.instances = 1;
    draw.indexBuffer = 0;
    EXPECT_THROW(device.Draw(draw, {}), RenderError);
}

TEST(RecordingRenderDeviceTest, ReadBackStaysInsideTheTargetAndItsReadableFormats) {
    RecordingRenderDevice device;
    TargetId target = device.CreateTarget({16, 8});
    ClearAction clear;
    clear.color = {1.0f, 0.5f, 0.0f, 1.0f};
    // Nothing is drawn here; read-back yields the clear colour of the pass, with 0.5 turned into
    // 128.
    device.BeginPass(target, clear);
    std::vector<uint8_t> px;
    ASSERT_TRUE(device.ReadPixels(target, {15, 7, 1, 1}, px));
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 128, 0, 255}));
    ASSERT_TRUE(device.ReadPixels(target, {0, 0, 16, 8}, px));
    EXPECT_EQ(px.size(), 16u * 8u * 4u);

    // Negative origins, rectangles past an edge, an empty one, and two whose origin plus size
    // exceeds a 32-bit int; a sum that wrapped to a negative number would look as if it were
    // inside.
    const std::vector<RectInt> outside = {{-1, 0, 1, 1},         {0, -1, 1, 1},        {15, 0, 2, 1},
                                          {0, 7, 1, 2},          {0, 0, 0, 1},         {0, 0, 17, 8},
                                          {2147483647, 0, 1, 1}, {1, 1, 2147483647, 1}};
    for (const RectInt& r : outside) {
        EXPECT_FALSE(device.ReadPixels(target, r, px))
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
        // px still held bytes from the earlier read, so a refusal has to clear it, or the caller
        // could take old pixels for new ones.
        EXPECT_TRUE(px.empty());
    }
    TargetId half = device.CreateTarget({4, 4, TextureFormat::RG16F});
    EXPECT_FALSE(device.ReadPixels(half, {0, 0, 1, 1}, px));
    TargetId msaa = device.CreateTarget({4, 4, TextureFormat::RGBA8, TextureFormat::None, 4});
    EXPECT_FALSE(device.ReadPixels(msaa, {0, 0, 1, 1}, px));
    // A refused read is recorded all the same, marked as failed, unlike a refused texture upload.
    EXPECT_FALSE(device.CallsOf(RenderCall::ReadPixels).back().succeeded);
    // An id that names no target throws, where the refusals above return false.
    EXPECT_THROW(device.ReadPixels(12345, {0, 0, 1, 1}, px), RenderError);
}

}  // namespace
}  // namespace Oradun::Engine::Render
