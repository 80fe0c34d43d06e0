#pragma once
// The game's forward renderer: per camera it decides which passes run, at
// which event of the frame and into which targets, and puts them into the
// camera's pass queue. Beside the usual forward passes it draws the refract
// layers ("Render Refract", 550) after the copy of the camera's colour has
// been taken behind the transparent objects (500), so refracting materials
// sample a picture that holds opaque and transparent geometry.
//
// Setup is split in two: Plan is the decision table alone (pure, on the
// camera's data and the device's abilities), Setup turns a plan into queued
// passes and the camera's temporary targets.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Event.h"
#include "engine/render/Material.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Component.h"

namespace Oradun::Render {

// Where in a frame a pass runs; passes run in ascending event, equal events in
// the order enqueued.
namespace RenderPassEvent {
inline constexpr int BeforeRenderingShadows = 50;
inline constexpr int BeforeRenderingPrepasses = 150;
inline constexpr int BeforeRenderingOpaques = 250;
inline constexpr int AfterRenderingOpaques = 300;
inline constexpr int BeforeRenderingSkybox = 350;
inline constexpr int BeforeRenderingTransparents = 450;
inline constexpr int AfterRenderingTransparents = 500;
inline constexpr int BeforeRenderingPostProcessing = 550;
inline constexpr int AfterRendering = 1000;
inline constexpr int AfterRenderingFinal = 1001;
}  // namespace RenderPassEvent

// The named targets of the renderer (also the global textures the copies
// publish).
inline constexpr const char* kCameraColorTexture = "_CameraColorTexture";
inline constexpr const char* kCameraDepthAttachment = "_CameraDepthAttachment";
inline constexpr const char* kCameraDepthTexture = "_CameraDepthTexture";
inline constexpr const char* kCameraOpaqueTexture = "_CameraOpaqueTexture";
inline constexpr const char* kAfterPostProcessTexture = "_AfterPostProcessTexture";
inline constexpr const char* kInternalGradingLut = "_InternalGradingLut";
// The camera's own target in a plan.
inline constexpr const char* kCameraTarget = "CameraTarget";

// The global keywords the transparent settings pass and the light set-up
// switch.
inline constexpr const char* kMainLightShadows = "_MAIN_LIGHT_SHADOWS";
inline constexpr const char* kMainLightShadowsCascade = "_MAIN_LIGHT_SHADOWS_CASCADE";
inline constexpr const char* kAdditionalLightShadows = "_ADDITIONAL_LIGHT_SHADOWS";

#define RC_CAMERA_RENDER_TYPE_LIST(X) X(Base, 0) X(Overlay, 1)
RC_ENUM(CameraRenderType, int32_t, RC_CAMERA_RENDER_TYPE_LIST)
#define RC_ANTIALIASING_MODE_LIST(X) X(None, 0) X(FastApproximateAntialiasing, 1) X(SubpixelMorphological, 2)
RC_ENUM(AntialiasingMode, int32_t, RC_ANTIALIASING_MODE_LIST)
#define RC_DOWNSAMPLING_LIST(X) X(None, 0) X(Bilinear2x, 1) X(Box4x, 2) X(Bilinear4x, 3)
RC_ENUM(Downsampling, int32_t, RC_DOWNSAMPLING_LIST)
#define RC_TARGET_DIMENSION_LIST(X) X(Tex2D, 0) X(Other, 1)
RC_ENUM(TargetDimension, int32_t, RC_TARGET_DIMENSION_LIST)

// Called by the capture pass with the camera's colour target.
using CaptureAction =
    std::function<void(Engine::Render::TargetId color, Engine::Render::RenderDevice& device)>;

// The forward renderer's settings of a camera, on the camera's object. A
// camera without one is a base camera with these defaults.
class ForwardCameraData : public Engine::Component {
public:
    ForwardCameraData() : Component(0, Engine::kPassNone) {}
    CameraRenderType renderType = CameraRenderType::Base;
    // Of a base camera: the overlay cameras drawn on its picture, in order.
    std::vector<Engine::Render::Camera*> cameraStack;
    bool renderPostProcessing = false;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    bool requiresDepthTexture = false;
    bool requiresOpaqueTexture = false;
    int msaaSamples = 1;  // of the camera's target [Limit: 1..8]
    float renderScale = 1.0f;
    bool allowHdr = false;
    bool isSceneView = false;
    bool isPreview = false;
    float maxShadowDistance = 50.0f;  // [Units: wu]
    std::vector<CaptureAction> captureActions;
};

// What the device and the pipeline offer (the GL device: no automatic
// multisample resolve, no multisampled textures; copies supported).
struct PipelineAbilities {
    bool isVulkan = false;
    bool copyTextureSupport = true;
    bool supportsDepthRenderTextures = true;
    bool automaticMsaaResolve = false;
    bool supportsMultisampledTextures = false;
    bool mainDisplayNeedsBlit = false;
    bool supportsMainLightShadows = false;
    bool supportsAdditionalLightShadows = false;
    int maxAdditionalLightsCount = 4;
    Downsampling opaqueDownsampling = Downsampling::None;
};

// One camera as Plan sees it: its settings with the stack resolved.
struct CameraData {
    CameraRenderType renderType = CameraRenderType::Base;
    bool isLastInStack = true;
    bool postProcessEnabled = false;  // this camera
    bool anyPostProcessingInStack = false;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    bool requiresDepthTexture = false;
    bool requiresOpaqueTexture = false;
    int samples = 1;
    float renderScale = 1.0f;
    bool isHdr = false;
    bool isSceneView = false;
    bool isPreview = false;
    bool isStereo = false;
    bool hasTargetTexture = false;  // renders into a texture, not the window
    bool targetIsDepthFormat = false;
    TargetDimension targetDimension = TargetDimension::Tex2D;
    bool defaultViewport = true;  // its rect is the whole target
    bool clearsWithSkybox = false;
    bool hasSkyboxMaterial = false;
    bool captureActions = false;
    std::vector<CaptureAction> captureActionList;
    // The shadow-caster passes' own set-up results.
    bool mainLightShadows = false;
    bool additionalLightShadows = false;
    float maxShadowDistance = 50.0f;
};

#define RC_FORWARD_PASS_KIND_LIST(X) \
    X(MainLightShadows, 0)           \
    X(AdditionalLightShadows, 1)     \
    X(DepthPrepass, 2)               \
    X(ColorGradingLut, 3)            \
    X(RenderOpaques, 4)              \
    X(DrawSkybox, 5)                 \
    X(CopyDepth, 6)                  \
    X(CopyColor, 7)                  \
    X(TransparentSettings, 8)        \
    X(RenderTransparents, 9)         \
    X(RenderRefract, 10)             \
    X(RenderObjectCallbacks, 11)     \
    X(PostProcessing, 12)            \
    X(Capture, 13)                   \
    X(FinalPostProcessing, 14)       \
    X(FinalBlit, 15)                 \
    X(Feature, 16)
RC_ENUM(ForwardPassKind, int32_t, RC_FORWARD_PASS_KIND_LIST)

// One pass a plan enqueues: its event, kind, pass name and targets by name
// (kCameraTarget for the camera's own).
struct PlannedPass {
    int event = 0;
    ForwardPassKind kind = ForwardPassKind::RenderOpaques;
    std::string name;
    std::string source;
    std::string destination;
    bool finalPostProcessing = false;  // post-processing that resolves the final step too
    bool linearToSrgb = false;         // converted on the way into the camera target
    bool operator==(const PlannedPass&) const = default;
};

struct CameraPlan {
    bool depthOnly = false;  // a camera rendering into a depth-format texture
    std::string activeColor = kCameraTarget;
    std::string activeDepth = kCameraTarget;
    bool createColor = false;  // the intermediate colour is made for this camera
    bool createDepth = false;
    bool requiresDepthPrepass = false;
    int copyDepthEvent = RenderPassEvent::AfterRenderingOpaques;
    std::vector<PlannedPass> passes;  // in enqueue order
};

struct CullingParameters {
    bool cullShadowCasters = true;
    int maximumVisibleLights = 1;
    float shadowDistance = 0.0f;
};

// The stencil the three object-drawing passes apply.
struct StencilStateData {
    bool overrideStencilState = false;
    int stencilReference = 0;
    Engine::Render::CompareFunc stencilCompareFunction = Engine::Render::CompareFunc::Always;
    Engine::Render::StencilOp passOperation = Engine::Render::StencilOp::Keep;
    Engine::Render::StencilOp failOperation = Engine::Render::StencilOp::Keep;
    Engine::Render::StencilOp zFailOperation = Engine::Render::StencilOp::Keep;
    bool operator==(const StencilStateData&) const = default;
};

// The renderer's shaders; a material is made from each of the first four.
struct ShaderResources {
    std::shared_ptr<Engine::Render::Shader> blitPS;
    std::shared_ptr<Engine::Render::Shader> copyDepthPS;
    std::shared_ptr<Engine::Render::Shader> screenSpaceShadowPS;
    std::shared_ptr<Engine::Render::Shader> samplingPS;
    std::shared_ptr<Engine::Render::Shader> fallbackErrorPS;
};

// Adds its passes to a camera's queue (after the renderer chose the targets).
class RendererFeature {
public:
    virtual ~RendererFeature() = default;
    virtual bool IsActive() const { return true; }
    virtual void AddRenderPasses(Engine::Render::RenderPassQueue& queue, const CameraData& camera) = 0;
};

class ZEMForwardRenderer;

// The settings asset. Setting a property marks it changed, so the pipeline
// builds the renderer anew.
class ZEMForwardRendererData {
public:
    ShaderResources shaders;
    // The post-processing stack's resources are the platform's; none here.
    std::vector<std::shared_ptr<RendererFeature>> rendererFeatures;

