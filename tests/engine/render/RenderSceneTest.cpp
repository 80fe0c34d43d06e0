// The scene level of the renderer on the recording device: camera order and
// notifications, culling, variants, per-instance materials, the temporary
// pool, the pass queue, viewports, rays and matrices against hand values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/engine/TestContext.h"

namespace Oradun::Engine::Render {
namespace {

// Tolerance for single matrix elements and for the light direction. ExpectVec has a wider default
// of 1e-4 for points and directions that have gone through several transforms.
constexpr float kEps = 1e-5f;

void ExpectVec(const Vector3& got, const Vector3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The expected values are written row by row, so want[r][c] meets got.m[r][c] and a translation
// stands in the last column of the first three rows. The message names the element, since one
// wrong term usually breaks only one or two of the sixteen.
void ExpectMatrix(const Matrix4x4& got, const std::array<std::array<float, 4>, 4>& want) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got.m[r][c], want[static_cast<size_t>(r)][static_cast<size_t>(c)], kEps)
                << "m[" << r << "][" << c << "]";
        }
    }
}

// The result points into the call's own uniform list, so the call has to outlive it: keep the
// vector that Draws() returns in a variable before asking for a uniform. The first uniform of that
// name wins, and a null result means the draw did not carry it.
const UniformValue* FindUniform(const RecordedCall& call, const std::string& name) {
    for (const Uniform& u : call.draw.uniforms) {
        if (u.name == name) return &u.value;
    }
    return nullptr;
}

// A draw without _Color gives four times -1, a value no test uses as a colour, so "no colour"
// cannot be mistaken for black. A _Color that holds another type than Vec4Value makes std::get
// throw.
Vec4Value ColorOf(const RecordedCall& call) {
    const UniformValue* v = FindUniform(call, "_Color");
    return v ? std::get<Vec4Value>(*v) : Vec4Value{-1, -1, -1, -1};
}

// Each test gets a new context and scene drawing on a device that only records calls, so the
// checks read the call list and not pixels. The order of the members matters: scene and rs are
// references taken from t.ctx, so t must be constructed before them, and device comes first
// because members are destroyed in reverse order.
class RenderSceneTest : public ::testing::Test {
protected:
    // The body runs after the members exist. The 200 x 100 framebuffer gives a camera without a
    // target the aspect 2 that the matrix test counts on, and the shader directory has to be set
    // before a test looks up a shader by name.
    RenderSceneTest() {
        device.SetDefaultFramebufferSize(200, 100);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    }

    // Each call makes a new material, even for a colour used before. Boxes given separate calls
    // therefore stay separate draws, and a test that wants sharing or batching must hold on to one
    // pointer and pass it on.
    std::shared_ptr<Material> Unlit(Color c) {
        auto m = std::make_shared<Material>(rs.FindShader("Unlit"));
        m->SetMainColor(c);
        return m;
    }

    // The camera sits at the origin and looks along +z unless a test moves it, which is why
    // visible boxes have a positive z. With no target set it draws to the default framebuffer.
    Camera& AddCamera(const std::string& name, float depth, Vector3 position = {}) {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(position);
        Camera& c = o.AddComponent<Camera>();
        c.depth = depth;
        return c;
    }

    // The boxes share the fixture's single mesh, so two of them with the same material can be
    // merged into one instanced draw. Tests that count draws have to allow for that.
    MeshRenderer& AddBox(const std::string& name, Vector3 position, std::shared_ptr<Material> material,
                         int layer = 0) {
        SceneObject& o = scene.CreateObject(name);
        o.SetLayer(layer);
        o.GetTransform().SetPosition(position);
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(box);
        r.SetSharedMaterial(std::move(material));
        return r;
    }

    // Returns copies of the draws recorded since the last device.ClearCalls(), not just those of
    // the last frame. A test that looks at a later frame clears the calls first.
    std::vector<RecordedCall> Draws() const { return device.CallsOf(RenderCall::Draw); }

    RecordingRenderDevice device;  // outlives the context, which releases on it
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RenderScene& rs = RenderScene::Of(t.ctx);
    // A unit cube round its own origin, so a box placed at z = 5 reaches from 4.5 to 5.5. The
    // fixture holds this reference for the whole test, which keeps the mesh alive whatever the
    // renderers do.
    std::shared_ptr<Mesh> box = Mesh::Box({1, 1, 1});
};

// The cameras are added out of order so that the sorted result, -5, 0, 0, 1, cannot come from
// creation order. "Off" has the lowest depth and would lead the list if disabled cameras were
// taken along.
TEST_F(RenderSceneTest, CamerasRenderInDepthOrderBetweenTheirNotifications) {
    AddCamera("C", 1.0f);
    AddCamera("A", -5.0f);
    AddCamera("B1", 0.0f);
    AddCamera("B2", 0.0f);  // equal depth: after B1, enabled earlier
    Camera& off = AddCamera("Off", -10.0f);
    off.SetEnabled(false);
    std::vector<std::string> seen;
    auto a = rs.onPreCull.AddListener([&](Camera& c) { seen.push_back("pre " + c.Object().Name()); });
    auto b =
        rs.beginCameraRendering.AddListener([&](Camera& c) { seen.push_back("begin " + c.Object().Name()); });
    auto d = rs.onPostRender.AddListener([&](Camera& c) { seen.push_back("post " + c.Object().Name()); });
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"pre A", "begin A", "post A", "pre B1", "begin B1", "post B1",
                                        "pre B2", "begin B2", "post B2", "pre C", "begin C", "post C"}));
    // Immediate rendering works on a disabled camera, notifications included.
    seen.clear();
    // Called outside the loop's step, so the three notifications come from this direct call and
    // not from a frame.
    off.Render();
    EXPECT_EQ(seen, (std::vector<std::string>{"pre Off", "begin Off", "post Off"}));
    // A camera whose target is gone is logged; the others still draw.
    Camera& broken = AddCamera("Broken", 0.5f);
    // An id the device has not handed out. Depth 0.5 places this camera after B2 and before C, so
    // the "post C" checked below shows that the frame went on past the failure.
    broken.targetTexture = 9999;
    seen.clear();
    t.ctx.Loop().Step(0.02f);
    // The camera's name is looked for in the stack text of the log entry, not in its message: the
    // context "rendering camera" is attached to the exception there.
    EXPECT_TRUE(std::any_of(t.log.Lines().begin(), t.log.Lines().end(), [](const auto& l) {
        return l.type == ELogType::Exception &&
               l.stack.find("rendering camera \"Broken\"") != std::string::npos;
    }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "post C"), 1);
    // Switched off so that its failure does not repeat in the next frame, which looks at something
    // else.
    broken.SetEnabled(false);
    // A camera switched off by an earlier camera's notification does not draw.
    seen.clear();
    // A has the lowest depth of the enabled cameras, so C is still waiting when this listener
    // runs. The enabled state must be checked when a camera's turn comes; a list fixed at the
    // start of the frame would still draw C.
    auto stop = rs.onPostRender.AddListener([&](Camera& c) {
        if (c.Object().Name() == "A") scene.FindByName("C")->GetComponent<Camera>()->SetEnabled(false);
    });
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "pre C"), 0);
}

