#pragma once
// The game's own shadows of one directional light for one view camera: up
// to four orthographic cascade cameras drawing casters into depth textures,
// then a screen-shadow camera drawing the receivers into a mask that is
// blurred once or twice and published as "_CustomScreenShadow" until the view
// camera has rendered. Shaders read keywords CUSTOM_SHADOWS_* and
// CUSTOM_SHADOW_MAPS_* and the globals listed in docs/shadows.md.
//
// The render scene draws the enabled shadow cameras in ascending depth (-5 ..
// -2 the cascades, -1 the mask) before the view camera; the controller places
// them in its before-cull notifications and drops the mask after the view
// camera's render.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ObjectHandle.h"
#include "render/shadows/ShadowCollector.h"
#include "render/shadows/ShadowLayout.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace Oradun::Game::Shadows {

class ShadowController {
public:
    using LOD = ShadowCollector::LOD;
    using CascadeSkipParams = ShadowCollector::CascadeSkipParams;
    using ShadowVolume = ShadowCollector::ShadowVolume;

    // Copies the collector's records and bounds; picks the mask formats from
    // the device of the context's render scene.
    ShadowController(Engine::EngineContext& ctx, const ShadowCollector& collector);
    ~ShadowController();
    ShadowController(const ShadowController&) = delete;
    ShadowController& operator=(const ShadowController&) = delete;

    // Binds the view camera and the light and takes LOD 0.
    void SetViewCamera(Engine::Render::Camera* camera, Engine::Render::Light* light);
    // Unbinds and switches off when camera is the bound one.
    void ClearViewCamera(Engine::Render::Camera* camera);
    Engine::Render::Camera* GetViewCamera() const;
    void Activate();
    // A usable index takes that LOD; the number of LODs (or any other index)
    // switches the custom shadows off.
    void SetLOD(int lodIndex);
    // Depth render textures on the scene's device.
    static bool SupportsShadows(const Engine::Render::RenderScene& scene);
    // The shadows do not follow the game's render quality.
    void QualityLevelChanged(int /*newLevel*/, int /*oldLevel*/) {}

    // Cascade camera 0 and then the screen-shadow camera now (for a caller
    // that renders the view camera itself; the render scene's frame draws the
    // enabled shadow cameras on its own).
    void Render();
    void OnCameraPreCull(Engine::Render::Camera& camera);
    void OnCameraPostRender(Engine::Render::Camera& camera);
    void SetCascadeSkipMode(CascadeSkipMode mode, const CascadeSkipParams& params);
    void Deactivate();
    // Releases cameras, textures, mask and material; the controller is inert
    // after it.
    void Destroy();

    // State, for the component and the tests.
    const std::vector<LOD>& Lods() const { return lods_; }
    int CurrentLODIndex() const { return currentLOD_; }
    const LOD* CurrentLOD() const;
    Engine::Render::Camera* ShadowMapCamera(int cascade) const;
    Engine::Render::Camera* ScreenShadowCamera() const;
    Engine::Render::TargetId ShadowMapTexture(int cascade) const { return maps_[Index(cascade)]; }
    const Engine::Render::ViewportRect& ShadowMapRect(int cascade) const { return rects_[Index(cascade)]; }
    const Engine::Matrix4x4& ProjectionToShadow(int cascade) const { return toShadow_[Index(cascade)]; }
    const Engine::Matrix4x4& BaseViewProjection() const { return baseViewProjection_; }
    const ShadowVolume& SceneShadowVolume() const { return sceneVolume_; }
    Engine::Render::TargetId ScreenShadowTexture() const { return mask_; }
    CascadeSkipMode SkipMode() const { return skipMode_; }
    int SkipCounter(int k) const { return skipCounter_[Index(k)]; }
    int SkipCount(int k) const { return skipCount_[Index(k)]; }
    const Engine::Vector3& LastCameraDirection() const { return lastCameraDirection_; }
    const std::shared_ptr<Engine::Render::Material>& BlurMaterial() const { return blur_; }
    Engine::Render::TextureFormat IntermediateFormat() const { return intermediateFormat_; }
    Engine::Render::TextureFormat MaskFormat0() const { return maskFormat0_; }
    Engine::Render::TextureFormat MaskFormat1() const { return maskFormat1_; }
    Engine::Render::TextureFormat MaskFormat() const { return maskFormat_; }
    bool IsSubscribed() const { return subscribed_; }

private:
    static size_t Index(int i) { return static_cast<size_t>(i & 3); }
    Engine::Render::RenderScene* Scene() const;
    Engine::Render::Light* LightOf() const;
    bool LODInForce() const { return currentLOD_ >= 0 && currentLOD_ < static_cast<int>(lods_.size()); }

    void SetKeywords(const LOD& lod);
    void CreateScreenShadowCamera();
    void ApplyScreenShadowSettings();
    void SetupTextures(const LOD& lod);
    Engine::Render::TargetId ObtainTexture(int width, int height);
    void SetupCascadeCameras(const LOD& lod);
    void SetupCascadeCamera(int cascade, const LOD& lod);
    void SetupBlur(const LOD& lod);
    void Subscribe();
    void Unsubscribe();
    void DestroyTextures();
    void DisableCameras();
    void SetCamerasActive(int from, bool active);

    void PrepareShadowMaps(const LOD& lod);
    void PlaceCascadeCamera(int cascade, const LOD& lod, const Engine::Matrix4x4& view);
    void PrepareCascadeTarget(int cascade);
    void PrepareMask(const LOD& lod);
    void CompleteMask(const LOD& lod);
    void EndFrame();
    void ReleaseMask();
    void MakeActive(Engine::Render::TargetId target);

    Engine::EngineContext& ctx_;
    std::vector<LOD> authored_;  // the collector's records as authored
    std::vector<LOD> lods_;      // with the derived fields
    Engine::Vector3 boundsMin_, boundsMax_;
    Engine::ObjectHandle viewCamera_;
    Engine::ObjectHandle light_;
    Engine::Matrix4x4 baseViewProjection_;
    std::array<Engine::Matrix4x4, 4> toShadow_{};
    ShadowVolume sceneVolume_;
    Engine::Vector3 right_, up_, forward_;
    Engine::Quaternion lightRotation_;
    std::array<Engine::ObjectHandle, 4> cascadeCameras_{};
    Engine::Vector3 lastCameraDirection_;
    CascadeSkipMode skipMode_ = CascadeSkipMode::Regular;
    std::array<int, 4> skipCounter_{};  // [1..3] used
    std::array<int, 4> skipCount_{};    // [1..3] used
    Engine::ObjectHandle screenShadowCamera_;
    Engine::Render::TextureFormat intermediateFormat_ = Engine::Render::TextureFormat::RGB565;
    Engine::Render::TextureFormat maskFormat0_ = Engine::Render::TextureFormat::RGB565;
    Engine::Render::TextureFormat maskFormat1_ = Engine::Render::TextureFormat::RGB565;
    Engine::Render::TextureFormat maskFormat_ = Engine::Render::TextureFormat::RGB565;
    int currentLOD_ = 0;
    std::array<Engine::Render::ViewportRect, 4> rects_{};
    std::array<Engine::Render::TargetId, 4> maps_{};
    Engine::Render::TargetId mask_ = 0;
    Engine::Render::TargetId active_ = 0;  // the target made active last
    std::shared_ptr<Engine::Render::Material> blur_;
    bool subscribed_ = false;
    bool destroyed_ = false;
    bool blurMissingLogged_ = false;  // once per controller
    Engine::Subscription preCull_;
    Engine::Subscription postRender_;
};

}  // namespace Oradun::Game::Shadows