    uint32_t opaqueLayerMask() const { return m_OpaqueLayerMask; }
    uint32_t transparentLayerMask() const { return m_TransparentLayerMask; }
    uint32_t refractLayerMask() const { return m_RefractLayerMask; }
    const StencilStateData& defaultStencilState() const { return m_DefaultStencilState; }
    bool shadowTransparentReceive() const { return m_ShadowTransparentReceive; }
    void opaqueLayerMask(uint32_t v) { Set(m_OpaqueLayerMask, v); }
    void transparentLayerMask(uint32_t v) { Set(m_TransparentLayerMask, v); }
    void refractLayerMask(uint32_t v) { Set(m_RefractLayerMask, v); }
    void defaultStencilState(const StencilStateData& v) { Set(m_DefaultStencilState, v); }
    void shadowTransparentReceive(bool v) { Set(m_ShadowTransparentReceive, v); }

    // Counts the changes; the pipeline compares it with the renderer's.
    uint64_t Version() const { return version_; }
    std::unique_ptr<ZEMForwardRenderer> Create() const;

private:
    template <class T>
    void Set(T& field, const T& v) {
        field = v;
        ++version_;
    }
    uint32_t m_OpaqueLayerMask = 0xFFFFFFFFu;
    uint32_t m_TransparentLayerMask = 0xFFFFFFFFu;
    uint32_t m_RefractLayerMask = 0xFFFFFFFFu;
    StencilStateData m_DefaultStencilState;
    bool m_ShadowTransparentReceive = true;
    uint64_t version_ = 1;
};

// What Setup works on for one camera.
struct RenderingData {
    Engine::Render::RenderScene& scene;
    Engine::Render::Camera& camera;
    CameraData cameraData;
    const PipelineAbilities& abilities;
    // The target the camera stack ends in (the base camera's).
    Engine::Render::TargetId cameraTarget = 0;
    Engine::Render::RectInt cameraRect;
    std::shared_ptr<Engine::Render::Material> skybox;
    // The base camera of the stack drawn (its targets are kept per stack).
    const Engine::Render::Camera* stackBase = nullptr;
    // Raised by the render-object callbacks pass.
    Engine::Event<Engine::Render::Camera&>* renderObjectCallbacks = nullptr;
};

class ZEMForwardRenderer {
public:
    static constexpr int k_DepthStencilBufferBits = 32;
    static constexpr const char* k_CreateCameraTextures = "Create Camera Texture";