TEST_F(RenderSceneTest, CullsByLayerMaskAndViewAndQueuedDraws) {
    Camera& cam = AddCamera("Cam", 0.0f);
    // Two layers, one of them the top bit of the mask. The literals are unsigned because shifting
    // a signed 1 into bit 31 is not portable.
    cam.cullingMask = (1u << 3) | (1u << 31);
    AddBox("L0", {0, 0, 5}, Unlit({0, 0, 0, 1}), 0);
    // The red component serves as a label: the recording device keeps the number as it is given,
    // so 3 or 31 can be read back from _Color and tells which object was drawn.
    AddBox("L3", {0, 0, 5}, Unlit({3, 0, 0, 1}), 3);
    AddBox("L31", {0, 0, 5}, Unlit({31, 0, 0, 1}), 31);
    // Its layer 3 is in the mask, so only the view test can drop it. The inactive box after it
    // passes both mask and view, and only its object's state can keep it out.
    AddBox("Behind", {0, 0, -5}, Unlit({99, 0, 0, 1}), 3);  // outside the view
    MeshRenderer& hidden = AddBox("Inactive", {0, 0, 5}, Unlit({98, 0, 0, 1}), 3);
    hidden.Object().SetActive(false);
    rs.DrawMesh(box, Matrix4x4::Translate({0, 0, 6}), Unlit({7, 0, 0, 1}), 7);  // layer not in the mask
    rs.DrawMesh(box, Matrix4x4::Translate({0, 0, 6}), Unlit({4, 0, 0, 1}), 31, &cam);  // this camera only
    t.ctx.Loop().Step(0.02f);
    std::vector<float> drawn;
    for (const RecordedCall& c : Draws()) drawn.push_back(ColorOf(c)[0]);
    // Sorted because several boxes stand at the same distance and their order is not what this
    // test checks. What remains is 3 (L3), 4 (the queued draw for this camera) and 31 (L31).
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<float>{3, 4, 31}));
    // Queued draws last one frame.
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    // L3 and L31 come from renderers and are drawn again; the queued draw labelled 4 is gone,
    // which takes the count from three to two.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(RenderSceneTest, DrawsQueuedWhileACameraBeginsAreThatCamerasOnly) {
    // A trail rebuilt for each camera queues its mesh for every camera; the
    // second camera must not draw the first one's copy as well.
    const TargetId a = device.CreateTarget({16, 16, TextureFormat::RGBA8});
    const TargetId b = device.CreateTarget({16, 16, TextureFormat::RGBA8});
    // A target for each camera lets the id of BeginPass tell whose draws follow.
    AddCamera("A", 0.0f).targetTexture = a;
    AddCamera("B", 1.0f).targetTexture = b;
    auto trail = Unlit({1, 1, 1, 1});
    // The listener runs once for A and once for B and names no camera in DrawMesh. If the first
    // mesh stayed in the queue for everyone, B would draw both copies and the result would be {a,
    // 1}, {b, 2}.
    auto sub = rs.beginCameraRendering.AddListener([&](Camera&) {
        rs.DrawMesh(box, Matrix4x4::Translate({0, 0, 5}), trail, 0);
    });
    t.ctx.Loop().Step(0.02f);
    std::vector<std::pair<TargetId, int>> perTarget;
    for (const RecordedCall& c : device.Calls()) {
        if (c.kind == RenderCall::BeginPass) perTarget.push_back({c.id, 0});
        // A draw belongs to the pass begun last, so it is counted on the newest entry.
        if (c.kind == RenderCall::Draw) ++perTarget.back().second;
    }
    EXPECT_EQ(perTarget, (std::vector<std::pair<TargetId, int>>{{a, 1}, {b, 1}}));
}

// Three materials of one shader need only two programs: the undeclared keyword is dropped when the
// variant is chosen, so F shares P's program. The distances 5, 6 and 7 fix the draw order and with
// it the order in which the programs are created.
TEST_F(RenderSceneTest, KeywordVariantsArePickedPerMaterial) {
    AddCamera("Cam", 0.0f);
    auto plain = Unlit({1, 0, 0, 1});
    auto coloured = Unlit({0, 1, 0, 1});
    coloured->EnableKeyword("VERTEX_COLOR");
    auto foreign = Unlit({0, 0, 1, 1});
    foreign->EnableKeyword("NOT_DECLARED");  // no variant of its own
    AddBox("P", {0, 0, 5}, plain);
    AddBox("V", {0, 0, 6}, coloured);
    AddBox("F", {0, 0, 7}, foreign);
    t.ctx.Loop().Step(0.02f);
    const auto programs = device.CallsOf(RenderCall::CreateProgram);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].program.defines, std::vector<std::string>{});
    EXPECT_EQ(programs[1].program.defines, std::vector<std::string>{"VERTEX_COLOR"});
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    // Opaques front to back: P, V, F.
    EXPECT_EQ(draws[0].draw.program, programs[0].id);
    EXPECT_EQ(draws[1].draw.program, programs[1].id);
    EXPECT_EQ(draws[2].draw.program, programs[0].id);

    // A global keyword (fog) picks the variant of every material declaring it.
    auto lit = std::make_shared<Material>(rs.FindShader("Lit"));
    // Placed behind the other opaque boxes, so its draw is the last one and litDraws.back() finds
    // it.
    AddBox("Lit", {0, 0, 8}, lit);
    rs.Settings().fog = true;
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    const auto litPrograms = device.CallsOf(RenderCall::CreateProgram);
    // The programs made in the first frame are kept, and the Unlit materials need no new variant
    // for the fog. The one program created here is therefore the Lit shader's.
    ASSERT_EQ(litPrograms.size(), 1u);
    EXPECT_EQ(litPrograms[0].program.defines, std::vector<std::string>{"FOG_LINEAR"});
    const auto litDraws = Draws();  // kept: the uniform points into it
    const UniformValue* fog = FindUniform(litDraws.back(), "_FogParams");
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(std::get<Vec4Value>(*fog)[1], 300.0f);
}

