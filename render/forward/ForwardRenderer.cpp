/*
 * Plans the passes of a camera and runs them on temporary targets that the cameras of one stack
 * share. On the scene's setup event ForwardPipeline gathers the camera's data; Setup then asks
 * Plan for passes and textures and queues closures that later call Execute. Plan handles names and
 * events without touching the device, and Execute turns them into targets. The shared state is
 * stacks_, keyed by the stack's base camera: the base fills its entry, overlays draw into it, and
 * FinishRendering gives the targets back. A base must therefore be set up before its overlays.
 */
#include "render/forward/ForwardRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/render/Light.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Render {

namespace ER = Engine::Render;
using ER::TargetId;

namespace {

// The tolerance grows with the larger operand but does not drop below 1e-6: near 1 it is about
// 0.000001, at 100 about 0.0001.
bool Approximately(float a, float b) {
    return std::fabs(a - b) < 1e-6f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

// A missing shader gives a null material rather than an error; the Copy Depth pass tests for that
// before drawing.
std::shared_ptr<ER::Material> MaterialOf(const std::shared_ptr<ER::Shader>& shader, const char* name) {
    return shader ? std::make_shared<ER::Material>(shader, name) : nullptr;
}

PlannedPass Pass(int event, ForwardPassKind kind, std::string name, std::string source = {},
                 std::string destination = {}) {
    PlannedPass p;
    p.event = event;
    p.kind = kind;
    p.name = std::move(name);
    p.source = std::move(source);
    p.destination = std::move(destination);
    return p;
}

// The intermediate-colour rule.
bool RequiresIntermediateColorTexture(const CameraData& c, const PipelineAbilities& a) {
    // Overlays draw onto the base's colour texture, so a base with cameras still to come needs one
    // whatever its other settings are.
    if (c.renderType == CameraRenderType::Base && !c.isLastInStack) return true;
    const bool msaaNeedsResolve = c.samples > 1 && !a.automaticMsaaResolve;
    const bool needBlit =
        c.postProcessEnabled || c.requiresOpaqueTexture || msaaNeedsResolve || !c.defaultViewport;
    // A camera that renders into a texture skips the tests below. With a render scale of 0.5, or
    // HDR, and none of the needBlit reasons, it still draws straight into its texture.
    if (c.hasTargetTexture && !c.isSceneView) return needBlit;
    const bool scaled = !Approximately(c.renderScale, 1.0f) && !c.isStereo;
    return needBlit || c.isSceneView || scaled || c.isHdr || c.targetDimension != TargetDimension::Tex2D ||
           c.captureActions || (a.mainDisplayNeedsBlit && !c.isStereo);
}

}  // namespace

// ---- the settings asset ----

std::unique_ptr<ZEMForwardRenderer> ZEMForwardRendererData::Create() const {
    return std::make_unique<ZEMForwardRenderer>(*this);
}

// ---- the renderer ----

ZEMForwardRenderer::ZEMForwardRenderer(const ZEMForwardRendererData& data)
    : opaqueMask_(data.opaqueLayerMask()),
      transparentMask_(data.transparentLayerMask()),
      refractMask_(data.refractLayerMask()),
      shadowTransparentReceive_(data.shadowTransparentReceive()),
      features_(data.rendererFeatures),
      m_DefaultStencilState(data.defaultStencilState()),
      m_BlitMaterial(MaterialOf(data.shaders.blitPS, "Blit")),
      m_CopyDepthMaterial(MaterialOf(data.shaders.copyDepthPS, "CopyDepth")),
      m_SamplingMaterial(MaterialOf(data.shaders.samplingPS, "Sampling")),
      m_ScreenspaceShadowsMaterial(MaterialOf(data.shaders.screenSpaceShadowPS, "ScreenSpaceShadows")),
      dataVersion_(data.Version()) {
    if (m_BlitMaterial) m_BlitMaterial->SetMainColor({1, 1, 1, 1});
    if (m_SamplingMaterial) m_SamplingMaterial->SetMainColor({1, 1, 1, 1});
}

ZEMForwardRenderer::~ZEMForwardRenderer() = default;

// Frees the materials but not the pooled targets. Those need the scene, so callers run
// FinishRendering first.
void ZEMForwardRenderer::Dispose(bool) {
    m_BlitMaterial.reset();
    m_CopyDepthMaterial.reset();
    m_SamplingMaterial.reset();
    m_ScreenspaceShadowsMaterial.reset();
}

// The list is not in running order: Copy Color is added before Render Transparents although its
// event, AfterRenderingTransparents, comes later. The event places a pass. Among passes that share
// an event the listed order matters, since Transparent Settings has to take effect before Render
// Transparents.
CameraPlan ZEMForwardRenderer::Plan(const CameraData& c, const PipelineAbilities& a,
                                    const std::vector<PlannedPass>& featurePasses) const {
    using K = ForwardPassKind;
    namespace E = RenderPassEvent;
    CameraPlan plan;
    const bool anyFeature =
        std::any_of(features_.begin(), features_.end(), [](const auto& f) { return f && f->IsActive(); });
    const bool base = c.renderType == CameraRenderType::Base;

    // A target with depth and no colour gets just the four drawing passes. The early return leaves
    // out the prepass, the copies, post-processing and the final blit, which have no colour
    // picture to work on.
    if (c.targetIsDepthFormat) {
        plan.depthOnly = true;
        plan.passes.push_back(Pass(E::BeforeRenderingOpaques, K::RenderOpaques, "Render Opaques"));
        plan.passes.push_back(Pass(E::BeforeRenderingSkybox, K::DrawSkybox, "Draw Skybox"));
        plan.passes.push_back(
            Pass(E::BeforeRenderingTransparents, K::RenderTransparents, "Render Transparents"));
        plan.passes.push_back(Pass(E::BeforeRenderingPostProcessing, K::RenderRefract, "Render Refract"));
        return plan;
    }

    const bool postThis = c.postProcessEnabled;
    const bool postAny = c.anyPostProcessingInStack;
    // The grading lookup is made once for the stack, by the base, even when only an overlay uses
    // post-processing.
    const bool needLut = postAny && base;
    const bool transparentNoShadow = !shadowTransparentReceive_;

    // A multisampled depth cannot be copied here, so with 4 samples a camera that wants the depth
    // texture gets a prepass. The prepass fills the texture itself, and Copy Depth is then left
    // out below.
    const bool canCopyDepth = c.samples < 2 && (a.copyTextureSupport || a.supportsDepthRenderTextures);
    const bool needPrepass = (c.requiresDepthTexture && !canCopyDepth) || c.isSceneView || c.isPreview ||
                             (c.isStereo && c.requiresDepthTexture);
    plan.requiresDepthPrepass = needPrepass;
    plan.copyDepthEvent = !c.requiresDepthTexture && (postThis || c.isSceneView)
                              ? E::AfterRenderingTransparents
                              : E::AfterRenderingOpaques;

    bool makeColor = (RequiresIntermediateColorTexture(c, a) || anyFeature) && !c.isPreview;
    // Two cases need a depth texture: one that Copy Depth will read, and the depth a base leaves
    // for its overlays.
    const bool makeDepth = (c.requiresDepthTexture && !needPrepass) || (base && !c.isLastInStack);
    if (base) {
        // Outside Vulkan an intermediate depth brings an intermediate colour with it. Take a lone
        // base at 1 sample that wants the depth texture and can copy depth: needPrepass is false,
        // makeDepth is true, so makeColor becomes true here even if no other rule asked for it. On
        // Vulkan the same camera keeps its colour on the camera's target.
        if (!a.isVulkan) makeColor = makeColor || makeDepth;
        plan.activeColor = makeColor ? kCameraColorTexture : kCameraTarget;
        plan.activeDepth = makeDepth ? kCameraDepthAttachment : kCameraTarget;
        plan.createColor = makeColor;
        plan.createDepth = makeDepth;
    } else {
        // An overlay names the textures of its base and asks for none of its own; the base has
        // already created them.
        plan.activeColor = kCameraColorTexture;
        plan.activeDepth = kCameraDepthAttachment;
    }

    // Just the AfterRendering event itself counts. A pass at that point still needs the picture in
    // a texture, so post-processing must not resolve to the camera's target before it.
    const bool passesAfter = std::any_of(featurePasses.begin(), featurePasses.end(),
                                         [](const PlannedPass& p) { return p.event == E::AfterRendering; });

    auto& q = plan.passes;
    if (c.mainLightShadows)
        q.push_back(Pass(E::BeforeRenderingShadows, K::MainLightShadows, "Main Light Shadows"));
    if (c.additionalLightShadows)
        q.push_back(Pass(E::BeforeRenderingShadows, K::AdditionalLightShadows, "Additional Light Shadows"));
    if (needPrepass)
        q.push_back(
            Pass(E::BeforeRenderingPrepasses, K::DepthPrepass, "Depth Prepass", {}, kCameraDepthTexture));
    if (needLut)
        q.push_back(Pass(E::BeforeRenderingPrepasses, K::ColorGradingLut, "Color Grading Lut", {},
                         kInternalGradingLut));
    q.push_back(Pass(E::BeforeRenderingOpaques, K::RenderOpaques, "Render Opaques", {}, plan.activeColor));
    if (c.clearsWithSkybox && c.hasSkyboxMaterial && base)
        q.push_back(Pass(E::BeforeRenderingSkybox, K::DrawSkybox, "Draw Skybox", {}, plan.activeColor));
    if (!needPrepass && c.requiresDepthTexture && makeDepth)
        q.push_back(
            Pass(plan.copyDepthEvent, K::CopyDepth, "Copy Depth", plan.activeDepth, kCameraDepthTexture));
    if (c.requiresOpaqueTexture)
        q.push_back(Pass(E::AfterRenderingTransparents, K::CopyColor, "Copy Color", plan.activeColor,
                         kCameraOpaqueTexture));
    if (transparentNoShadow)
        q.push_back(
            Pass(E::BeforeRenderingTransparents, K::TransparentSettings, "Transparent Settings Pass"));
    q.push_back(Pass(E::BeforeRenderingTransparents, K::RenderTransparents, "Render Transparents", {},
                     plan.activeColor));
    q.push_back(
        Pass(E::BeforeRenderingPostProcessing, K::RenderRefract, "Render Refract", {}, plan.activeColor));
    q.push_back(Pass(E::BeforeRenderingPostProcessing, K::RenderObjectCallbacks, "Render Object Callbacks"));

    if (c.isLastInStack) {
        // Looks at the whole stack, so antialiasing on the last camera still runs when an earlier
        // camera was the one with post-processing.
        const bool finalPost = postAny && c.antialiasing == AntialiasingMode::FastApproximateAntialiasing;
        // Decides where post-processing writes. With none of these reasons it resolves straight
        // into the camera's target, the conversion to sRGB is flagged on that pass, and no final
        // blit follows. With fast approximate antialiasing on, it writes the after-post texture
        // instead, and Final Post Processing carries that to the target.
        const bool keepIntermediate = c.captureActions || passesAfter || finalPost;
        if (postThis) {
            PlannedPass post =
                Pass(E::BeforeRenderingPostProcessing, K::PostProcessing, "Post Processing", plan.activeColor,
                     keepIntermediate ? kAfterPostProcessTexture : kCameraTarget);
            post.finalPostProcessing = finalPost;
            post.linearToSrgb = !keepIntermediate;
            q.push_back(post);
        }
        if (c.captureActions)
            q.push_back(Pass(E::AfterRendering, K::Capture, "Capture Pass", plan.activeColor));
        const std::string source = postThis ? kAfterPostProcessTexture : plan.activeColor;
        if (finalPost) {
            q.push_back(Pass(E::AfterRenderingFinal, K::FinalPostProcessing, "Final Post Processing", source,
                             kCameraTarget));
            return plan;
        }
        // The picture reaches the camera's target unless post-processing
        // already resolved into it (or it was drawn there).
        const bool resolvedByPost = postThis && !keepIntermediate;
        if (!resolvedByPost && plan.activeColor != kCameraTarget)
            q.push_back(Pass(E::AfterRenderingFinal, K::FinalBlit, "Final Blit", source, kCameraTarget));
    } else if (postThis) {
        q.push_back(Pass(E::BeforeRenderingPostProcessing, K::PostProcessing, "Post Processing",
                         plan.activeColor, kAfterPostProcessTexture));
    }
    return plan;
}

CullingParameters ZEMForwardRenderer::SetupCullingParameters(const CameraData& c,
                                                             const PipelineAbilities& a) const {
    CullingParameters p;
    // Culling shadow casters is pointless when neither kind of shadow is supported or the shadow
    // distance is practically zero.
    p.cullShadowCasters = !((!a.supportsMainLightShadows && !a.supportsAdditionalLightShadows) ||
                            Approximately(c.maxShadowDistance, 0.0f));
    // The extra one is the main light: a limit of 8 additional lights allows 9 visible ones.
    p.maximumVisibleLights = a.maxAdditionalLightsCount + 1;
    p.shadowDistance = c.maxShadowDistance;
    return p;
}

void ZEMForwardRenderer::SetupLights(RenderingData& data) {
    // The keywords are global to the scene and outlast a camera. Both states are written
    // explicitly because the previous camera, or its Transparent Settings pass, may have left them
    // the other way. The two main light keywords follow the same flag.
    ER::ShaderGlobals& g = data.scene.Globals();
    auto set = [&](const char* keyword, bool on) {
        if (on) {
            g.EnableKeyword(keyword);
        } else {
            g.DisableKeyword(keyword);
        }
    };
    set(kMainLightShadows, data.cameraData.mainLightShadows);
    set(kMainLightShadowsCascade, data.cameraData.mainLightShadows);
    set(kAdditionalLightShadows, data.cameraData.additionalLightShadows);
}

// Without a device no target is made, and st.color stays 0, which Execute reads as drawing on the
// camera's own target.
void ZEMForwardRenderer::MakeCameraTextures(RenderingData& data, const CameraPlan& plan, StackTargets& st) {
    ER::RenderDevice* device = data.scene.Device();
    if (!device) return;
    const ER::RectInt rect = data.cameraRect;
    // A camera rectangle of 1920x1080 at scale 0.5 gives targets of 960x540. The floors of 0.01 on
    // the scale and 1 on each side keep a zero or negative setting from producing an empty target.
    // Stereo ignores the scale.
    const float scale = data.cameraData.isStereo ? 1.0f : std::max(0.01f, data.cameraData.renderScale);
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(rect.width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(rect.height) * scale)));
    st.rect = {0, 0, w, h};
    const int samples = data.cameraData.samples;
    ER::ClearAction clear;
    const ER::Camera& cam = data.camera;
    // The skybox mode clears colour too, since the sky is drawn after the opaques and may be
    // missing altogether. A mode that clears depth alone leaves the colour as it was.
    clear.clearColor =
        cam.clearFlags == ER::CameraClearFlags::Skybox || cam.clearFlags == ER::CameraClearFlags::SolidColor;
    clear.clearDepth = cam.clearFlags != ER::CameraClearFlags::Nothing;
    clear.color = {cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                   cam.backgroundColor.a};
    // The device binds a target's colour and depth together: an intermediate
    // colour always carries its depth, and an intermediate depth drawn with
    // it is that depth (a texture when single-sampled).
    if (plan.createColor) {
        ER::TargetDesc desc;
        desc.width = w;
        desc.height = h;
        desc.color = ER::TextureFormat::RGBA8;
        desc.depth = ER::TextureFormat::Depth24;
        desc.samples = samples;
        desc.filter = ER::TextureFilter::Linear;
        st.color = data.scene.TemporaryTargets().Get(*device, desc);
        // Here depth and colour are one target under the same id. FinishRendering compares the two
        // so that it is released once.
        st.depth = plan.createDepth ? st.color : 0;
        device->BeginPass(st.color, clear);
    } else if (plan.createDepth) {
        // Colour on the camera's target: the depth drawn with it is the
        // target's own; this target is where that depth is copied for
        // sampling when the target has none.
        ER::TargetDesc desc;
        desc.width = w;
        desc.height = h;
        desc.color = ER::TextureFormat::None;
        desc.depth = ER::TextureFormat::Depth24;
        const bool msaa = samples > 1 && !data.abilities.automaticMsaaResolve &&
                          data.abilities.supportsMultisampledTextures;
        desc.samples = msaa ? samples : 1;
        desc.filter = ER::TextureFilter::Nearest;
        st.depth = data.scene.TemporaryTargets().Get(*device, desc);
        device->BeginPass(st.depth, clear);
    }
}

