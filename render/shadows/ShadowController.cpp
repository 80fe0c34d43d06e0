/*
 * Shadows one view camera with cascaded shadow maps and a screen-space mask. SetViewCamera copies
 * the authored LODs and derives their ranges, Activate finishes that copy, and SetLOD builds the
 * textures, cameras and render hooks or takes them down. In a frame, the pre-cull of cascade 0
 * places the cascade cameras and picks those that sit the frame out; the mask camera's post-render
 * blurs and publishes the mask, and the view camera's post-render releases it. This needs cascade
 * 0 to render first, then the other cascades, the mask and last the view. A currentLOD_ equal to
 * lods_.size() stands for no LOD.
 */
#include "render/shadows/ShadowController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Oradun::Game::Shadows {

using Engine::Matrix4x4;
using Engine::Vector3;
using Engine::Render::Camera;
using Engine::Render::ClearAction;
using Engine::Render::Light;
using Engine::Render::LightShadows;
using Engine::Render::RenderScene;
using Engine::Render::TargetId;
using Engine::Render::TextureFormat;

namespace {

// ShadowMapsVariant::One has no keyword here: it is the state in which all of these are off.
constexpr const char* kMapsKeywords[] = {
    "CUSTOM_SHADOW_MAPS_2_0",  "CUSTOM_SHADOW_MAPS_2_01", "CUSTOM_SHADOW_MAPS_2_012", "CUSTOM_SHADOW_MAPS_3",
    "CUSTOM_SHADOW_MAPS_3_01", "CUSTOM_SHADOW_MAPS_3_12", "CUSTOM_SHADOW_MAPS_4"};
constexpr const char* kScreenKeyword = "CUSTOM_SHADOWS_SCREEN";
constexpr const char* kScreenShadow = "_CustomScreenShadow";

std::string Numbered(const char* name, int i) {
    return name + std::to_string(i);
}

Engine::Render::Vec4Value Vec4(const std::array<float, 4>& a) {
    return {a[0], a[1], a[2], a[3]};
}

// The shadow maps are created without a color format, so there is only depth to clear.
ClearAction DepthOnly() {
    ClearAction c;
    c.clearColor = false;
    c.clearDepth = true;
    return c;
}

// Compares only the schedule fields that a given cascade count uses. With two cascades, differing
// values for cascade 2 or 3 still count as the same schedule, since those cascades never render.
bool SameFast(int cascades, const ShadowCollector::CascadeSkipParams& a,
              const ShadowCollector::CascadeSkipParams& b) {
    if (cascades == 2) return a.skipCount1 == b.skipCount1;
    if (cascades == 3)
        return a.skipCount1 == b.skipCount1 && a.skipCount2 == b.skipCount2 && a.skipOffset2 == b.skipOffset2;
    return a == b;
}

}  // namespace

// Keeps the authored LODs apart from the working copy, because derivation overwrites fields in
// place. Formats the device cannot render to fall back to RGB565; without a scene or device this
// choice is left out. The controller starts with no LOD, so the first SetLOD(0) is not taken for a
// repeat unless the list is empty.
ShadowController::ShadowController(Engine::EngineContext& ctx, const ShadowCollector& collector)
    : ctx_(ctx),
      authored_(collector._lods),
      lods_(collector._lods),
      boundsMin_(collector._sceneBoundsMin),
      boundsMax_(collector._sceneBoundsMax) {
    if (RenderScene* rs = Scene(); rs && rs->Device()) {
        const Engine::Render::RenderCaps& caps = rs->Device()->Caps();
        intermediateFormat_ =
            caps.IsColorRenderable(TextureFormat::RG16F) ? TextureFormat::RG16F : TextureFormat::RGB565;
        maskFormat_ = caps.IsColorRenderable(TextureFormat::R8) ? TextureFormat::R8 : TextureFormat::RGB565;
    }
    maskFormat0_ = maskFormat1_ = maskFormat_;
    currentLOD_ = static_cast<int>(lods_.size());
}

ShadowController::~ShadowController() {
    Destroy();
}

RenderScene* ShadowController::Scene() const {
    return ctx_.FindModule<RenderScene>();
}