    explicit ZEMForwardRenderer(const ZEMForwardRendererData& data);
    virtual ~ZEMForwardRenderer();
    ZEMForwardRenderer(const ZEMForwardRenderer&) = delete;
    ZEMForwardRenderer& operator=(const ZEMForwardRenderer&) = delete;

    static constexpr bool supportedRenderingFeatures_cameraStacking = true;

    // The decision table for one camera (no device work).
    CameraPlan Plan(const CameraData& camera, const PipelineAbilities& abilities,
                    const std::vector<PlannedPass>& featurePasses = {}) const;

    virtual void Dispose(bool disposing);
    // Plans the camera, makes its intermediate targets and fills the queue.
    virtual void Setup(Engine::Render::RenderPassQueue& queue, RenderingData& data);
    // The per-object light set-up: the shadow keywords follow the shadow
    // passes chosen for the camera.
    virtual void SetupLights(RenderingData& data);
    virtual CullingParameters SetupCullingParameters(const CameraData& camera,
                                                     const PipelineAbilities& abilities) const;
    // At the end of a camera stack: releases its intermediate targets and
    // copies (of every stack without one).
    virtual void FinishRendering(Engine::Render::RenderScene& scene, const Engine::Render::Camera* stackBase);
    void FinishRendering(Engine::Render::RenderScene& scene);