// The order matters: features add their passes first, because Plan needs to see whether something
// runs at AfterRendering. Targets are made before the planned passes are queued, since Execute
// looks them up in stacks_.
void ZEMForwardRenderer::Setup(ER::RenderPassQueue& queue, RenderingData& data) {
    std::vector<PlannedPass> featurePasses;
    for (const auto& f : features_) {
        if (f && f->IsActive()) f->AddRenderPasses(queue, data.cameraData);
    }
    // This reads back what the queue holds at this moment, which includes passes queued before the
    // features ran. They are input for Plan and are not queued a second time.
    for (const ER::RenderPassQueue::Pass* p : queue.Ordered()) {
        featurePasses.push_back(Pass(p->event, ForwardPassKind::Feature, p->name));
    }
    const CameraPlan plan = Plan(data.cameraData, data.abilities, featurePasses);
    if (data.cameraData.renderType == CameraRenderType::Base) {
        // A base begins its stack: what an unfinished earlier one left goes.
        FinishRendering(data.scene, data.stackBase);
        StackTargets& st = stacks_[data.stackBase];
        if (plan.createColor || plan.createDepth) MakeCameraTextures(data, plan, st);
    } else if (auto it = stacks_.find(data.stackBase);
               it != stacks_.end() && it->second.color &&
               data.camera.clearFlags != ER::CameraClearFlags::Nothing && data.scene.Device()) {
        // An overlay draws on its base's picture with its own depth.
        ER::ClearAction depthOnly;
        // Clearing the colour would wipe out what the base and earlier overlays have drawn.
        depthOnly.clearColor = false;
        data.scene.Device()->BeginPass(it->second.color, depthOnly);
    }
    // The closures run after the caller's data has gone out of scope, so they carry a copy. They
    // also hold this renderer, which must stay alive until the queue has run.
    const RenderingData captured = data;
    for (const PlannedPass& pass : plan.passes) {
        queue.Enqueue(pass.event, pass.name,
                      [this, pass, captured](ER::PassContext& p) { Execute(pass, p, captured); });
    }
}