namespace {
// Resolves a handle afresh on each call and gives null for an empty handle, a missing Scene
// module, an object that is not found or one without the component. Callers have to check the
// result each time.
template <class T>
T* ComponentOf(Engine::EngineContext& ctx, Engine::ObjectHandle h) {
    if (h.Empty()) return nullptr;
    auto* scene = ctx.FindModule<Engine::Scene>();
    Engine::SceneObject* o = scene ? scene->Find(h) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

Light* ShadowController::LightOf() const {
    return ComponentOf<Light>(ctx_, light_);
}

Camera* ShadowController::GetViewCamera() const {
    return ComponentOf<Camera>(ctx_, viewCamera_);
}

Camera* ShadowController::ShadowMapCamera(int cascade) const {
    return ComponentOf<Camera>(ctx_, cascadeCameras_[Index(cascade)]);
}

Camera* ShadowController::ScreenShadowCamera() const {
    return ComponentOf<Camera>(ctx_, screenShadowCamera_);
}

const ShadowController::LOD* ShadowController::CurrentLOD() const {
    return LODInForce() ? &lods_[static_cast<size_t>(currentLOD_)] : nullptr;
}

bool ShadowController::SupportsShadows(const RenderScene& scene) {
    return scene.Device() && scene.Device()->Caps().depthTextures;
}

// Does nothing when both camera and light are the ones already held, so a changed field of view,
// aspect or near plane on the same camera does not derive the cascade ranges again. For a new pair
// currentLOD_ is reset first; otherwise SetLOD(0) would return early and leave the freshly copied
// LODs without their textures and cameras set up.
void ShadowController::SetViewCamera(Camera* camera, Light* light) {
    if (destroyed_) return;
    const Engine::ObjectHandle cam = camera ? camera->Object().Handle() : Engine::ObjectHandle{};
    const Engine::ObjectHandle lit = light ? light->Object().Handle() : Engine::ObjectHandle{};
    if (cam == viewCamera_ && lit == light_) return;
    viewCamera_ = cam;
    light_ = lit;
    currentLOD_ = static_cast<int>(lods_.size());
    // Derived from the authored records each time, so a second camera does
    // not convert the rotation speeds twice.
    lods_ = authored_;
    if (camera) {
        for (LOD& lod : lods_) {
            DeriveCascadeRanges(lod, camera->fieldOfView, camera->Aspect(), camera->nearClipPlane);
        }
    }
    Activate();
    ApplyScreenShadowSettings();
}

// A call for a camera other than the current one is ignored, so a late call from an earlier view
// cannot stop the shadows of its successor. The handle is emptied, so setting the same camera
// again later counts as a change.
void ShadowController::ClearViewCamera(Camera* camera) {
    if (!camera || camera->Object().Handle() != viewCamera_) return;
    viewCamera_ = {};
    Deactivate();
}

// Finishes lods_ in place, turning degrees into cosines, so it must run just once on each fresh
// copy. The light's axes and rotation are captured here and placement uses these captured values:
// a light turned afterwards is not followed until the next activation.
void ShadowController::Activate() {
    RenderScene* rs = Scene();
    if (destroyed_ || !GetViewCamera() || !rs || !SupportsShadows(*rs)) return;
    Light* light = LightOf();
    if (!light) {
        ctx_.Log().LogWarning("ShadowController: no light to shadow; the custom shadows stay off");
        return;
    }
    const Engine::Transform& t = light->GetTransform();
    right_ = t.Right();
    up_ = t.Up();
    forward_ = t.Forward();
    lightRotation_ = t.Rotation();
    for (LOD& lod : lods_) {
        lod.cascadeCount = CascadeCount(lod.shadowRange);
        // The last cascade in use gives the total range: with cascadeCount 3 this is
        // shadowRange[2]. It becomes the far plane of the mask camera.
        lod.maxShadowRange = lod.shadowRange[static_cast<size_t>(lod.cascadeCount - 1)];
        lod.shadowMapsVariant = ChooseVariant(lod.cascadeCount, lod.cascadeRegularSkipParams);
        if (lod.cascadeCount == 1) continue;
        // The rotation test is pointless when no speed is authored or when both faster schedules
        // equal the regular one. The value -1 marks that, and PrepareShadowMaps then stays in the
        // regular mode.
        if (lod.fastCameraRotationSpeed <= 0.0f ||
            (SameFast(lod.cascadeCount, lod.cascadeFastSkipParams, lod.cascadeRegularSkipParams) &&
             SameFast(lod.cascadeCount, lod.cascadeUltraFastSkipParams, lod.cascadeRegularSkipParams))) {
            lod.fastCameraRotationSpeed = -1.0f;
        } else {
            // Comparing cosines avoids an arc cosine per frame. Ten degrees becomes about 0.985,
            // and a turn of twelve gives about 0.978, which is below it and so counts as fast.
            lod.fastCameraRotationSpeed = std::cos(lod.fastCameraRotationSpeed * Engine::Mathf::Deg2Rad);
            lod.ultraFastCameraRotationSpeed =
                std::cos(lod.ultraFastCameraRotationSpeed * Engine::Mathf::Deg2Rad);
        }
    }
    SetLOD(0);
}

// Switches the custom shadows to a LOD or off. A valid LOD whose first range is at most 0.01 hands
// the job back to the engine's own light shadows and leaves no LOD in force; an index outside the
// list only tears down. currentLOD_ is written first because ApplyScreenShadowSettings reads the
// LOD through it.
void ShadowController::SetLOD(int lodIndex) {
    if (destroyed_ || lodIndex == currentLOD_) return;
    currentLOD_ = lodIndex;
    const bool valid = lodIndex >= 0 && lodIndex < static_cast<int>(lods_.size());
    Light* light = LightOf();
    RenderScene* rs = Scene();
    if (valid && lods_[static_cast<size_t>(lodIndex)].shadowRange[0] > 0.01f && rs) {
        const LOD& lod = lods_[static_cast<size_t>(lodIndex)];
        if (light && light->shadows != LightShadows::None) {
            light->shadows = LightShadows::None;
        }
        SetKeywords(lod);
        CreateScreenShadowCamera();
        ApplyScreenShadowSettings();
        // The textures come before the cascade cameras, which take their target and viewport from
        // maps_ and rects_.
        SetupTextures(lod);
        SetupCascadeCameras(lod);
        SetupBlur(lod);
        // Pushes the counters down so that new textures get filled at once. With counter 1 at 0,
        // skipCount_[1] at 1 and offsets 1 and 2, counter 1 becomes -4, and SetCascadeSkipMode
        // derives -3 and -2 for the other two. All are at or below zero, so each cascade renders
        // in the next frame.
        skipCounter_[1] = skipCounter_[1] - skipCount_[1] - lod.cascadeRegularSkipParams.skipOffset2 -
                          lod.cascadeRegularSkipParams.skipOffset3;
        SetCascadeSkipMode(CascadeSkipMode::Regular, lod.cascadeRegularSkipParams);
        Subscribe();
        const Engine::Color& c = lod.shadowColor;
        rs->Globals().SetVector("_ShadowColor0", {c.r, c.g, c.b, c.a});
        rs->Globals().EnableKeyword(kScreenKeyword);
        return;
    }
    if (valid) {
        if (light && light->shadows == LightShadows::None) {
            light->shadows = LightShadows::Hard;
        }
        currentLOD_ = static_cast<int>(lods_.size());
    }
    DestroyTextures();
    DisableCameras();
    Unsubscribe();
    if (rs) rs->Globals().DisableKeyword(kScreenKeyword);
}

// Global keywords outlive a LOD switch, so each group is cleared before the one that applies is
// enabled. A single cascade leaves all three cascade keywords off.
void ShadowController::SetKeywords(const LOD& lod) {
    Engine::Render::ShaderGlobals& g = Scene()->Globals();
    for (const char* k : kMapsKeywords) g.DisableKeyword(k);
    const char* cascades[] = {"CUSTOM_SHADOWS_CASCADES_2", "CUSTOM_SHADOWS_CASCADES_3",
                              "CUSTOM_SHADOWS_CASCADES_4"};
    for (int i = 0; i < 3; ++i) {
        if (lod.cascadeCount == i + 2) {
            g.EnableKeyword(cascades[i]);
        } else {
            g.DisableKeyword(cascades[i]);
        }
    }
    if (lod.shadowMapsVariant != ShadowMapsVariant::One) g.EnableKeyword(MapsKeyword(lod.shadowMapsVariant));
    g.SetFloat("_CustomShadowBias", lod.shadowBias);
    g.DisableKeyword("CUSTOM_SHADOWS_PCF4");
    g.DisableKeyword("CUSTOM_SHADOWS_PCF4_FAR");
    if (lod.pcfMode == PCFMode::PCF4) g.EnableKeyword("CUSTOM_SHADOWS_PCF4");
    if (lod.pcfMode == PCFMode::PCF4Far) g.EnableKeyword("CUSTOM_SHADOWS_PCF4_FAR");
}

void ShadowController::CreateScreenShadowCamera() {
    if (Camera* cam = ScreenShadowCamera()) {
        cam->Object().SetActive(true);
        return;
    }
    auto* scene = ctx_.FindModule<Engine::Scene>();
    if (!scene) return;
    Engine::SceneObject& o = scene->CreateObject("ScreenShadowMapCamera");
    // The controller's own: it destroys them, a scene load does not.
    scene->DontDestroyOnLoad(o);
    Camera& cam = o.AddComponent<Camera>();
    cam.eventMask = 0;
    screenShadowCamera_ = o.Handle();
}

// CopyFrom replaces the camera's settings, so everything the mask camera needs for itself has to
// be set after it. Without a LOD in force the culling mask, far plane and shader are not
// overridden.
void ShadowController::ApplyScreenShadowSettings() {
    Camera* cam = ScreenShadowCamera();
    if (!cam) return;
    if (Camera* view = GetViewCamera()) {
        cam->CopyFrom(*view);
    }
    // Copying the view's settings must not make it take pointer events.
    cam->eventMask = 0;
    if (const LOD* lod = CurrentLOD()) {
        cam->cullingMask = lod->shadowRecieversLayerMask;
        cam->farClipPlane = lod->maxShadowRange;
        cam->SetReplacementShader(lod->screenShadowShader, lod->screenShadowShaderReplacementTag);
    }
    cam->clearFlags = Engine::Render::CameraClearFlags::SolidColor;
    cam->backgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    // Places the mask after the cascade cameras, whose depths run from -5 to -2, since the mask is
    // drawn from their finished maps.
    cam->depth = -1.0f;
    cam->SetEnabled(true);
}

// Takes over a texture of exactly the wanted size from the previous setup, or creates a new one.
// The caller owns the result until it is stored in maps_.
TargetId ShadowController::ObtainTexture(int width, int height) {
    RenderScene* rs = Scene();
    Engine::Render::RenderDevice& device = *rs->Device();
    for (TargetId t : maps_) {
        if (t == 0) continue;
        const Engine::Render::RectInt r = device.TargetRect(t);
        if (r.width == width && r.height == height) {
            // Clearing every slot that names the texture keeps it from being handed out a second
            // time and from being destroyed by the DestroyTextures call in SetupTextures.
            for (TargetId& f : maps_) {
                if (f == t) f = 0;
            }
            return t;
        }
    }
    Engine::Render::TargetDesc desc;
    desc.width = width;
    desc.height = height;
    desc.color = TextureFormat::None;
    desc.depth = TextureFormat::Depth16;
    desc.filter = Engine::Render::TextureFilter::Linear;
    // Sampled with comparison: the shaders read it through sampler2DShadow.
    desc.depthCompare = Engine::Render::CompareFunc::LessEqual;
    return device.CreateTarget(desc);
}

// Runs in a fixed order: find the layout, claim or create its textures, destroy what is left in
// maps_, then fill maps_ again. An unknown layout throws before any texture has been touched.
// Filling maps_ before DestroyTextures would destroy the textures just obtained.
void ShadowController::SetupTextures(const LOD& lod) {
    RenderScene* rs = Scene();
    ShadowMapLayout layout;
    if (!LayoutFor(lod.cascadeCount, lod.shadowMapsVariant, lod.shadowMapCascadeWidth,
                   lod.shadowMapCascadeHeight, layout)) {
        throw Engine::Render::RenderError("ShadowController: no texture layout for " +
                                          std::to_string(lod.cascadeCount) + " cascades in variant " +
                                          std::string(EnumName(lod.shadowMapsVariant)));
    }
    std::array<TargetId, 4> textures{};
    for (int t = 0; t < layout.textureCount; ++t) {
        const auto& s = layout.textures[static_cast<size_t>(t)];
        textures[static_cast<size_t>(t)] = ObtainTexture(s.width, s.height);
    }
    DestroyTextures();
    Engine::Render::RenderDevice& device = *rs->Device();
    Engine::Render::ShaderGlobals& g = rs->Globals();
    for (int c = 0; c < lod.cascadeCount; ++c) {
        maps_[static_cast<size_t>(c)] =
            textures[static_cast<size_t>(layout.textureOf[static_cast<size_t>(c)])];
    }
    for (int t = 1; t < 4; ++t) {
        const TargetId id = textures[static_cast<size_t>(t)];
        g.SetTexture(Numbered("_CustomShadowMap", t), id ? device.DepthTexture(id) : 0);
    }
    g.SetTexture("_CustomShadowMap0", device.DepthTexture(textures[0]));
    for (int t : layout.offsets) {
        const auto& s = layout.textures[static_cast<size_t>(t)];
        g.SetVector(Numbered("_CustomPCFOffsets", t), Vec4(PcfOffsets(s.width, s.height)));
    }
    // Unused cascades get an empty rect and a default matrix, so nothing from a LOD with more
    // cascades stays behind.
    for (int c = 0; c < 4; ++c) {
        const auto i = static_cast<size_t>(c);
        rects_[i] = c < lod.cascadeCount ? layout.rect[i] : Engine::Render::ViewportRect{};
        toShadow_[i] = c < lod.cascadeCount ? ProjectionToShadowMatrix(rects_[i]) : Matrix4x4{};
    }
}

void ShadowController::SetupCascadeCameras(const LOD& lod) {
    SetupCascadeCamera(0, lod);
    for (int c = 1; c < 4; ++c) {
        if (c < lod.cascadeCount) {
            SetupCascadeCamera(c, lod);
        } else if (Camera* cam = ShadowMapCamera(c)) {
            cam->Object().SetActive(false);
        }
    }
}

// Creates or wakes a cascade's camera and first sets it up as a reference camera at the origin,
// looking along the light, with half size 1, near 0 and far 2. Its view-projection defines the
// base space in which PlaceCascadeCamera builds its boxes, so it has to be read before the camera
// is ever moved.
void ShadowController::SetupCascadeCamera(int cascade, const LOD& lod) {
    Camera* cam = ShadowMapCamera(cascade);
    if (cam) {
        cam->Object().SetActive(true);
    } else {
        auto* scene = ctx_.FindModule<Engine::Scene>();
        if (!scene) return;
        Engine::SceneObject& o = scene->CreateObject(Numbered("ShadowMapCamera", cascade));
        scene->DontDestroyOnLoad(o);
        cam = &o.AddComponent<Camera>();
        cascadeCameras_[Index(cascade)] = o.Handle();
    }
    const auto i = Index(cascade);
    cam->eventMask = 0;
    // The camera must not clear for itself, because cascades may share a texture; MakeActive
    // clears it once for all of them.
    cam->clearFlags = Engine::Render::CameraClearFlags::Nothing;
    cam->orthographic = true;
    cam->orthographicSize = 1.0f;
    cam->SetAspect(1.0f);
    cam->nearClipPlane = 0.0f;
    cam->farClipPlane = 2.0f;
    cam->GetTransform().SetPositionAndRotation(Vector3{}, lightRotation_);
    cam->targetTexture = maps_[i];
    cam->rect = rects_[i];
    // Cascade 0 gets the lowest depth because its pre-cull places the other cascades and disables
    // the skipped ones, which has to happen before their turn.
    cam->depth = -5.0f + static_cast<float>(cascade);
    baseViewProjection_ = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    // The bits of k pick one corner of the level's box: k = 5 takes the maximum x, minimum y and
    // maximum z. The bounds of the eight transformed corners form the box that later limits every
    // cascade.
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner{(k & 1) ? boundsMax_.x : boundsMin_.x, (k & 2) ? boundsMax_.y : boundsMin_.y,
                             (k & 4) ? boundsMax_.z : boundsMin_.z};
        const Vector3 p = baseViewProjection_.MultiplyPoint(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    sceneVolume_ = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
    cam->cullingMask = lod.shadowCastersLayerMask;
    cam->SetReplacementShader(lod.shadowMapShader, lod.shadowMapShaderReplacementTag);
    cam->SetEnabled(true);
}

void ShadowController::SetupBlur(const LOD& lod) {
    if (!lod.screenShadowBlurShader.empty()) {
        if (blur_ && blur_->Passes() == lod.screenShadowBlurShader) return;
        blur_ = std::make_shared<Engine::Render::Material>(lod.screenShadowBlurShader, "ScreenShadowBlur");
    }
    // Only the last target of the chain uses the final mask format. With two blurs the formats are
    // intermediate, intermediate, final; with one they are intermediate, final; with none the mask
    // is rendered in the final format directly.
    if (lod.screenShadowBlurPassIndex0 >= -1) {
        maskFormat0_ = intermediateFormat_;
        maskFormat1_ = lod.screenShadowBlurPassIndex1 >= -1 ? intermediateFormat_ : maskFormat_;
    } else {
        maskFormat0_ = maskFormat_;
    }
}

// Changes the skip counts without touching the counter of cascade 1, so its rhythm runs on, and
// sets cascades 2 and 3 in phase to it. A phase beyond the cascade's own skip count is reduced by
// that count once: counter 1 at 1 with offset 2 and skip count 2 gives 3, which becomes 1.
void ShadowController::SetCascadeSkipMode(CascadeSkipMode mode, const CascadeSkipParams& p) {
    skipMode_ = mode;
    skipCount_[1] = p.skipCount1;
    skipCount_[2] = p.skipCount2;
    skipCount_[3] = p.skipCount3;
    skipCounter_[2] = skipCounter_[1] + p.skipOffset2;
    if (skipCounter_[2] > p.skipCount2) skipCounter_[2] -= p.skipCount2;
    skipCounter_[3] = skipCounter_[1] + p.skipOffset3;
    if (skipCounter_[3] > p.skipCount3) skipCounter_[3] -= p.skipCount3;
}

void ShadowController::Subscribe() {
    RenderScene* rs = Scene();
    if (subscribed_ || !rs) return;
    preCull_ = rs->onPreCull.AddListener([this](Camera& c) { OnCameraPreCull(c); });
    postRender_ = rs->onPostRender.AddListener([this](Camera& c) { OnCameraPostRender(c); });
    subscribed_ = true;
}

void ShadowController::Unsubscribe() {
    if (!subscribed_) return;
    preCull_.Reset();
    postRender_.Reset();
    subscribed_ = false;
}

void ShadowController::DestroyTextures() {
    RenderScene* rs = Scene();
    for (int i = 0; i < 4; ++i) {
        const TargetId t = maps_[static_cast<size_t>(i)];
        if (t == 0) continue;
        // Cascades may share a texture, so every slot naming it is emptied before it is destroyed.
        // With slots A, B, B, 0 texture B is destroyed once.
        for (TargetId& f : maps_) {
            if (f == t) f = 0;
        }
        if (rs && rs->Device()) rs->Device()->DestroyTarget(t);
    }
    if (rs) {
        // No global keeps naming a texture that is gone.
        for (int i = 0; i < 4; ++i) rs->Globals().SetTexture(Numbered("_CustomShadowMap", i), 0);
    }
}

void ShadowController::DisableCameras() {
    for (int c = 0; c < 4; ++c) {
        if (Camera* cam = ShadowMapCamera(c)) cam->Object().SetActive(false);
    }
    ReleaseMask();
    if (Camera* cam = ScreenShadowCamera()) {
        cam->targetTexture = 0;
        cam->Object().SetActive(false);
    }
}

// The global is cleared before the texture goes back, so no shader global names a temporary that
// may be handed out again. Calling it without a mask does nothing.
void ShadowController::ReleaseMask() {
    if (mask_ == 0) return;
    if (RenderScene* rs = Scene()) {
        rs->Globals().SetTexture(kScreenShadow, 0);
        rs->ReleaseTemporary(mask_);
    }
    mask_ = 0;
}

void ShadowController::Deactivate() {
    SetLOD(static_cast<int>(lods_.size()));
}

// Ends the controller for good: destroyed_ turns later SetViewCamera, Activate and SetLOD calls
// into no-ops. The hooks go first so that no camera callback runs into a half-dismantled state.
void ShadowController::Destroy() {
    if (destroyed_) return;
    Unsubscribe();
    light_ = {};
    auto* scene = ctx_.FindModule<Engine::Scene>();
    auto drop = [&](Engine::ObjectHandle& h) {
        if (Camera* cam = ComponentOf<Camera>(ctx_, h)) {
            // Detaches the render target first, as the textures are destroyed or released further
            // down.
            cam->targetTexture = 0;
            scene->Destroy(cam->Object());
        }
        h = {};
    };
    for (Engine::ObjectHandle& h : cascadeCameras_) drop(h);
    drop(screenShadowCamera_);
    DestroyTextures();
    ReleaseMask();
    blur_.reset();
    lods_.clear();
    authored_.clear();
    // Zero equals the size of the emptied list, which again means that no LOD is in force.
    currentLOD_ = 0;
    destroyed_ = true;
}

void ShadowController::Render() {
    if (Camera* cam = ShadowMapCamera(0)) cam->Render();
    if (Camera* cam = ScreenShadowCamera()) cam->Render();
}

// Sends each of the controller's own cameras to its preparation step and ignores the others. A
// camera that does not exist resolves to null and so matches nothing.
void ShadowController::OnCameraPreCull(Camera& camera) {
    const LOD* lod = CurrentLOD();
    if (!lod) return;
    if (&camera == ShadowMapCamera(0)) {
        PrepareShadowMaps(*lod);
        return;
    }
    for (int k = 1; k < 4; ++k) {
        if (&camera == ShadowMapCamera(k)) {
            PrepareCascadeTarget(k);
            return;
        }
    }
    if (&camera == ScreenShadowCamera()) PrepareMask(*lod);
}

void ShadowController::OnCameraPostRender(Camera& camera) {
    const LOD* lod = CurrentLOD();
    if (!lod) return;
    if (&camera == ScreenShadowCamera()) {
        CompleteMask(*lod);
    } else if (&camera == GetViewCamera()) {
        EndFrame();
    }
}

void ShadowController::MakeActive(TargetId target) {
    active_ = target;
    if (RenderScene* rs = Scene()) rs->SetActiveTarget(target, DepthOnly());
}

// Runs once per frame, ahead of the other cascades. It places and clears for cascade 0, picks the
// skip schedule from how far the view has turned, then either places each further cascade or
// disables its camera for this frame.
void ShadowController::PrepareShadowMaps(const LOD& lod) {
    Camera* view = GetViewCamera();
    if (!view) return;
    const Matrix4x4 v = view->WorldToCameraMatrix();
    PlaceCascadeCamera(0, lod, v);
    MakeActive(maps_[0]);
    if (lod.cascadeCount < 2) return;
    if (lod.fastCameraRotationSpeed > -1.0f) {
        const Vector3 d{v.m[0][2], v.m[1][2], v.m[2][2]};
        // The dot product of this frame's and the last frame's view axis is the cosine of the turn
        // between them, so a smaller value means a faster turn. The ultra-fast limit is tested
        // first because a turn beyond it would normally pass the fast limit too.
        const float dot = Vector3::Dot(d, lastCameraDirection_);
        lastCameraDirection_ = d;
        CascadeSkipMode mode = CascadeSkipMode::Regular;
        const CascadeSkipParams* params = &lod.cascadeRegularSkipParams;
        if (dot < lod.ultraFastCameraRotationSpeed) {
            mode = CascadeSkipMode::UltraFast;
            params = &lod.cascadeUltraFastSkipParams;
        } else if (dot < lod.fastCameraRotationSpeed) {
            mode = CascadeSkipMode::Fast;
            params = &lod.cascadeFastSkipParams;
        }
        // Applied only on a change, because SetCascadeSkipMode rewrites the counters of cascades 2
        // and 3 and would upset their countdown if it ran every frame.
        if (mode != skipMode_) SetCascadeSkipMode(mode, *params);
    }
    for (int k = 1; k < lod.cascadeCount; ++k) {
        int& counter = skipCounter_[Index(k)];
        // With a skip count of 2 the counter starts at 0, renders and becomes 2, then sits out two
        // frames at 2 and 1 and renders again at 0. A count of 0 renders every frame, and a
        // negative counter renders until it has climbed above zero.
        if (counter <= 0) {
            counter += skipCount_[Index(k)];
            PlaceCascadeCamera(k, lod, v);
        } else {
            --counter;
            if (Camera* cam = ShadowMapCamera(k)) cam->SetEnabled(false);
        }
    }
}

// Fits a cascade's camera around its slice of the view frustum and publishes the matching
// world-to-shadow matrix. The box is built in base space, where x and y are world units along the
// light's right and up axes.
void ShadowController::PlaceCascadeCamera(int cascade, const LOD& lod, const Matrix4x4& view) {
    Camera* cam = ShadowMapCamera(cascade);
    RenderScene* rs = Scene();
    if (!cam || !rs) return;
    const auto i = Index(cascade);
    // Takes the corners of the clip cube back through the view and the cascade's depth range into
    // the world, and from there into base space.
    const Matrix4x4 m = baseViewProjection_ * (lod.cameraShadowsRangeProjectionMatrix[i] * view).Inverse();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
        const Vector3 p = m.MultiplyPoint(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const ShadowVolume& c = lod.shadowVolumeCorrection[i];
    const ShadowVolume& s = sceneVolume_;
    // The corrections are signed and added, so a negative left widens the box; the level's box
    // then limits the result. A slice at -20 with a correction of -5 gives -25, and a level
    // starting at -22 cuts it to -22.
    const float left = std::max(lo.x + c.left, s.left);
    const float right = std::min(hi.x + c.right, s.right);
    const float bottom = std::max(lo.y + c.bottom, s.bottom);
    const float top = std::min(hi.y + c.top, s.top);
    const float near = std::max(lo.z + c.near, s.near);
    const float far = std::min(hi.z + c.far, s.far);
    // A slice outside the scene box leaves an empty box: keep the camera's
    // projection finite.
    constexpr float kMinHalf = 1e-4f;
    const float hw = std::max((right - left) / 2.0f, kMinHalf);
    const float hh = std::max((top - bottom) / 2.0f, kMinHalf);
    // Base z is the distance along the light less 1 (the reference camera's
    // near 0 and far 2 map distance d to d - 1): the camera stands at the
    // box's near face.
    const Vector3 position = right_ * (left + hw) + up_ * (bottom + hh) + forward_ * (near + 1.0f);
    cam->GetTransform().SetPositionAndRotation(position, lightRotation_);
    // For a box from near 4 to far 24 the camera stands 5 along the light and sees 20 deep, its
    // near plane staying at 0. Half sizes of 15 by 10 give an orthographic size of 10 and an
    // aspect of 1.5.
    cam->farClipPlane = std::abs(far - near);
    cam->orthographicSize = hh;
    cam->SetAspect(hw / hh);
    // Written only when the cascade is placed. A skipped cascade keeps its old matrix together
    // with its old depth contents; updating one without the other would shift its shadows.
    rs->Globals().SetMatrix(
        Numbered("_World2CustomShadow", cascade),
        Engine::Render::ToMat4Value(toShadow_[i] * cam->ProjectionMatrix() * cam->WorldToCameraMatrix()));
}

// Clears only when the target changes, so a cascade sharing the previous one's texture does not
// wipe what was just drawn. Cascades that share a texture therefore have to render directly after
// one another.
void ShadowController::PrepareCascadeTarget(int cascade) {
    const TargetId t = maps_[Index(cascade)];
    if (t != active_) MakeActive(t);
}

void ShadowController::PrepareMask(const LOD& lod) {
    Camera* cam = ScreenShadowCamera();
    Camera* view = GetViewCamera();
    RenderScene* rs = Scene();
    if (!cam || !view || !rs) return;
    cam->GetTransform().SetPositionAndRotation(view->GetTransform().Position(),
                                               view->GetTransform().Rotation());
    cam->fieldOfView = view->fieldOfView;
    // The mask is sized to the view's pixel rect: the camera covers all of it
    // with the view's own aspect, so a mask texel lies under its view pixel.
    cam->rect = {};
    cam->SetAspect(view->Aspect());
    // Returns a mask still held from a frame in which the view camera's post-render did not come.
    ReleaseMask();
    // A shift of 1 turns a view 1920 wide into a mask 960 wide. The lower limit of 1 keeps a tiny
    // view or a large shift from asking for an empty target.
    const int w = std::max(1, view->PixelWidth() >> lod.screenShadowHorizDownScale);
    const int h = std::max(1, view->PixelHeight() >> lod.screenShadowVertDownScale);
    mask_ = rs->GetTemporary(w, h, 16, maskFormat0_, Engine::Render::TextureFilter::Linear);
    cam->targetTexture = mask_;
    cam->SetReplacementShader(lod.screenShadowShader, lod.screenShadowShaderReplacementTag);
    rs->Globals().SetVector("_ShadowCascadeCenters", Vec4(lod.shadowCascadeCenters));
    rs->Globals().SetVector("_ShadowCascadeSqHalfSizes", Vec4(lod.shadowCascadeSqHalfSizes));
}

void ShadowController::CompleteMask(const LOD& lod) {
    RenderScene* rs = Scene();
    if (mask_ != 0 && rs && rs->Device()) {
        Engine::Render::RenderDevice& device = *rs->Device();
        // Blurs the current mask into a new temporary that takes its place. Shifts are relative to
        // the previous step, so a 960 by 540 mask with shift 1 in both blurs ends at 240 by 135.
        // The source is released only after the blit has read it.
        auto blur = [&](int pass, int hShift, int vShift, const std::array<float, 4>& params,
                        TextureFormat format) {
            const Engine::Render::RectInt size = device.TargetRect(mask_);
            const int w = std::max(1, size.width >> hShift);
            const int h = std::max(1, size.height >> vShift);
            const TargetId dst = rs->GetTemporary(w, h, 0, format, Engine::Render::TextureFilter::Linear);
            blur_->SetVector("_Params", Vec4(params));
            rs->Blit(device.ColorTexture(mask_), dst, *blur_, pass);
            rs->ReleaseTemporary(mask_);
            mask_ = dst;
        };
        if (lod.screenShadowBlurPassIndex0 >= -1) {
            // Without a blur material the unblurred mask is still published below, and the error
            // is logged once rather than every frame.
            if (!blur_) {
                if (!blurMissingLogged_) {
                    blurMissingLogged_ = true;
                    ctx_.Log().LogError(
                        "ShadowController: the mask blur is on but the LOD names no blur shader");
                }
            } else {
                blur(lod.screenShadowBlurPassIndex0, lod.screenShadowBlurHorizDownScale0,
                     lod.screenShadowBlurVertDownScale0, lod.screenShadowBlurParams0, maskFormat1_);
                if (lod.screenShadowBlurPassIndex1 >= -1) {
                    blur(lod.screenShadowBlurPassIndex1, lod.screenShadowBlurHorizDownScale1,
                         lod.screenShadowBlurVertDownScale1, lod.screenShadowBlurParams1, maskFormat_);
                }
            }
        }
        rs->Globals().SetTexture(kScreenShadow, device.ColorTexture(mask_));
    }
    active_ = 0;
    // Undoes the disabling of skipped cascades. PlaceCascadeCamera does not enable a camera
    // itself, so a cascade due next frame would otherwise be placed but not drawn.
    for (int k = 1; k < lod.cascadeCount; ++k) {
        if (Camera* cam = ShadowMapCamera(k)) cam->SetEnabled(true);
    }
}

// The mask is needed only until the view camera has rendered, so it goes back to the temporaries
// every frame.
void ShadowController::EndFrame() {
    ReleaseMask();
}

}  // namespace Oradun::Game::Shadows