TEST_F(RenderSceneTest, PerInstanceCopyLeavesTheSharedMaterialAlone) {
    AddCamera("Cam", 0.0f);
    auto shared = Unlit({1, 1, 1, 1});
    MeshRenderer& a = AddBox("A", {0, 0, 5}, shared);
    MeshRenderer& b = AddBox("B", {0, 0, 6}, shared);
    // The first GetMaterial call gives this renderer a copy of its own and puts it in the place of
    // the shared one. Edits through it reach only box A; changing SharedMaterial() instead would
    // change B as well.
    a.GetMaterial().SetMainColor({1, 0, 0, 1});
    a.GetMaterial().EnableKeyword("VERTEX_COLOR");  // the same copy again
    EXPECT_NE(a.SharedMaterial(), shared);
    EXPECT_EQ(b.SharedMaterial(), shared);
    EXPECT_EQ(shared->GetColor("_Color"), (Color{1, 1, 1, 1}));
    EXPECT_FALSE(shared->IsKeywordEnabled("VERTEX_COLOR"));
    t.ctx.Loop().Step(0.02f);
    const auto draws = Draws();
    // Two draws although both boxes began with one mesh and one material: after the copy the
    // materials differ, so they cannot be batched. A is nearer and comes first.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(ColorOf(draws[0]), (Vec4Value{1, 0, 0, 1}));
    EXPECT_EQ(ColorOf(draws[1]), (Vec4Value{1, 1, 1, 1}));
}

TEST_F(RenderSceneTest, TemporaryTargetsBalanceAfterAFrameAndAreReused) {
    Camera& cam = AddCamera("Cam", 0.0f);
    TargetId taken = 0;
    // Taken before the camera draws and given back after it, so the pool is balanced at the end of
    // the frame. The variable is overwritten each frame, which lets the test compare the ids of
    // two frames.
    auto pre = rs.onPreCull.AddListener([&](Camera&) { taken = rs.GetTemporary(64, 32, 16); });
    auto post = rs.onPostRender.AddListener([&](Camera&) { rs.ReleaseTemporary(taken); });
    t.ctx.Loop().Step(0.02f);
    const TargetId first = taken;
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);
    EXPECT_EQ(rs.TemporaryTargets().Free(), 1);
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(taken, first);
    // Two frames asked for the same size, but the device made one target: the second request was
    // met from the free list.
    EXPECT_EQ(device.CallsOf(RenderCall::CreateTarget).size(), 1u);
    EXPECT_FALSE(t.log.Contains("still taken"));

    // Unused, it goes after a few frames.
    cam.SetEnabled(false);
    // With the camera off, the listeners no longer take the target and its idle frames can add up.
    // One frame more than kKeepFrames is needed for the pool to destroy it.
    t.ctx.Loop().RunFrames(RenderTargetPool::kKeepFrames + 1, 0.02f);
    EXPECT_EQ(rs.TemporaryTargets().Free(), 0);
    EXPECT_EQ(device.LiveTargets(), 0u);

    // A target kept past the frame is reported once; a stray release is logged.
    const TargetId kept = rs.GetTemporary(8, 8);
    t.ctx.Loop().Step(0.02f);
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 1);
    EXPECT_EQ(std::count_if(t.log.Lines().begin(), t.log.Lines().end(),
                            [](const auto& l) { return l.message.find("still taken") != std::string::npos; }),
              1);
    rs.ReleaseTemporary(kept);
    // The second release of the same id is the stray one: the target is back in the pool by then,
    // so the call is only logged.
    rs.ReleaseTemporary(kept);
    EXPECT_TRUE(t.log.Contains("released but not taken"));
}

TEST_F(RenderSceneTest, PassesRunByEventNumberThenEnqueueOrder) {
    RenderPassQueue q;
    for (auto [event, name] : std::vector<std::pair<int, std::string>>{{550, "Refract"},
                                                                       {50, "Shadows"},
                                                                       {550, "Callbacks"},
                                                                       {250, "Opaques"},
                                                                       {1001, "Final"},
                                                                       {550, "Post"}}) {
        // No callback is needed, because this queue is sorted and read but its passes are not run.
        // The three entries at 550 are mixed in among the others, so their order at the end shows
        // that equal numbers keep the order of enqueueing.
        q.Enqueue(event, name, nullptr);
    }
    std::vector<std::string> order;
    for (const auto* p : q.Ordered()) order.push_back(p->name);
    EXPECT_EQ(order,
              (std::vector<std::string>{"Shadows", "Opaques", "Refract", "Callbacks", "Post", "Final"}));

    // In a camera: a pass at 300 runs between the default opaque (250) and
    // transparent (450) passes; SetViewport calls mark it in the recording.
    AddCamera("Cam", 0.0f);
    AddBox("Opaque", {0, 0, 5}, Unlit({1, 0, 0, 1}));
    auto glass = Unlit({0, 0, 1, 0.5f});
    glass->MakeTransparent();
    // The glass stands nearer than the opaque box, so sorting by distance alone, front to back,
    // would draw it first. It comes last because it belongs to the transparent pass.
    AddBox("Glass", {0, 0, 4}, glass);
    auto setup = rs.setupPasses.AddListener([](Camera&, RenderPassQueue& queue) {
        // A rectangle that the camera, which covers the whole framebuffer, would not set itself,
        // so the trace can tell this call from the camera's own viewport.
        queue.Enqueue(300, "Marker", [](PassContext& p) { p.device.SetViewport({1, 2, 3, 4}); });
    });
    t.ctx.Loop().Step(0.02f);
    std::vector<std::string> trace;
    for (const RecordedCall& c : device.Calls()) {
        // The opaque box has red 1 and the glass red 0, so the first colour component is enough to
        // tell them apart.
        if (c.kind == RenderCall::Draw) trace.push_back(ColorOf(c)[0] == 1 ? "opaque" : "glass");
        if (c.kind == RenderCall::SetViewport && c.rect == RectInt{1, 2, 3, 4}) trace.push_back("marker");
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"opaque", "marker", "glass"}));
}