// Harmless to repeat: once the entry is erased, another call for the same base finds nothing and
// returns.
void ZEMForwardRenderer::FinishRendering(ER::RenderScene& scene, const ER::Camera* stackBase) {
    auto it = stacks_.find(stackBase);
    if (it == stacks_.end()) return;
    StackTargets& st = it->second;
    ER::RenderTargetPool& pool = scene.TemporaryTargets();
    if (st.color) pool.Release(st.color);
    if (st.depth && st.depth != st.color) pool.Release(st.depth);
    for (TargetId t : st.copies) pool.Release(t);
    stacks_.erase(it);
}

// Each call erases the entry it is given, so the loop ends when the map is empty.
void ZEMForwardRenderer::FinishRendering(ER::RenderScene& scene) {
    while (!stacks_.empty()) FinishRendering(scene, stacks_.begin()->first);
}

void ZEMForwardRenderer::Execute(const PlannedPass& pass, ER::PassContext& p, const RenderingData& data) {
    using K = ForwardPassKind;
    ER::RenderDevice& device = p.device;
    ER::RenderScene& scene = p.scene;
    // Creates an empty entry when Setup made no targets for the stack. Temporary copies made below
    // still need a place to be recorded for release.
    StackTargets& st = stacks_[data.stackBase];
    const TargetId drawTarget = st.color ? st.color : data.cameraTarget;
    const ER::RectInt drawRect = st.color ? st.rect : data.cameraRect;
    // Puts the device back on the picture being drawn. Passes that render or blit elsewhere call
    // it afterwards, so that the next draw does not land in their temporary target.
    auto bind = [&] {
        p.target = drawTarget;
        p.viewport = drawRect;
        p.RestoreTarget();
    };
    // Stays null without an override, and the draws are then given no stencil state. The state it
    // points to lives on this stack frame, so it is valid during this call alone.
    const ER::StencilState* stencil = nullptr;
    ER::StencilState stencilState;
    if (m_DefaultStencilState.overrideStencilState) {
        stencilState.enabled = true;
        stencilState.ref = m_DefaultStencilState.stencilReference;
        stencilState.func = m_DefaultStencilState.stencilCompareFunction;
        stencilState.pass = m_DefaultStencilState.passOperation;
        stencilState.fail = m_DefaultStencilState.failOperation;
        stencilState.depthFail = m_DefaultStencilState.zFailOperation;
        stencil = &stencilState;
    }
    // The target is recorded in st.copies and kept until the stack finishes, not just for this
    // pass, because later passes and overlays may sample it through the shader globals.
    auto temporary = [&](int w, int h, ER::TextureFormat color, ER::TextureFormat depth) {
        ER::TargetDesc desc;
        desc.width = w;
        desc.height = h;
        desc.color = color;
        desc.depth = depth;
        desc.filter =
            color == ER::TextureFormat::None ? ER::TextureFilter::Nearest : ER::TextureFilter::Linear;
        const TargetId t = scene.TemporaryTargets().Get(device, desc);
        st.copies.push_back(t);
        return t;
    };
    // A picture of the source that can be blitted and sampled.
    auto colorSource = [&](const std::string& name) -> TargetId {
        if (name == kAfterPostProcessTexture) return st.afterPost;
        return drawTarget;
    };
    const int w = drawRect.width, h = drawRect.height;

    switch (pass.kind) {
        case K::MainLightShadows:
        case K::AdditionalLightShadows:
        case K::ColorGradingLut:
        case K::Feature:
            // The pipeline's shadow maps and grading lookup: the game draws
            // its own shadows and has no grading stack.
            break;
        case K::DepthPrepass: {
            const TargetId t = temporary(w, h, ER::TextureFormat::None, ER::TextureFormat::Depth24);
            ER::ClearAction depthOnly;
            depthOnly.clearColor = false;
            device.BeginPass(t, depthOnly);
            p.target = t;
            p.viewport = {0, 0, w, h};
            // Draws the same queue range and layers as Render Opaques, but without the stencil
            // override, into a target that has depth and no colour.
            p.DrawRenderers({INT_MIN, ER::kQueueOpaqueMax, opaqueMask_, false, nullptr});
            scene.Globals().SetTexture(kCameraDepthTexture, device.DepthTexture(t));
            bind();
            break;
        }
        case K::RenderOpaques:
            bind();
            p.DrawRenderers({INT_MIN, ER::kQueueOpaqueMax, opaqueMask_, false, stencil});
            break;
        case K::DrawSkybox:
            if (data.skybox) {
                ER::PipelineState state = data.skybox->State();
                // The sky is tested against the depth of the opaques so that it fills what they
                // left open. It writes no depth of its own, and transparents drawn later are still
                // tested against the opaques.
                state.depthTest = true;
                state.depthFunc = ER::CompareFunc::LessEqual;
                state.depthWrite = false;
                scene.DrawFullScreen(0, drawTarget, *data.skybox, -1, state);
                bind();
            }
            break;
        case K::CopyDepth: {
            const ER::TextureId source = st.depth ? device.DepthTexture(st.depth) : 0;
            if (!source || !m_CopyDepthMaterial) {
                // A multisampled or window depth cannot be sampled: no depth
                // texture this camera, rather than an old one.
                scene.Globals().SetTexture(kCameraDepthTexture, 0);
                break;
            }
            const TargetId t = temporary(w, h, ER::TextureFormat::None, ER::TextureFormat::Depth24);
            // The test always passes, so each pixel's depth is replaced by the sampled one. Depth
            // writing needs the depth test switched on, which is why it is not simply disabled.
            ER::PipelineState state;
            state.depthTest = true;
            state.depthFunc = ER::CompareFunc::Always;
            state.depthWrite = true;
            state.colorWrite = false;
            scene.DrawFullScreen(source, t, *m_CopyDepthMaterial, 0, state);
            scene.Globals().SetTexture(kCameraDepthTexture, device.DepthTexture(t));
            bind();
            break;
        }
        case K::CopyColor: {
            const int div = data.abilities.opaqueDownsampling == Downsampling::None         ? 1
                            : data.abilities.opaqueDownsampling == Downsampling::Bilinear2x ? 2
                                                                                            : 4;
            // A picture of 1920x1080 is copied at 960x540 with a divisor of 2 and at 480x270 with
            // 4. The lower bound of 1 covers pictures smaller than the divisor.
            const int cw = std::max(1, w / div), ch = std::max(1, h / div);
            const TargetId t = temporary(cw, ch, ER::TextureFormat::RGBA8, ER::TextureFormat::None);
            TargetId source = drawTarget;
            ER::RectInt sourceRect = drawRect;
            // At divisor 1 the copy has the picture's size, so the one blit below also resolves
            // the samples.
            if (data.cameraData.samples > 1 && div > 1) {
                // A multisampled picture resolves at its own size first.
                const TargetId resolved = temporary(w, h, ER::TextureFormat::RGBA8, ER::TextureFormat::None);
                device.Blit(source, sourceRect, resolved, {0, 0, w, h}, ER::TextureFilter::Nearest);
                source = resolved;
                sourceRect = {0, 0, w, h};
            }
            device.Blit(source, sourceRect, t, {0, 0, cw, ch}, ER::TextureFilter::Linear);
            scene.Globals().SetTexture(kCameraOpaqueTexture, device.ColorTexture(t));
            // One over the size of the full picture, not of the reduced copy: a picture 960 wide
            // gives x = 1/960 even when the copy is 480 wide.
            scene.Globals().SetVector(
                "_CameraOpaqueTexture_Scale",
                {1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h), 0.0f, 0.0f});
            bind();
            break;
        }
        case K::TransparentSettings: {
            // Shadow receiving stays off for the transparent draws.
            ER::ShaderGlobals& g = scene.Globals();
            // They stay off after this camera's transparents, until the next SetupLights sets them
            // again.
            g.DisableKeyword(kMainLightShadows);
            g.DisableKeyword(kMainLightShadowsCascade);
            g.DisableKeyword(kAdditionalLightShadows);
            break;
        }
        case K::RenderTransparents:
            bind();
            p.DrawRenderers({ER::kQueueOpaqueMax + 1, INT_MAX, transparentMask_, true, stencil});
            break;
        case K::RenderRefract:
            bind();
            // The same queue range as Render Transparents; the layer mask is what tells the two
            // passes apart.
            p.DrawRenderers({ER::kQueueOpaqueMax + 1, INT_MAX, refractMask_, true, stencil});
            break;
        case K::RenderObjectCallbacks:
            if (data.renderObjectCallbacks) {
                bind();
                data.renderObjectCallbacks->Invoke(p.camera);
            }
            break;
        case K::PostProcessing:
            // The platform's effects stack is not part of the game: the pass
            // resolves the picture to where its effects would write it.
            if (pass.destination == kCameraTarget) {
                // Filtered linearly because the picture may be scaled: 960x540 is stretched over a
                // camera rectangle of 1920x1080. The other branch copies at equal size, where
                // nearest is exact.
                device.Blit(drawTarget, drawRect, data.cameraTarget, data.cameraRect,
                            ER::TextureFilter::Linear);
            } else {
                st.afterPost = temporary(w, h, ER::TextureFormat::RGBA8, ER::TextureFormat::None);
                device.Blit(drawTarget, drawRect, st.afterPost, {0, 0, w, h}, ER::TextureFilter::Nearest);
            }
            break;
        case K::Capture:
            // Actions receive the target the scene was drawn into, and run before the final blit.
            // Empty entries in the list are passed over.
            for (const CaptureAction& action : data.cameraData.captureActionList) {
                if (action) action(drawTarget, device);
            }
            break;
        case K::FinalPostProcessing:
        case K::FinalBlit: {
            const TargetId source = colorSource(pass.source);
            // There is nothing to copy when the source is the window, has not been made, or is
            // already the camera's target.
            if (source && source != data.cameraTarget) {
                // The after-post copy starts at 0,0, whereas a picture drawn on the camera's
                // target sits at the camera's offset within it.
                const ER::RectInt sourceRect = source == st.afterPost ? ER::RectInt{0, 0, w, h} : drawRect;
                device.Blit(source, sourceRect, data.cameraTarget, data.cameraRect,
                            ER::TextureFilter::Linear);
            }
            // Runs even without a blit, so whatever draws next finds the camera's target and
            // rectangle bound.
            p.target = data.cameraTarget;
            p.viewport = data.cameraRect;
            p.RestoreTarget();
            break;
        }
    }
}

