// The forward renderer's per-camera decisions on the recording device: the
// whole Setup table as the ordered pass list each camera runs, the targets
// it makes, the shadow keywords, culling parameters and the pool's balance.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Light.h"
#include "engine/render/RecordingRenderDevice.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "render/forward/ForwardRenderer.h"
#include "tests/support/engine/TestContext.h"

namespace Oradun::Render {
namespace {

using namespace Engine;
using namespace Engine::Render;
using Passes = std::vector<std::string>;

// A feature adding one pass at an event (a pass after rendering keeps the
// post-processing picture intermediate).
class PassAt : public RendererFeature {
public:
    // Takes the event as a number, so a case can place the pass anywhere in the order. The pass
    // body is empty, because its presence in the queue is what changes the plan.
    explicit PassAt(int event) : event_(event) {}
    void AddRenderPasses(RenderPassQueue& queue, const CameraData&) override {
        queue.Enqueue(event_, "Feature", [](PassContext&) {});
    }

private:
    int event_;
};

// Runs the pipeline on a recording device and keeps, for each camera, the pass list of its latest
// setup. Tests first adjust data, then call MakePipeline, add cameras and step the loop; they
// check the lists in seen or the calls the device recorded.
class ForwardSetupTest : public ::testing::Test {
protected:
    // The device and shader directory are set before the first FindShader call. The 200 by 100
    // window size is the one the final blit's rectangle is checked against later.
    ForwardSetupTest() {
        device.SetDefaultFramebufferSize(200, 100);
        rs.SetDevice(&device);
        rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        data->shaders.blitPS = rs.FindShader("Blit");
        data->shaders.samplingPS = rs.FindShader("Blit");
        data->shaders.copyDepthPS = rs.FindShader("CopyDepth");
    }

    // Builds the pipeline from the current data and hooks the snoop on behind it. The order
    // matters: a listener added before the pipeline's would see the queue before the pipeline had
    // filled it.
    void MakePipeline(PipelineAbilities abilities = {}) {
        pipeline = std::make_unique<ForwardPipeline>(rs, data, abilities);
        // After the pipeline's: sees the queue it filled.
        snoop = rs.setupPasses.AddListener([this](Camera& c, RenderPassQueue& q) {
            // Keyed by object name, so cameras in one test need different names or they overwrite
            // each other's list.
            Passes& out = seen[c.Object().Name()];
            // A camera set up again replaces its list, so after several frames only the latest one
            // is kept.
            out.clear();
            for (const RenderPassQueue::Pass* p : q.Ordered()) {
                // Event and name together, such as "500 Copy Color", so a pass that keeps its name
                // but moves to another event fails as well.
                out.push_back(std::to_string(p->event) + " " + p->name);
            }
        });
    }

    // Clears with a solid colour, so no skybox pass turns up unless a test asks for one. The depth
    // sets the place among the cameras, lower ones first.
    Camera& AddCamera(const std::string& name, float depth = 0.0f) {
        SceneObject& o = scene.CreateObject(name);
        Camera& c = o.AddComponent<Camera>();
        c.depth = depth;
        c.clearFlags = CameraClearFlags::SolidColor;
        return c;
    }

    // Steps one frame and returns the named camera's passes. The lists are emptied first, so a
    // camera that was not set up in this frame gives an empty list, not the one from an earlier
    // frame.
    Passes Frame(const std::string& camera) {
        seen.clear();
        t.ctx.Loop().Step(0.02f);
        return seen[camera];
    }