TEST_F(RenderSceneTest, ViewportRectSetsPixelRectAspectAndClearsOnlyItsRect) {
    const TargetId target = device.CreateTarget({200, 100, TextureFormat::RGBA8, TextureFormat::Depth24});
    Camera& cam = AddCamera("Cam", 0.0f);
    cam.targetTexture = target;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 1, 0, 1};
    // Fractions of the 200 x 100 target: x = 0.5 * 200 = 100, y = 0.25 * 100 = 25, width 100 and
    // height 50, which gives the aspect 100 / 50 = 2.
    cam.rect = {0.5f, 0.25f, 0.5f, 0.5f};
    EXPECT_EQ(cam.PixelRect(), (RectInt{100, 25, 100, 50}));
    EXPECT_FLOAT_EQ(cam.Aspect(), 2.0f);
    // Before clamping this covers x from 150 to 350 and y from -100 to 50. Cut to the target, x
    // runs from 150 to 200 and y from 0 to 50.
    cam.rect = {0.75f, -1.0f, 1.0f, 1.5f};  // clamped to the target
    EXPECT_EQ(cam.PixelRect(), (RectInt{150, 0, 50, 50}));
    cam.rect = {0.5f, 0.25f, 0.5f, 0.5f};
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    const auto passes = device.CallsOf(RenderCall::BeginPass);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].id, target);
    EXPECT_FALSE(passes[0].clear.clearColor);  // BeginPass would clear the whole target
    EXPECT_FALSE(passes[0].clear.clearDepth);
    const auto viewports = device.CallsOf(RenderCall::SetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].rect, (RectInt{100, 25, 100, 50}));
    const auto draws = Draws();
    // The scene holds no objects, so the single draw can only be the clear. It carries the
    // background colour as _Color and stays inside the viewport set just before.
    ASSERT_EQ(draws.size(), 1u);  // the clear of the rect
    EXPECT_EQ(ColorOf(draws[0]), (Vec4Value{0, 1, 0, 1}));
    // The clearing draw must pass the depth test whatever depth the target already holds; with an
    // ordinary comparison older, nearer depths would keep their pixels.
    EXPECT_EQ(device.CallsOf(RenderCall::SetPipelineState).back().state.depthFunc, CompareFunc::Always);

    // The whole target: cleared by the pass itself.
    cam.rect = {};
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    ASSERT_EQ(device.CallsOf(RenderCall::BeginPass).size(), 1u);
    EXPECT_TRUE(device.CallsOf(RenderCall::BeginPass)[0].clear.clearColor);
    EXPECT_EQ(device.CallsOf(RenderCall::BeginPass)[0].clear.color, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_TRUE(Draws().empty());
}

// By hand, perspective: 1 / tan(45) = 1, divided by the aspect 2 gives 0.5; depth terms (3 + 1) /
// (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3. Orthographic: half height 2 gives 1 / 2, half width 2
// * 2 = 4 gives 1 / 4; depth terms -2 / (3 - 1) = -1 and -(3 + 1) / (3 - 1) = -2.
TEST_F(RenderSceneTest, MatricesMatchHandComputedOnes) {
    // fov 90, aspect 2, near 1, far 3.
    ExpectMatrix(PerspectiveMatrix(90.0f, 2.0f, 1.0f, 3.0f),
                 {{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -3}, {0, 0, -1, 0}}});
    // size 2 (half height), aspect 2, near 1, far 3.
    ExpectMatrix(OrthographicMatrix(2.0f, 2.0f, 1.0f, 3.0f),
                 {{{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -1, -2}, {0, 0, 0, 1}}});

    // Off the origin so that the view matrix has a translation to check: x and y lose 1 and 2,
    // while the flipped z becomes -(z - 3), hence the +3 in the last column.
    Camera& cam = AddCamera("Cam", 0.0f, {1, 2, 3});
    cam.fieldOfView = 90.0f;
    cam.nearClipPlane = 1.0f;
    cam.farClipPlane = 3.0f;
    // The default framebuffer is 200 x 100: aspect 2.
    ExpectMatrix(cam.ProjectionMatrix(), {{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -3}, {0, 0, -1, 0}}});
    cam.orthographic = true;
    cam.orthographicSize = 2.0f;
    ExpectMatrix(cam.ProjectionMatrix(), {{{0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -1, -2}, {0, 0, 0, 1}}});
    // The world's forward is the camera's -z; a translation only moves.
    ExpectMatrix(cam.WorldToCameraMatrix(), {{{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, -1, 3}, {0, 0, 0, 1}}});
    // Turned right (yaw 90): forward is +x, right is -z.
    cam.GetTransform().SetPosition({0, 0, 0});
    cam.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    ExpectVec(cam.WorldToCameraMatrix().MultiplyPoint3x4({5, 0, 0}), {0, 0, -5});
    ExpectVec(cam.WorldToCameraMatrix().MultiplyPoint3x4({0, 0, -1}), {1, 0, 0});
    ExpectVec(cam.WorldToCameraMatrix().MultiplyPoint3x4({0, 1, 0}), {0, 1, 0});
}

// With a 90 degree field of view and a square target, the view is one unit wide to each side at
// distance 1. Screen point (100, 50) lies on the right edge, so its ray runs along (1, 0, 1) /
// sqrt(2) and starts on the near plane at 0.5: (1 + 0.5, 2, 3 + 0.5). Point (0, 0) is the bottom
// left corner.
TEST_F(RenderSceneTest, ScreenPointRaysMatchHandComputedOnes) {
    const TargetId square = device.CreateTarget({100, 100, TextureFormat::RGBA8});
    Camera& cam = AddCamera("Cam", 0.0f, {1, 2, 3});
    cam.targetTexture = square;
    cam.fieldOfView = 90.0f;
    cam.nearClipPlane = 0.5f;
    const float d = 1.0f / std::sqrt(2.0f);
    const float e = 1.0f / std::sqrt(3.0f);
    struct Case {
        Vector2 screen;
        Vector3 origin;
        Vector3 direction;
    };
    for (const Case& c : std::vector<Case>{
             {{50, 50}, {1, 2, 3.5f}, {0, 0, 1}},
             {{100, 50}, {1.5f, 2, 3.5f}, {d, 0, d}},
             {{0, 0}, {0.5f, 1.5f, 3.5f}, {-e, -e, e}},
         }) {
        const Ray r = cam.ScreenPointToRay(c.screen);
        ExpectVec(r.origin, c.origin);
        ExpectVec(r.direction, c.direction);
    }
    // The third component is the distance along the camera's forward axis in world units, here 4 -
    // 3 = 1, and not a depth between 0 and 1. ScreenToWorldPoint takes it in the same form, so the
    // two calls undo each other.
    ExpectVec(cam.WorldToScreenPoint({2, 2, 4}), {100, 50, 1});
    ExpectVec(cam.ScreenToWorldPoint({100, 50, 1}), {2, 2, 4});
    // A viewport rect moves the screen points: the left half of the target.
    cam.rect = {0.0f, 0.0f, 0.5f, 1.0f};
    // The half rectangle is 50 x 100 and would give an aspect of 0.5. Fixing it at 1 keeps the 45
    // degrees to each side, so x = 50, now the right edge, gives the same direction as x = 100 did
    // before.
    cam.SetAspect(1.0f);
    ExpectVec(cam.ScreenPointToRay({50, 50}).direction, {d, 0, d});
    cam.ResetAspect();
    cam.rect = {};
    // Orthographic: parallel rays from the near plane.
    cam.orthographic = true;
    // The size is half the height, so at aspect 1 the top right corner lies 2 to the right and 2
    // up, on the near plane at 0.5.
    cam.orthographicSize = 2.0f;
    cam.GetTransform().SetPosition({0, 0, 0});
    const Ray corner = cam.ScreenPointToRay({100, 100});
    ExpectVec(corner.origin, {2, 2, 0.5f});
    ExpectVec(corner.direction, {0, 0, 1});
    // Turned right, the centre ray runs along +x.
    cam.orthographic = false;
    cam.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    ExpectVec(cam.ScreenPointToRay({50, 50}).direction, {1, 0, 0});
}