// ---- the pipeline ----

ForwardPipeline::ForwardPipeline(ER::RenderScene& scene, std::shared_ptr<ZEMForwardRendererData> data,
                                 PipelineAbilities abilities)
    : scene_(scene), data_(std::move(data)), abilities_(abilities), renderer_(data_->Create()) {
    // The listeners capture this pipeline's address, so it must not be moved or copied while they
    // are registered. The settings must not be null, as the renderer has already been created from
    // them.
    setup_ = scene_.setupPasses.AddListener(
        [this](ER::Camera& camera, ER::RenderPassQueue& queue) { OnSetup(camera, queue); });
    post_ = scene_.onPostRender.AddListener([this](ER::Camera& camera) { OnPostRender(camera); });
    // A stack whose last camera did not render still gives its targets back.
    stackEnd_ = scene_.afterCameraStack.AddListener([this] { renderer_->FinishRendering(scene_); });
}

ForwardPipeline::~ForwardPipeline() {
    if (renderer_) {
        // Targets go back to the scene's pool before the renderer that knows about them is
        // destroyed, so the scene must still exist here.
        renderer_->FinishRendering(scene_);
        renderer_->Dispose(true);
    }
}

// A renderer copies its settings when it is made, so a changed version calls for a new one. The
// old one returns its targets first, since the new one starts with an empty stacks_ and could not
// release them. Do not keep the returned reference across calls: a rebuild destroys the object
// behind it.
ZEMForwardRenderer& ForwardPipeline::Renderer() {
    if (renderer_->DataVersion() != data_->Version()) {
        renderer_->FinishRendering(scene_);
        renderer_->Dispose(true);
        renderer_ = data_->Create();
    }
    return *renderer_;
}