    uint64_t DataVersion() const { return dataVersion_; }
    const StencilStateData& DefaultStencilState() const { return m_DefaultStencilState; }
    Engine::Render::Material* BlitMaterial() const { return m_BlitMaterial.get(); }

private:
    // The intermediate targets of a stack (0: the camera's own) and the
    // copies made for it, released at the stack's end. Kept per stack, so a
    // camera of another stack drawn in between leaves them alone.
    struct StackTargets {
        Engine::Render::TargetId color = 0;
        Engine::Render::TargetId depth = 0;
        Engine::Render::RectInt rect;
        Engine::Render::TargetId afterPost = 0;
        std::vector<Engine::Render::TargetId> copies;
    };
    void MakeCameraTextures(RenderingData& data, const CameraPlan& plan, StackTargets& stack);
    void Execute(const PlannedPass& pass, Engine::Render::PassContext& p, const RenderingData& data);

    uint32_t opaqueMask_, transparentMask_, refractMask_;
    bool shadowTransparentReceive_;
    std::vector<std::shared_ptr<RendererFeature>> features_;
    StencilStateData m_DefaultStencilState;
    std::shared_ptr<Engine::Render::Material> m_BlitMaterial, m_CopyDepthMaterial, m_SamplingMaterial,
        m_ScreenspaceShadowsMaterial;
    uint64_t dataVersion_;
    std::map<const Engine::Render::Camera*, StackTargets> stacks_;
};

// The render pipeline's side for one render scene: it keeps the renderer
// (made anew when the settings change), hands each camera's queue to Setup,
// and ends each camera stack. It goes before its render scene.
class ForwardPipeline {
public:
    ForwardPipeline(Engine::Render::RenderScene& scene, std::shared_ptr<ZEMForwardRendererData> data,
                    PipelineAbilities abilities = {});
    ~ForwardPipeline();
    ForwardPipeline(const ForwardPipeline&) = delete;
    ForwardPipeline& operator=(const ForwardPipeline&) = delete;

    ZEMForwardRenderer& Renderer();
    ZEMForwardRendererData& Data() { return *data_; }
    PipelineAbilities& Abilities() { return abilities_; }
    // The scene's sky (drawn by the skybox pass of cameras clearing with it).
    void SetSkybox(std::shared_ptr<Engine::Render::Material> skybox) { skybox_ = std::move(skybox); }
    // The scene objects' render-object callbacks, raised at 550.
    Engine::Event<Engine::Render::Camera&> renderObject;

    // The camera as the renderer sees it.
    CameraData DataOf(Engine::Render::Camera& camera) const;

private:
    void OnSetup(Engine::Render::Camera& camera, Engine::Render::RenderPassQueue& queue);
    void OnPostRender(Engine::Render::Camera& camera);
    Engine::Render::Camera* BaseOf(Engine::Render::Camera& camera) const;

    Engine::Render::RenderScene& scene_;
    std::shared_ptr<ZEMForwardRendererData> data_;
    PipelineAbilities abilities_;
    std::unique_ptr<ZEMForwardRenderer> renderer_;
    std::shared_ptr<Engine::Render::Material> skybox_;
    Engine::Subscription setup_, post_, stackEnd_;
};

}  // namespace Oradun::Render