TEST_F(RenderSceneTest, ReplacementShaderDrawsOnlyMatchingTags) {
    Camera& cam = AddCamera("Cam", 0.0f);
    AddBox("Lit", {0, 0, 5}, std::make_shared<Material>(rs.FindShader("Lit")));
    AddBox("Unlit", {0, 0, 6}, Unlit({1, 1, 1, 1}));
    // The replacement carries RenderType Opaque. An object is drawn when its own shader has the
    // same value for the tag named in SetReplacementShader, which holds for Lit but not for Unlit.
    auto caster = rs.AddShader(ShaderSource::Parse(R"(@tag RenderType Opaque
uniform mat4 _ObjectToClip;
@vertex
layout(location = 0) in vec3 a_position;
void main() { gl_Position = _ObjectToClip * vec4(a_position, 1.0); }
@fragment
out vec4 o;
void main() { o = vec4(1.0); }
)",
                                                   "Caster"));
    cam.SetReplacementShader(caster, "RenderType");
    t.ctx.Loop().Step(0.02f);
    const auto programs = device.CallsOf(RenderCall::CreateProgram);
    // One program in all: Lit's own shader is not built while the replacement stands in for it.
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].program.name, "Caster");
    EXPECT_EQ(Draws().size(), 1u);  // the untagged unlit box is left out
    // No tag: every object, with the replacement.
    cam.SetReplacementShader(caster, "");
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    const auto draws = Draws();
    // The two boxes have different materials and the caster does not declare INSTANCED_TRANSFORM,
    // so they are drawn one by one. Both use the program from the first frame.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.program, programs[0].id);
    EXPECT_EQ(draws[1].draw.program, programs[0].id);
    cam.ResetReplacementShader();
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(device.CallsOf(RenderCall::CreateProgram).size(), 2u);  // Lit and Unlit
}

TEST_F(RenderSceneTest, ParticlesAndLinesDrawAsCameraFacingQuads) {
    Camera& cam = AddCamera("Cam", 0.0f);
    SceneObject& fx = scene.CreateObject("Fx");
    auto& particles = fx.AddComponent<ParticleSystemComponent>();
    auto& pr = fx.AddComponent<ParticleSystemRenderer>();
    auto additive = Unlit({1, 1, 1, 1});
    additive->EnableKeyword("VERTEX_COLOR");
    additive->MakeTransparent();
    pr.SetSharedMaterial(additive);
    EmitParams at;
    at.position = Vector3{0, 0, 5};
    at.startSize = 2.0f;
    particles.System().Emit(at, 3);
    SceneObject& beam = scene.CreateObject("Beam");
    auto& line = beam.AddComponent<LineRendererComponent>();
    line.SetSharedMaterial(Unlit({0, 1, 0, 1}));
    line.Line().SetPositions(std::vector<Vector3>{{0, 0, 4}, {0, 1, 4}, {1, 1, 4}});
    // A step of zero time, so the particles neither age nor move between being emitted and being
    // drawn.
    t.ctx.Loop().Step(0.0f);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.count, 12);  // the line (opaque): 2 segments, 2 triangles each
    EXPECT_EQ(draws[1].draw.count, 18);  // 3 particles, 2 triangles each
    EXPECT_EQ(device.CallsOf(RenderCall::SetPipelineState).back().state.blend.enabled, true);

    // A wide strip may twist where it turns away from the view, so lines
    // cull no faces; across the view its triangles are clockwise on screen.
    const auto states = device.CallsOf(RenderCall::SetPipelineState);
    // The last state belongs to the transparent particles, so the one before it is the line's.
    EXPECT_EQ(states[states.size() - 2].state.cull, CullMode::Off);
    // Five points make four segments of two triangles, which gives the 24 indices. The last two
    // points lie deeper, so the strip also turns away from the screen plane.
    line.Line().SetPositions(std::vector<Vector3>{{0, 0, 4}, {0, 1, 4}, {1, 1, 4}, {1, 0, 5}, {-1, -1, 5}});
    auto strip = line.MeshFor(cam);
    ASSERT_NE(strip, nullptr);
    const auto& idx = strip->Indices(0);
    ASSERT_EQ(idx.size(), 24u);
    for (size_t i = 0; i < idx.size(); i += 3) {
        const Vector3 a = cam.WorldToScreenPoint(strip->Vertices()[idx[i]]);
        const Vector3 b = cam.WorldToScreenPoint(strip->Vertices()[idx[i + 1]]);
        const Vector3 c = cam.WorldToScreenPoint(strip->Vertices()[idx[i + 2]]);
        // Twice the signed area of the triangle on screen. Screen y grows upwards, so a negative
        // value means clockwise.
        EXPECT_LT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.0f) << "triangle " << i / 3;
    }

    // A quad faces the camera: corners along its right and up, clockwise.
    Mesh quad;
    // The vectors are the camera's right and up. The size 1 counts from the centre to each side:
    // corner 0 is centre - right - up = (0, -1, 5 + 1), and corner 2 is centre + right + up = (0,
    // 1, 5 - 1).
    BuildBillboards(quad, {{{0, 0, 5}, 1.0f, {1, 0, 0, 1}, 0.0f}}, {0, 0, -1}, {0, 1, 0});
    ASSERT_EQ(quad.Vertices().size(), 4u);
    ExpectVec(quad.Vertices()[0], {0, -1, 6});
    ExpectVec(quad.Vertices()[2], {0, 1, 4});
    // Clockwise from the bottom left, corner 1 is the top left (0, 1, 6). The edges are then (0,
    // 2, 0) and (0, 2, -2), and their cross product is (-4, 0, 0).
    const Vector3 n =
        Vector3::Cross(quad.Vertices()[1] - quad.Vertices()[0], quad.Vertices()[2] - quad.Vertices()[0]);
    // A camera looking along +x (right = -z) sees the front: the normal points back at it.
    EXPECT_LT(n.x, 0.0f);
}