// The first base in the scene's order that lists the camera wins. Null means that no base claims
// this overlay, and callers then treat the camera as the owner of its own stack.
ER::Camera* ForwardPipeline::BaseOf(ER::Camera& camera) const {
    for (ER::Camera* other : scene_.Cameras()) {
        const auto* fd = other->Object().GetComponent<ForwardCameraData>();
        if (fd && fd->renderType == CameraRenderType::Base &&
            std::find(fd->cameraStack.begin(), fd->cameraStack.end(), &camera) != fd->cameraStack.end()) {
            return other;
        }
    }
    return nullptr;
}

CameraData ForwardPipeline::DataOf(ER::Camera& camera) const {
    CameraData c;
    // Without settings of its own a camera is a base with CameraData's
    // defaults (the same as ForwardCameraData's).
    if (const ForwardCameraData* fd = camera.Object().GetComponent<ForwardCameraData>()) {
        c.renderType = fd->renderType;
        c.postProcessEnabled = fd->renderPostProcessing;
        c.antialiasing = fd->antialiasing;
        c.requiresDepthTexture = fd->requiresDepthTexture;
        c.requiresOpaqueTexture = fd->requiresOpaqueTexture;
        // Zero or negative settings become 1, meaning no multisampling, and values above 8 are cut
        // to 8.
        c.samples = std::clamp(fd->msaaSamples, 1, 8);
        c.renderScale = fd->renderScale;
        c.isHdr = fd->allowHdr;
        c.isSceneView = fd->isSceneView;
        c.isPreview = fd->isPreview;
        c.maxShadowDistance = fd->maxShadowDistance;
        c.captureActions = !fd->captureActions.empty();
        c.captureActionList = fd->captureActions;
    }

    // The stack: a base and its active overlays, in order.
    ER::Camera* base = c.renderType == CameraRenderType::Base ? &camera : BaseOf(camera);
    std::vector<ER::Camera*> stack;
    if (base) {
        stack.push_back(base);
        if (const auto* bd = base->Object().GetComponent<ForwardCameraData>()) {
            for (ER::Camera* o : bd->cameraStack) {
                const auto* od = o ? o->Object().GetComponent<ForwardCameraData>() : nullptr;
                // Null entries, disabled overlays and base cameras in the list are skipped. For a
                // base A with a disabled overlay B and an active overlay C, the stack is A, C, and
                // C counts as last. Counting B would leave the picture without its final blit, as
                // B does not render.
                if (od && od->renderType == CameraRenderType::Overlay && o->IsActiveAndEnabled()) {
                    stack.push_back(o);
                }
            }
        }
    }
    // An overlay without a base has an empty stack and counts as last, so it still finishes its
    // own picture and releases its targets.
    c.isLastInStack = stack.empty() || stack.back() == &camera;
    c.anyPostProcessingInStack = c.postProcessEnabled;
    for (ER::Camera* s : stack) {
        const auto* sd = s->Object().GetComponent<ForwardCameraData>();
        if (sd && sd->renderPostProcessing) c.anyPostProcessingInStack = true;
    }

    // The whole stack ends up in the base's target, so texture and format come from the base. The
    // viewport, clear mode and remaining settings below are the camera's own.
    ER::Camera& owner = base ? *base : camera;
    c.hasTargetTexture = owner.targetTexture != 0;
    if (ER::RenderDevice* device = scene_.Device(); device && owner.targetTexture != 0) {
        c.targetIsDepthFormat =
            device->ColorTexture(owner.targetTexture) == 0 && device->DepthTexture(owner.targetTexture) != 0;
    }
    c.defaultViewport = camera.rect == ER::ViewportRect{};
    c.clearsWithSkybox = camera.clearFlags == ER::CameraClearFlags::Skybox;
    c.hasSkyboxMaterial = skybox_ != nullptr;
    const ER::Light* main = scene_.MainLight();
    c.mainLightShadows = abilities_.supportsMainLightShadows && main && c.maxShadowDistance > 0.0f;
    // One light that is not directional is enough. With a shadow distance of 0 both kinds of
    // shadow stay off.
    c.additionalLightShadows =
        abilities_.supportsAdditionalLightShadows && c.maxShadowDistance > 0.0f &&
        std::any_of(scene_.Lights().begin(), scene_.Lights().end(),
                    [](const ER::Light* l) { return l->type != ER::LightType::Directional; });
    return c;
}