    // Declared first so that it is destroyed last: the render scene inside the context holds a
    // pointer to it.
    RecordingRenderDevice device;
    // Has to come before scene and rs, which are references to modules of this context.
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    RenderScene& rs = RenderScene::Of(t.ctx);
    std::shared_ptr<ZEMForwardRendererData> data = std::make_shared<ZEMForwardRendererData>();
    std::unique_ptr<ForwardPipeline> pipeline;
    // Held as a member so that the subscription lasts for the whole test, and declared after the
    // pipeline so that it goes first.
    Subscription snoop;
    std::map<std::string, Passes> seen;
};

// The baseline for the other cases. Both passes at 550 keep a fixed order, refract before the
// callbacks.
const Passes kPlain = {"250 Render Opaques", "450 Render Transparents", "550 Render Refract",
                       "550 Render Object Callbacks"};

// One row: the change to a plain camera and the complete pass list it must lead to.
struct SetupCase {
    const char* what;
    // Called before the pipeline is built, so changes to the renderer data and the abilities are
    // there from the start. Rows leave the arguments they don't need unnamed.
    std::function<void(ForwardCameraData&, Camera&, ZEMForwardRendererData&, PipelineAbilities&)> set;
    Passes want;
};

// Runs each row in a world of its own and compares the whole list, so an extra, missing or moved
// pass fails. Reading a row against kPlain shows what its setting costs: a "Final Blit" at 1001
// means that the camera drew into an intermediate first.
TEST_F(ForwardSetupTest, EachCameraSettingGivesItsPassList) {
    const std::vector<SetupCase> cases = {
        {"a plain camera on the window draws there, nothing copied or blitted",
         [](auto&, auto&, auto&, auto&) {}, kPlain},
        {"the opaque texture is copied after the transparents and before the refract pass",
         [](ForwardCameraData& d, auto&, auto&, auto&) { d.requiresOpaqueTexture = true; },
         {"250 Render Opaques", "450 Render Transparents", "500 Copy Color", "550 Render Refract",
          "550 Render Object Callbacks", "1001 Final Blit"}},
        {"a depth texture is copied after the opaques",
         [](ForwardCameraData& d, auto&, auto&, auto&) { d.requiresDepthTexture = true; },
         {"250 Render Opaques", "300 Copy Depth", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "1001 Final Blit"}},
        {"a multisampled depth cannot be copied: a prepass draws it",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // With one sample this request gives a copy at 300; with four, the objects are drawn
             // into the depth at 150 instead. The final blit stays, as multisampling needs an
             // intermediate anyway.
             d.requiresDepthTexture = true;
             d.msaaSamples = 4;
         },
         {"150 Depth Prepass", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "1001 Final Blit"}},
        {"without copies or depth render textures the depth comes from a prepass",
         [](ForwardCameraData& d, auto&, auto&, PipelineAbilities& a) {
             // No final blit here, unlike the copied depth: the prepass fills the depth texture on
             // its own and the colour can go straight to the window.
             d.requiresDepthTexture = true;
             a.copyTextureSupport = false;
             a.supportsDepthRenderTextures = false;
         },
         {"150 Depth Prepass", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks"}},
        {"MSAA without automatic resolve draws into an intermediate and blits it",
         [](ForwardCameraData& d, auto&, auto&, auto&) { d.msaaSamples = 4; },
         {"250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "1001 Final Blit"}},
        {"MSAA with automatic resolve draws on the window",
         [](ForwardCameraData& d, auto&, auto&, PipelineAbilities& a) {
             // The same four samples as in the row above; the ability alone removes the
             // intermediate and with it the blit.
             d.msaaSamples = 4;
             a.automaticMsaaResolve = true;
         },
         kPlain},
        {"post-processing resolves into the camera target: no final blit",
         [](ForwardCameraData& d, auto&, auto&, auto&) { d.renderPostProcessing = true; },
         {"150 Color Grading Lut", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "550 Post Processing"}},
        {"post-processing with FXAA ends in the final post pass",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // The picture stays intermediate after the post-processing at 550, because the final
             // pass at 1001 still has to read it. That pass writes the camera target itself and so
             // stands in for the final blit.
             d.renderPostProcessing = true;
             d.antialiasing = AntialiasingMode::FastApproximateAntialiasing;
         },
         {"150 Color Grading Lut", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "550 Post Processing", "1001 Final Post Processing"}},
        {"FXAA without post-processing is no final post pass",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // The antialiasing mode takes effect only together with post-processing; alone it
             // leaves the plain list unchanged.
             d.antialiasing = AntialiasingMode::FastApproximateAntialiasing;
         },
         kPlain},
        {"transparents that receive no shadows get the settings pass first",
         [](auto&, auto&, ZEMForwardRendererData& r, auto&) { r.shadowTransparentReceive(false); },
         {"250 Render Opaques", "450 Transparent Settings Pass", "450 Render Transparents",
          "550 Render Refract", "550 Render Object Callbacks"}},
        {"a capture action keeps the picture intermediate for the capture pass",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // The action does nothing when called. Having one in the list is enough to add the
             // capture pass at 1000 and the intermediate it reads.
             d.captureActions.push_back([](TargetId, RenderDevice&) {});
         },
         {"250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "1000 Capture Pass", "1001 Final Blit"}},
        {"capture after post-processing still reaches the camera target",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // Post-processing alone would resolve into the camera target at 550. The capture at
             // 1000 needs the picture after that, so the resolve moves to the blit at 1001.
             d.renderPostProcessing = true;
             d.captureActions.push_back([](TargetId, RenderDevice&) {});
         },
         {"150 Color Grading Lut", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "550 Post Processing", "1000 Capture Pass", "1001 Final Blit"}},
        {"a feature pass after rendering keeps post-processing intermediate",
         [](ForwardCameraData& d, auto&, ZEMForwardRendererData& r, auto&) {
             // AfterRendering is event 1000, later than the post-processing at 550, so
             // post-processing must leave its result where the feature can still use it.
             d.renderPostProcessing = true;
             r.rendererFeatures.push_back(std::make_shared<PassAt>(RenderPassEvent::AfterRendering));
         },
         {"150 Color Grading Lut", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "550 Post Processing", "1000 Feature", "1001 Final Blit"}},
        {"the skybox is drawn for a camera clearing with it once a sky is set",
         [](auto&, Camera& c, auto&, auto&) { c.clearFlags = CameraClearFlags::Skybox; },
         {"250 Render Opaques", "350 Draw Skybox", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks"}},
        {"a preview camera never makes an intermediate colour; its depth is a prepass",
         [](ForwardCameraData& d, auto&, auto&, auto&) {
             // For an ordinary camera the same depth request gives a copy at 300 and a final blit.
             // A preview keeps drawing on its target, so there is nothing to copy from and the
             // depth is drawn at 150.
             d.isPreview = true;
             d.requiresDepthTexture = true;
         },
         {"150 Depth Prepass", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks"}},
        {"main-light shadows come first when the pipeline has them",
         [](auto&, auto&, auto&, PipelineAbilities& a) { a.supportsMainLightShadows = true; },
         {"50 Main Light Shadows", "250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks"}},
        {"a render scale makes an intermediate",
         [](ForwardCameraData& d, auto&, auto&, auto&) { d.renderScale = 0.5f; },
         {"250 Render Opaques", "450 Render Transparents", "550 Render Refract",
          "550 Render Object Callbacks", "1001 Final Blit"}},
    };
    // A fresh context, device and renderer data for each row, so that no setting or pooled target
    // carries over to the next.
    for (const SetupCase& k : cases) {
        // Adds the row's description to any failure below, which would otherwise look the same for
        // all rows.
        SCOPED_TRACE(k.what);
        RcTest::TestContext local;
        RecordingRenderDevice dev;
        dev.SetDefaultFramebufferSize(200, 100);
        RenderScene& r = RenderScene::Of(local.ctx);
        r.SetDevice(&dev);
        r.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
        auto asset = std::make_shared<ZEMForwardRendererData>();
        asset->shaders.blitPS = r.FindShader("Blit");
        asset->shaders.copyDepthPS = r.FindShader("CopyDepth");
        SceneObject& o = local.ctx.Module<Scene>().CreateObject("Cam");
        Camera& cam = o.AddComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        ForwardCameraData& d = o.AddComponent<ForwardCameraData>();
        // Gives the main-light shadow row a light to work with. In the rows without that ability
        // it adds no pass.
        SceneObject& sun = local.ctx.Module<Scene>().CreateObject("Sun");
        sun.AddComponent<Light>();
        PipelineAbilities abilities;
        k.set(d, cam, *asset, abilities);
        ForwardPipeline p(r, asset, abilities);
        // Set for every row, so a missing skybox pass comes from the camera's clear flags and not
        // from a missing sky.
        p.SetSkybox(std::make_shared<Material>(r.FindShader("Unlit")));
        Passes got;
        // Added after the pipeline, so the queue is already filled. The list is only appended to,
        // which works because one camera renders for one frame; a second setup would double it and
        // fail the comparison.
        auto s = r.setupPasses.AddListener([&](Camera&, RenderPassQueue& q) {
            for (const RenderPassQueue::Pass* pass : q.Ordered()) {
                got.push_back(std::to_string(pass->event) + " " + pass->name);
            }
        });
        local.ctx.Loop().Step(0.02f);
        EXPECT_EQ(got, k.want);
        // Every temporary target is back in the pool after the frame.
        EXPECT_EQ(r.TemporaryTargets().InUse(), 0);
        EXPECT_FALSE(local.log.Contains("still taken"));
        // The device is declared after the context and so dies before it. Letting go of it here
        // keeps the render scene from holding a dangling pointer during its own teardown.
        r.SetDevice(nullptr);
    }
}

// A target without colour replaces the normal decisions with a fixed list. The skybox pass is in
// it although this camera clears with a solid colour and no sky is set, while the callbacks and
// any blit are left out.
TEST_F(ForwardSetupTest, ACameraIntoADepthTextureDrawsTheFourObjectPassesOnly) {
    MakePipeline();
    Camera& c = AddCamera("Depth");
    // The None colour format is what makes this a depth-only target.
    TargetDesc depthOnly{64, 64, TextureFormat::None, TextureFormat::Depth24};
    c.targetTexture = device.CreateTarget(depthOnly);
    ForwardCameraData& d = c.Object().AddComponent<ForwardCameraData>();
    // On a camera with colour these two would add a colour copy, a grading lut and
    // post-processing. Here they must change nothing.
    d.requiresOpaqueTexture = true;
    d.renderPostProcessing = true;
    EXPECT_EQ(Frame("Depth"), (Passes{"250 Render Opaques", "350 Draw Skybox", "450 Render Transparents",
                                      "550 Render Refract"}));
}

// A base camera and its overlay draw into one picture. The base leaves it unblitted and the last
// camera of the stack brings it to the window.
TEST_F(ForwardSetupTest, AStackSharesTheBaseIntermediateAndBlitsAtItsLastCamera) {
    MakePipeline();
    // With a sky available, the missing skybox pass of the overlay below is down to its render
    // type.
    pipeline->SetSkybox(std::make_shared<Material>(rs.FindShader("Unlit")));
    Camera& base = AddCamera("Base", 0.0f);
    Camera& overlay = AddCamera("Overlay", 1.0f);
    overlay.clearFlags = CameraClearFlags::Skybox;  // never a sky for an overlay
    overlay.Object().AddComponent<ForwardCameraData>().renderType = CameraRenderType::Overlay;
    // The link is made on the base, which lists its overlays; the overlay only declares its type.
    base.Object().AddComponent<ForwardCameraData>().cameraStack = {&overlay};
    // Drops the calls made during setup, so the counts below cover this one frame.
    device.ClearCalls();
    seen.clear();
    // Steps the loop directly instead of through Frame, because the lists of two cameras are
    // needed from the same frame.
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(seen["Base"], kPlain);
    EXPECT_EQ(seen["Overlay"], (Passes{"250 Render Opaques", "450 Render Transparents", "550 Render Refract",
                                       "550 Render Object Callbacks", "1001 Final Blit"}));
    // One intermediate (colour with its depth) for the stack, blitted once to the window.
    const auto made = device.CallsOf(RenderCall::CreateTarget);
    // ASSERT stops the test here, as the next lines index the first element.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target.color, TextureFormat::RGBA8);
    EXPECT_EQ(made[0].target.depth, TextureFormat::Depth24);
    const auto blits = device.CallsOf(RenderCall::Blit);
    ASSERT_EQ(blits.size(), 1u);
    // The blit reads the target that was created for the stack; target 0 on the other side is the
    // window.
    EXPECT_EQ(blits[0].id, made[0].id);
    EXPECT_EQ(blits[0].otherId, 0u);
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);

    // The overlay switched off: the base is the last of its stack again.
    overlay.SetEnabled(false);
    EXPECT_EQ(Frame("Base"), kPlain);
}

// The depths 0, 1 and 2 put an unrelated camera between a base and its overlay. The stack's
// intermediate must stay taken through that camera's rendering, or the overlay would draw over a
// lost or reused picture.
TEST_F(ForwardSetupTest, ACameraOfAnotherStackBetweenKeepsTheStackTargets) {
    MakePipeline();
    Camera& base = AddCamera("Base", 0.0f);
    Camera& between = AddCamera("Between", 1.0f);
    Camera& overlay = AddCamera("Overlay", 2.0f);
    overlay.Object().AddComponent<ForwardCameraData>().renderType = CameraRenderType::Overlay;
    base.Object().AddComponent<ForwardCameraData>().cameraStack = {&overlay};
    // Makes the camera in between take temporary targets of its own, which is when a target
    // released too early would be handed out again.
    between.Object().AddComponent<ForwardCameraData>().requiresOpaqueTexture = true;
    // Created before the calls are cleared, so it is not among the three targets counted below.
    between.targetTexture = device.CreateTarget({50, 50, TextureFormat::RGBA8, TextureFormat::Depth24});
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    // The base renders first, so the first target made in the frame is the stack's intermediate.
    const auto made = device.CallsOf(RenderCall::CreateTarget);
    ASSERT_EQ(made.size(), 3u);  // the stack's intermediate, the other's and its opaque copy
    const auto blits = device.CallsOf(RenderCall::Blit);
    ASSERT_FALSE(blits.empty());
    // The overlay ends the stack from the base's picture into the window.
    EXPECT_EQ(blits.back().id, made[0].id);
    EXPECT_EQ(blits.back().otherId, 0u);
    EXPECT_EQ(rs.TemporaryTargets().InUse(), 0);
    EXPECT_FALSE(t.log.Contains("still taken"));
}

// A multisampled intermediate should be resolved once, by the final blit. A resolve at the end of
// a pass would show up as a second blit call.
TEST_F(ForwardSetupTest, MultisampledIntermediateIsNotResolvedBeforeTheFinalBlit) {
    MakePipeline();
    Camera& c = AddCamera("Cam");
    ForwardCameraData& d = c.Object().AddComponent<ForwardCameraData>();
    d.msaaSamples = 4;
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    const auto made = device.CallsOf(RenderCall::CreateTarget);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].target.samples, 4);
    // The only resolve is the final blit into the window.
    const auto blits = device.CallsOf(RenderCall::Blit);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].id, made[0].id);
    EXPECT_EQ(blits[0].otherId, 0u);
    // The whole window, in the size given to the device in the constructor.
    EXPECT_EQ(blits[0].otherRect, (RectInt{0, 0, 200, 100}));
}

// Samples the global shader keywords once after the opaques and once after the transparents, to
// show that the settings pass between them changes what the transparents see.
TEST_F(ForwardSetupTest, TransparentSettingsSwitchTheShadowKeywordsOffForTheTransparents) {
    PipelineAbilities a;
    a.supportsMainLightShadows = true;
    a.supportsAdditionalLightShadows = true;
    // Brings in the settings pass at 450, ahead of the transparents of the same event.
    data->shadowTransparentReceive(false);
    std::vector<std::set<std::string>> at;
    // A feature that records the keywords while the frame runs. Looking after the frame would show
    // only the final state, not what each object pass had.
    struct Snap : RendererFeature {
        Snap(RenderScene& s, std::vector<std::set<std::string>>& o) : scene(s), out(o) {}
        void AddRenderPasses(RenderPassQueue& q, const CameraData&) override {
            // 260 falls just after the opaques at 250, and 460 just after the transparents at 450.
            for (int e : {260, 460}) {
                q.Enqueue(e, "Snap", [this](PassContext&) { out.push_back(scene.Globals().Keywords()); });
            }
        }
        RenderScene& scene;
        // Refers to a local of the test, while data keeps the feature alive beyond the test body.
        // No frame may run once the body has ended.
        std::vector<std::set<std::string>>& out;
    };
    data->rendererFeatures.push_back(std::make_shared<Snap>(rs, at));
    MakePipeline(a);
    AddCamera("Cam");
    scene.CreateObject("Sun").AddComponent<Light>();
    Light& lamp = scene.CreateObject("Lamp").AddComponent<Light>();
    // A point light, to give the additional-light shadows something to work with beside the sun.
    lamp.type = LightType::Point;
    t.ctx.Loop().Step(0.02f);
    // One camera and one frame give two snapshots: index 0 from 260 and index 1 from 460.
    ASSERT_EQ(at.size(), 2u);
    const std::set<std::string> shadows = {kMainLightShadows, kMainLightShadowsCascade,
                                           kAdditionalLightShadows};
    EXPECT_EQ(at[0], shadows);  // the opaques receive them
    EXPECT_TRUE(at[1].empty());
    EXPECT_EQ(seen["Cam"].front(), "50 Main Light Shadows");
    // Both shadow passes share event 50, so this also fixes their order: main light first.
    EXPECT_EQ(seen["Cam"][1], "50 Additional Light Shadows");
}

// Changing the renderer data through its setter must take effect by the next frame, with a new
// renderer and not just new values in the old one.
TEST_F(ForwardSetupTest, ChangingTheAssetBuildsTheRendererAnew) {
    MakePipeline();
    AddCamera("Cam");
    // Kept only to compare addresses. It must not be read through after the change, since the
    // pipeline has replaced that renderer by then.
    ZEMForwardRenderer* first = &pipeline->Renderer();
    EXPECT_EQ(Frame("Cam"), kPlain);
    data->shadowTransparentReceive(false);
    EXPECT_EQ(Frame("Cam"),
              (Passes{"250 Render Opaques", "450 Transparent Settings Pass", "450 Render Transparents",
                      "550 Render Refract", "550 Render Object Callbacks"}));
    EXPECT_NE(&pipeline->Renderer(), first);
}

// Puts one box on each of four layers with overlapping masks, then reads the draw calls to see
// which pass took which box, and checks that the stencil setting reaches every pipeline state.
TEST_F(ForwardSetupTest, LayerMasksAndStencilPickWhatEachObjectPassDraws) {
    StencilStateData stencil;
    stencil.overrideStencilState = true;
    stencil.stencilReference = 3;
    stencil.stencilCompareFunction = CompareFunc::Equal;
    data->defaultStencilState(stencil);
    // Layers 1 and 2, mask 6. The refract mask below takes layers 2 and 3, mask 12, so layer 2
    // belongs to both.
    data->transparentLayerMask(1u << 1 | 1u << 2);
    data->refractLayerMask(1u << 2 | 1u << 3);
    MakePipeline();
    Camera& c = AddCamera("Cam");
    // Moves the camera back so that the boxes, which all stay at the origin, are in view.
    c.GetTransform().SetPosition({0, 0, -5});
    auto box = Mesh::Box({1, 1, 1});
    std::vector<std::shared_ptr<Material>> mats;
    for (int layer : {0, 1, 2, 3}) {
        auto m = std::make_shared<Material>(rs.FindShader("Unlit"));
        // The red value identifies the layer in the recorded draws: 0.1 for layer 0, up to 0.4 for
        // layer 3.
        m->SetMainColor({0.1f * static_cast<float>(layer + 1), 0, 0, 1});
        // Layer 0 stays opaque; the others need a transparent material to count for the
        // transparent and refract passes.
        if (layer > 0) m->MakeTransparent();
        mats.push_back(m);
        SceneObject& o = scene.CreateObject("L" + std::to_string(layer));
        o.SetLayer(layer);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(box);
        r.SetSharedMaterial(m);
    }
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    std::vector<float> reds;
    for (const RecordedCall& call : device.CallsOf(RenderCall::Draw)) {
        for (const Uniform& u : call.draw.uniforms) {
            // The first component of the colour is red. Draws without a _Color uniform add
            // nothing, so the list holds object draws in the order they were issued.
            if (u.name == "_Color") reds.push_back(std::get<Vec4Value>(u.value)[0]);
        }
    }
    // Opaques (layer 0), transparents (1, 2), refract (2, 3): layer 2 twice.
    ASSERT_EQ(reds.size(), 5u);
    EXPECT_FLOAT_EQ(reds[0], 0.1f);
    // Index 3 is the first refract draw, after one opaque and two transparents. Layer 2 gives 0.1
    // * 3 = 0.3, its second appearance.
    EXPECT_FLOAT_EQ(reds[3], 0.3f);
    const auto states = device.CallsOf(RenderCall::SetPipelineState);
    ASSERT_FALSE(states.empty());
    // Every recorded state is checked, not just one per pass, so a pass that dropped the override
    // would be found.
    for (const RecordedCall& s : states) {
        EXPECT_TRUE(s.state.stencil.enabled);
        EXPECT_EQ(s.state.stencil.ref, 3);
        EXPECT_EQ(s.state.stencil.func, CompareFunc::Equal);
    }
}

// Follows the depth copy through the recorded calls: which target it fills, with which state, and
// that shaders then find that target's depth under the global name.
TEST_F(ForwardSetupTest, TheDepthCopyWritesADepthTargetThatBecomesTheGlobalTexture) {
    MakePipeline();
    Camera& c = AddCamera("Cam");
    c.Object().AddComponent<ForwardCameraData>().requiresDepthTexture = true;
    int callbacks = 0;
    auto cb = pipeline->renderObject.AddListener([&](Camera&) { ++callbacks; });
    device.ClearCalls();
    t.ctx.Loop().Step(0.02f);
    EXPECT_EQ(callbacks, 1);
    TargetId depthCopy = 0;
    for (const RecordedCall& made : device.CallsOf(RenderCall::CreateTarget)) {
        // The copy's target has no colour, whereas the camera's intermediate has colour and depth
        // together, so this tells them apart.
        if (made.target.color == TextureFormat::None) depthCopy = made.id;
    }
    ASSERT_NE(depthCopy, 0u);
    EXPECT_EQ(rs.Globals().FindTexture(kCameraDepthTexture), device.DepthTexture(depthCopy));
    // The copy: into that target, writing depth only, whatever was there.
    bool copied = false;
    // Tracks the target and state most recently set, because the draw is judged by the calls that
    // came before it.
    TargetId bound = 0;
    PipelineState state;
    for (const RecordedCall& call : device.Calls()) {
        if (call.kind == RenderCall::BeginPass) bound = call.id;
        if (call.kind == RenderCall::SetPipelineState) state = call.state;
        if (call.kind == RenderCall::Draw && bound == depthCopy) {
            copied = true;
            EXPECT_EQ(call.draw.count, 3);
            EXPECT_TRUE(state.depthWrite);
            // Always lets each fragment through, so old depth in the target cannot reject the new
            // value. A normal depth test would keep the nearer of the two.
            EXPECT_EQ(state.depthFunc, CompareFunc::Always);
            EXPECT_FALSE(state.colorWrite);
        }
    }
    // Without this the test would pass when no draw went to the target at all, as the checks in
    // the loop would never run.
    EXPECT_TRUE(copied);
}

// Calls the culling setup directly, with no device or scene. Shadow casters are kept for culling
// only when the pipeline supports some shadows and the shadow distance is above zero.
TEST(ForwardCulling, ShadowCastersLightsAndDistance) {
    ZEMForwardRendererData data;
    ZEMForwardRenderer r(data);
    CameraData c;
    PipelineAbilities a;
    a.maxAdditionalLightsCount = 8;
    c.maxShadowDistance = 40.0f;
    CullingParameters p = r.SetupCullingParameters(c, a);
    EXPECT_FALSE(p.cullShadowCasters);  // no pipeline shadows at all
    // The 8 additional lights plus one for the main light.
    EXPECT_EQ(p.maximumVisibleLights, 9);
    EXPECT_FLOAT_EQ(p.shadowDistance, 40.0f);
    a.supportsAdditionalLightShadows = true;
    EXPECT_TRUE(r.SetupCullingParameters(c, a).cullShadowCasters);
    c.maxShadowDistance = 0.0f;
    // The ability is still on, so the zero distance alone switches the casters off.
    EXPECT_FALSE(r.SetupCullingParameters(c, a).cullShadowCasters);
}

// Checks the planning step by itself: Plan takes camera data and abilities and returns targets and
// passes, so combinations can be tried without rendering a frame.
TEST(ForwardPlan, TargetsOfTheTable) {
    ZEMForwardRendererData data;
    ZEMForwardRenderer r(data);
    PipelineAbilities a;
    CameraData c;
    c.renderType = CameraRenderType::Base;
    // Being followed by another camera is reason enough for an intermediate colour and depth;
    // nothing else is requested here.
    c.isLastInStack = false;
    CameraPlan p = r.Plan(c, a);
    EXPECT_EQ(p.activeColor, kCameraColorTexture);
    EXPECT_EQ(p.activeDepth, kCameraDepthAttachment);
    // A depth to copy makes the colour intermediate too, except on Vulkan.
    c.isLastInStack = true;
    c.requiresDepthTexture = true;
    EXPECT_EQ(r.Plan(c, a).activeColor, kCameraColorTexture);
    // On Vulkan the colour goes back to the camera target, while the depth keeps its own
    // attachment so that it can still be copied.
    a.isVulkan = true;
    p = r.Plan(c, a);
    EXPECT_EQ(p.activeColor, kCameraTarget);
    EXPECT_EQ(p.activeDepth, kCameraDepthAttachment);
    // An offscreen camera needs a blit only for its own reasons, not for HDR.
    a = {};
    // Resets the camera as well as the abilities, so the Vulkan flag and the depth request don't
    // leak into the HDR checks.
    c = {};
    c.hasTargetTexture = true;
    c.isHdr = true;
    EXPECT_EQ(r.Plan(c, a).activeColor, kCameraTarget);
    // The same HDR camera on the window does need the intermediate colour, so the target texture
    // is what made the difference.
    c.hasTargetTexture = false;
    EXPECT_EQ(r.Plan(c, a).activeColor, kCameraColorTexture);
    // The depth copy moves to 500 only where no depth texture is asked for.
    c = {};
    c.postProcessEnabled = true;
    // 500 is after the transparents. A requested depth texture has to be ready before them, hence
    // 300 further down.
    EXPECT_EQ(r.Plan(c, a).copyDepthEvent, 500);
    c.requiresDepthTexture = true;
    const CameraPlan withDepth = r.Plan(c, a);
    EXPECT_EQ(withDepth.copyDepthEvent, 300);
    // The post pass converts only when it resolves into the camera target.
    for (const PlannedPass& pass : withDepth.passes) {
        if (pass.kind == ForwardPassKind::PostProcessing) {
            EXPECT_EQ(pass.source, kCameraColorTexture);
            EXPECT_EQ(pass.destination, kCameraTarget);
            // The conversion belongs to the write that ends in the camera target.
            EXPECT_TRUE(pass.linearToSrgb);
        }
        if (pass.kind == ForwardPassKind::CopyDepth) {
            EXPECT_EQ(pass.source, kCameraDepthAttachment);
            EXPECT_EQ(pass.destination, kCameraDepthTexture);
        }
    }
    // Not the last of its stack: post-processing into the intermediate.
    c = {};
    c.postProcessEnabled = true;
    // Set by hand, as this camera data is built without a stack to derive it from.
    c.anyPostProcessingInStack = true;
    c.isLastInStack = false;
    const CameraPlan mid = r.Plan(c, a);
    // Post-processing is the last pass: a camera with others after it leaves the final blit to
    // them.
    EXPECT_EQ(mid.passes.back().kind, ForwardPassKind::PostProcessing);
    EXPECT_EQ(mid.passes.back().destination, kAfterPostProcessTexture);
    // The picture stays linear in the intermediate. Converting here and again at the end of the
    // stack would apply the curve twice.
    EXPECT_FALSE(mid.passes.back().linearToSrgb);
}

}  // namespace
}  // namespace Oradun::Render