TEST_F(RenderSceneTest, BlitDrawsThroughTheMaterialPasses) {
    auto blit = rs.FindShader("Blit");
    // Each shader in the list is one pass of the material, so the same shader twice gives two
    // passes without a second program source.
    Material twoPass(std::vector<std::shared_ptr<Shader>>{blit, blit}, "Blur");
    twoPass.SetVector("_Params", {1, 2, 3, 4});
    const TargetId src = device.CreateTarget({32, 32, TextureFormat::RGBA8});
    const TargetId dst = device.CreateTarget({16, 16, TextureFormat::RGBA8});
    // Without a pass number every pass runs, two draws here. Both sample the source given by the
    // caller and not the output of the pass before, and each is one triangle of three vertices.
    rs.Blit(device.ColorTexture(src), dst, twoPass);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(device.CallsOf(RenderCall::BeginPass).back().id, dst);
    for (const auto& d : draws) {
        ASSERT_EQ(d.draw.textures.size(), 1u);
        EXPECT_EQ(d.draw.textures[0].texture, device.ColorTexture(src));
        EXPECT_EQ(d.draw.count, 3);
    }
    device.ClearCalls();
    rs.Blit(device.ColorTexture(src), dst, twoPass, 1);
    EXPECT_EQ(Draws().size(), 1u);
    // Passes count from 0, so 1 was the last valid number for this material. A number past the end
    // is reported in the log and does not throw.
    rs.Blit(device.ColorTexture(src), dst, twoPass, 2);
    EXPECT_TRUE(t.log.Contains("has no pass 2"));
}

TEST_F(RenderSceneTest, MeshesUploadOnceAndAgainOnlyAfterAChange) {
    AddCamera("Cam", 0.0f);
    // A mesh of the test's own, because the fixture never lets go of its box and the release at
    // the end could not happen. It replaces the box before the first frame, so the box is not
    // uploaded and does not disturb the buffer counts.
    auto mesh = Mesh::Box({1, 1, 1});
    MeshRenderer& r = AddBox("Box", {0, 0, 5}, Unlit({1, 1, 1, 1}));
    r.SetMesh(mesh);
    t.ctx.Loop().RunFrames(3, 0.02f);
    EXPECT_EQ(device.CallsOf(RenderCall::CreateBuffer).size(), 2u);  // vertices, indices
    EXPECT_TRUE(device.CallsOf(RenderCall::UpdateBuffer).empty());
    // There must be one colour for each vertex. Changing only the colours still updates both
    // buffers, vertices and indices, since the mesh is uploaded again as a whole.
    mesh->SetColors(std::vector<Color>(mesh->Vertices().size(), Color{}));
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(device.CallsOf(RenderCall::UpdateBuffer).size(), 2u);
    // One normal does not match the box's vertex count. The next line uses index 24, one past the
    // last of its 24 vertices (four for each of six faces). Both are refused when they are set,
    // before a frame could draw them.
    EXPECT_THROW(mesh->SetNormals({{0, 1, 0}}), RenderError);
    EXPECT_THROW(mesh->SetIndices({0, 1, 24}), RenderError);
    // A mesh nobody holds leaves the device at the end of the frame.
    r.SetMesh(nullptr);
    // The renderer and this variable are the two holders. Both must let go before the next step,
    // or the buffers stay on the device.
    mesh.reset();
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(device.CallsOf(RenderCall::DestroyBuffer).size(), 2u);
}

TEST_F(RenderSceneTest, QualityLevelsAndLightsAreGlobals) {
    std::vector<std::pair<int, int>> changes;
    // The listener gets the new level first and the old one second. From level 0, 2 gives {2, 0};
    // 7 is clamped to 2 and tells nobody; -1 is clamped to 0 and gives {0, 2}.
    auto sub = rs.qualityLevelChanged.AddListener([&](int n, int o) { changes.push_back({n, o}); });
    rs.SetQualityLevel(2);
    rs.SetQualityLevel(7);  // clamped to the last level: no change
    rs.SetQualityLevel(-1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 0}, {0, 2}}));
    rs.SetQualityLevel(1);
    // The global is written by the call itself, so it can be read before a frame has run.
    EXPECT_EQ(std::get<int>(*rs.Globals().FindValue("_QualityLevel")), 1);

    AddCamera("Cam", 0.0f);
    SceneObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));  // pointing down
    Light& l = sun.AddComponent<Light>();
    l.color = {1, 0.5f, 0, 1};
    l.intensity = 2.0f;
    SceneObject& lamp = scene.CreateObject("Lamp");
    lamp.GetTransform().SetPosition({1, 2, 3});
    Light& p = lamp.AddComponent<Light>();
    p.type = LightType::Point;
    p.range = 4.0f;
    AddBox("Lit", {0, 0, 5}, std::make_shared<Material>(rs.FindShader("Lit")));
    t.ctx.Loop().Step(0.02f);
    ASSERT_EQ(Draws().size(), 1u);
    // A copy that lives to the end of the test, because FindUniform returns pointers into it.
    const RecordedCall draw = Draws()[0];
    const Vec4Value dir = std::get<Vec4Value>(*FindUniform(draw, "_MainLightDirection"));
    // The uniform holds the way the light travels: forward +z turned down by 90 degrees is -y. A
    // direction towards the light would have +1 here.
    EXPECT_NEAR(dir[1], -1.0f, kEps);
    // The colour times the intensity: 1 * 2, 0.5 * 2 and 0 * 2. Alpha is left out of the product
    // and stays 1.
    EXPECT_EQ(std::get<Vec4Value>(*FindUniform(draw, "_MainLightColor")), (Vec4Value{2, 1, 0, 1}));
    EXPECT_EQ(std::get<int>(*FindUniform(draw, "_PointLightCount")), 1);
    // The fourth component carries the range, so position (1, 2, 3) and range 4 travel in one
    // vector.
    EXPECT_EQ(std::get<Vec4Value>(*FindUniform(draw, "_PointLightPosition0")), (Vec4Value{1, 2, 3, 4}));
}