void ForwardPipeline::OnSetup(ER::Camera& camera, ER::RenderPassQueue& queue) {
    // Taken first because this may rebuild the renderer, and the closures queued below must belong
    // to the new one.
    ZEMForwardRenderer& renderer = Renderer();
    // The renderer draws the objects itself.
    queue.Remove(ER::kEventOpaques, "Render Opaques");
    queue.Remove(ER::kEventTransparents, "Render Transparents");
    RenderingData data{scene_, camera, DataOf(camera), abilities_, 0, {}, nullptr, nullptr};
    ER::Camera* base = data.cameraData.renderType == CameraRenderType::Base ? &camera : BaseOf(camera);
    // Target, rectangle and stack key all come from the owner, so an overlay draws over the same
    // area as its base and finds the base's textures in stacks_.
    ER::Camera& owner = base ? *base : camera;
    data.cameraTarget = owner.targetTexture;
    data.cameraRect = owner.PixelRect();
    data.skybox = skybox_;
    data.renderObjectCallbacks = &renderObject;
    data.stackBase = &owner;
    // Sets the shadow keywords before the passes are queued; Transparent Settings may switch them
    // off again while they run.
    renderer.SetupLights(data);
    renderer.Setup(queue, data);
}

void ForwardPipeline::OnPostRender(ER::Camera& camera) {
    // Earlier cameras of a stack release nothing, because the overlays after them still draw into
    // the shared colour. The key passed on is chosen as in OnSetup; a different one would find no
    // entry and leave the targets held.
    if (DataOf(camera).isLastInStack) {
        ER::Camera* base = DataOf(camera).renderType == CameraRenderType::Base ? &camera : BaseOf(camera);
        Renderer().FinishRendering(scene_, base ? base : &camera);
    }
}

}  // namespace Oradun::Render