TEST_F(RenderSceneTest, TemplatesMakeCamerasThatRender) {
    // The component types must be registered before the template is parsed, since Parse looks the
    // names "Camera" and "Light" up in this registry.
    RegisterRenderComponents(scene.Types());
    const ObjectTemplate tmpl = ObjectTemplate::Parse(
        R"({"name": "Cam", "components": [{"type": "Camera", "fields": {"depth": -3, "fieldOfView": 40,
            "orthographic": true, "orthographicSize": 2, "nearClipPlane": 1, "farClipPlane": 50}},
            {"type": "Light", "fields": {"intensity": 0.5, "range": 3}}]})",
        scene.Types(), "test");
    SceneObject* made = Instantiate(scene, tmpl);
    ASSERT_NE(made, nullptr);
    Camera* cam = made->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->depth, -3.0f);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->farClipPlane, 50.0f);
    EXPECT_EQ(made->GetComponent<Light>()->range, 3.0f);
    // No frame has run yet: a component made from a template joins the render scene's lists at
    // instantiation, just like one added by hand.
    EXPECT_EQ(rs.Cameras().size(), 1u);
    EXPECT_EQ(rs.Lights().size(), 1u);
}

// Equal draws (one mesh's sub-mesh, one material, a shader declaring
// INSTANCED_TRANSFORM) become one instanced draw with the matrices as
// per-instance attributes. An opaque batch stands where its nearest member
// stood front to back; transparent draws batch only when they follow each
// other back to front; other materials, dynamic meshes and shaders without
// the keyword draw alone; switched off, every object draws by itself.
TEST_F(RenderSceneTest, EqualDrawsBatchIntoInstancedDraws) {
    AddCamera("Cam", 0.0f);
    auto red = Unlit({1, 0, 0, 1});
    auto green = Unlit({0, 1, 0, 1});
    AddBox("R1", {0, 0, 3}, red);
    AddBox("G1", {0, 0, 4}, green);
    AddBox("R2", {0, 0, 5}, red);
    // The farthest of the opaque boxes, yet drawn in the first batch because R1 at distance 3 sets
    // the place for all three reds.
    AddBox("R3", {1, 0, 9}, red);
    AddBox("G2", {0, 0, 6}, green);
    auto glass = Unlit({0, 0, 1, 0.5f});
    glass->MakeTransparent();
    auto smoke = Unlit({1, 1, 1, 0.5f});
    smoke->MakeTransparent();
    AddBox("T1", {0, 0, 10}, glass);
    AddBox("T2", {0, 0, 11}, smoke);  // between the two glasses back to front
    AddBox("T3", {0, 0, 12}, glass);
    AddBox("T4", {0, 0, 13}, glass);
    auto plain = std::make_shared<Material>(rs.AddShader(ShaderSource::Parse(
        "uniform mat4 _ObjectToClip;\n@vertex\nlayout(location = 0) in vec3 a_position;\n"
        "void main() { gl_Position = _ObjectToClip * vec4(a_position, 1.0); }\n@fragment\n"
        "layout(location = 0) out vec4 o_color;\nvoid main() { o_color = vec4(1.0); }\n",
        "Plain")));
    AddBox("P1", {0, 0, 7}, plain);
    AddBox("P2", {0, 0, 8}, plain);
    t.ctx.Loop().Step(0.02f);
    std::vector<std::pair<Vec4Value, int>> seen;
    for (const RecordedCall& d : Draws()) seen.push_back({ColorOf(d), d.draw.instances});
    const Vec4Value none{-1, -1, -1, -1};
    // Eleven boxes become seven draws. Opaque: three reds at 3, two greens at 4, then P1 and P2
    // alone, without a _Color. Transparent from the back: T4 and T3 are neighbours and merge,
    // while T2 stands between them and T1, so T1 cannot join without breaking the blending order.
    EXPECT_EQ(seen, (std::vector<std::pair<Vec4Value, int>>{{{1, 0, 0, 1}, 3},
                                                            {{0, 1, 0, 1}, 2},
                                                            {none, 1},
                                                            {none, 1},
                                                            {{0, 0, 1, 0.5f}, 2},
                                                            {{1, 1, 1, 0.5f}, 1},
                                                            {{0, 0, 1, 0.5f}, 1}}));
    // The instanced draws read their matrices at 5..8, one per instance,
    // one after the other in one buffer, with the keyword's variant.
    const auto draws = Draws();
    const DrawCall& reds = draws[0].draw;
    const DrawCall& greens = draws[1].draw;
    ASSERT_EQ(reds.attributes.size(), 7u) << "position, uv, normal and four matrix columns";
    for (int c = 0; c < 4; ++c) {
        const VertexAttribute& a = reds.attributes[size_t(3 + c)];
        EXPECT_EQ(a.location, 5 + c);
        EXPECT_EQ(a.divisor, 1);
        EXPECT_EQ(a.stride, 64);
        EXPECT_EQ(a.offset, 16 * c);
        // A matrix takes 4 columns of 16 bytes, 64 in all. The three reds fill the first 192 bytes
        // of the shared buffer, so the greens begin at 3 * 64 and column c lies 16 * c further on.
        EXPECT_EQ(greens.attributes[size_t(3 + c)].offset, 3 * 64 + 16 * c);
        EXPECT_EQ(greens.attributes[size_t(3 + c)].buffer, a.buffer);
    }
    // The matrices come from the instance attributes, so the uniform of the plain variant is not
    // sent.
    EXPECT_EQ(FindUniform(draws[0], "_ObjectToClip"), nullptr);
    EXPECT_NE(device.VertexText(reds.program).find("#define INSTANCED_TRANSFORM"), std::string::npos);
    // Draw 5 is the smoke box, a batch of one: it keeps the plain variant, although its shader has
    // the instanced one too.
    EXPECT_EQ(device.VertexText(draws[5].draw.program).find("#define INSTANCED_TRANSFORM"),
              std::string::npos);

    rs.SetInstancing(false);
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(Draws().size(), 11u);
    for (const RecordedCall& d : Draws()) EXPECT_EQ(d.draw.instances, 1);
}

// Objects made from templates draw with the render scene's shared looks: a
// primitive mesh of the named shape, size and centre, a built-in material
// of the named colour; equal looks share one mesh and one material.
TEST_F(RenderSceneTest, TemplatesMakeRenderersWithSharedPrimitivesAndMaterials) {
    RegisterRenderComponents(scene.Types());
    RegisterEffectsComponents(scene.Types());
    AddCamera("Cam", 0.0f);
    const ObjectTemplate tmpl = ObjectTemplate::Parse(
        R"({"name": "Part", "position": [0, 0, 6], "components": [{"type": "MeshRenderer", "fields": {
            "mesh": "Box", "size": [1, 2, 3], "center": [0, 1, 0], "material": "Lit",
            "color": [1, 0.5, 0]}}],
            "children": [{"name": "Barrel", "components": [{"type": "MeshRenderer", "fields": {
            "mesh": "Cylinder", "size": [0.2, 1, 0.2], "material": "Unlit"}}]},
            {"name": "Flash", "components": [{"type": "ParticleSystemComponent"},
            {"type": "ParticleSystemRenderer", "fields": {"material": "Glow"}}]}]})",
        scene.Types(), "test");
    SceneObject* a = Instantiate(scene, tmpl);
    SceneObject* b = Instantiate(scene, tmpl);
    ASSERT_TRUE(a && b);
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_TRUE(ra && rb && ra->GetMesh() && ra->SharedMaterial());
    EXPECT_EQ(ra->GetMesh(), rb->GetMesh());
    // Compared as pointers: equal fields must lead to the same objects, or the two copies could
    // not be batched further down.
    EXPECT_EQ(ra->SharedMaterial(), rb->SharedMaterial());
    // Size (1, 2, 3) round centre (0, 1, 0): y runs from 1 - 1 = 0 to 1 + 1 = 2, while x and z lie
    // evenly round zero.
    ExpectVec(ra->GetMesh()->LocalBounds().min, {-0.5f, 0.0f, -1.5f});
    ExpectVec(ra->GetMesh()->LocalBounds().max, {0.5f, 2.0f, 1.5f});
    const auto* barrel = a->GetTransform().Find("Barrel")->Object().GetComponent<MeshRenderer>();
    ExpectVec(barrel->GetMesh()->LocalBounds().max, {0.1f, 0.5f, 0.1f});
    const auto* flash = a->GetTransform().Find("Flash")->Object().GetComponent<ParticleSystemRenderer>();
    ASSERT_TRUE(flash->SharedMaterial());
    EXPECT_EQ(flash->SharedMaterial()->State().blend.dst, BlendFactor::One) << "glow adds";
    EXPECT_EQ(flash->SharedMaterial()->Keywords().count("VERTEX_COLOR"), 1u);

    t.ctx.Loop().Step(0.02f);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "the parts and the barrels, batched; the flashes have no particles";
    int lit = 0;
    for (const RecordedCall& d : draws) {
        EXPECT_EQ(d.draw.instances, 2);
        // The program's text tells the two draws apart: only the lit one reads the main light's
        // direction. The count after the loop makes sure that exactly one draw passed this filter,
        // so the colour check cannot be skipped unnoticed.
        if (device.FragmentText(d.draw.program).find("_MainLightDirection") == std::string::npos) continue;
        ++lit;
        // The template gives three colour components, and alpha is filled in as 1.
        EXPECT_EQ(ColorOf(d), (Vec4Value{1, 0.5f, 0, 1}));
    }
    EXPECT_EQ(lit, 1);

    // Unknown names draw nothing and are logged once.
    const ObjectTemplate odd = ObjectTemplate::Parse(
        R"({"name": "Odd", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Torus",
            "material": "Chrome"}}]})",
        scene.Types(), "test");
    for (int i = 0; i < 3; ++i) ASSERT_NE(Instantiate(scene, odd), nullptr);
    // Three objects with two unknown names each would make six entries; one per name leaves two.
    EXPECT_EQ(t.log.Count(ELogType::Error), 2u);
    EXPECT_EQ(scene.FindByName("Odd")->GetComponent<MeshRenderer>()->GetMesh(), nullptr);
}

// A scene that does not render (no shader directory) makes no materials and
// logs nothing: templates with looks instantiate anywhere.
TEST(RenderSceneLooks, NoShaderDirectoryMeansNoMaterialAndNoError) {
    // A context of its own and not the fixture, whose constructor would set a device and the
    // shader directory.
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RegisterRenderComponents(scene.Types());
    const ObjectTemplate tmpl = ObjectTemplate::Parse(
        R"({"name": "Part", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Box",
            "material": "Lit"}}]})",
        scene.Types(), "test");
    SceneObject* made = Instantiate(scene, tmpl);
    ASSERT_NE(made, nullptr);
    // The mesh is plain geometry and needs neither device nor shaders, so it is made all the same.
    EXPECT_NE(made->GetComponent<MeshRenderer>()->GetMesh(), nullptr);
    EXPECT_EQ(made->GetComponent<MeshRenderer>()->SharedMaterial(), nullptr);
    EXPECT_EQ(t.log.Count(ELogType::Error), 0u);
}

// Primitive meshes wind clockwise seen from outside (the engine's
// convention) and their normals point out.
TEST(RenderSceneLooks, PrimitivesFaceOutward) {
    for (const auto& mesh : {Mesh::Box({1, 2, 3}), Mesh::Cylinder({1, 2, 0.5f}, 12)}) {
        const auto& v = mesh->Vertices();
        const auto& idx = mesh->Indices(0);
        ASSERT_FALSE(idx.empty());
        for (size_t i = 0; i < idx.size(); i += 3) {
            const Vector3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
            // In a convex body round the origin, the middle of a triangle, seen as a vector,
            // points out through that triangle. It is therefore enough to ask for a positive dot
            // product, both with the normal from the winding and with the stored one.
            const Vector3 out = (a + b + c) * (1.0f / 3.0f);  // the centre is the origin
            EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), out), 0.0f) << "triangle " << i / 3;
            EXPECT_GT(Vector3::Dot(mesh->Normals()[idx[i]], out), 0.0f) << "triangle " << i / 3;
        }
    }
    const auto cylinder = Mesh::Cylinder({1, 2, 0.5f}, 12);
    // The three sizes are full extents, so the bounds are half of each to either side: 0.5, 1 and
    // 0.25. The cross-section may be an ellipse.
    ExpectVec(cylinder->LocalBounds().min, {-0.5f, -1.0f, -0.25f});
    ExpectVec(cylinder->LocalBounds().max, {0.5f, 1.0f, 0.25f});
}

}  // namespace
}  // namespace Oradun::Engine::Render
