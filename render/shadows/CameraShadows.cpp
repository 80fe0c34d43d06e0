/*
 * Ties a shadow controller's lifetime to a component's enabled state and supplies a ready-made set
 * of shadow settings. Start and later enablings lead to Activate, which builds the controller from
 * the collector's settings and binds it to the camera; disabling and destruction both lead to
 * Deactivate.
 */
#include "render/shadows/CameraShadows.h"

#include "engine/render/Light.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Game::Shadows {

void CameraShadows::Start() {
    _isStarted = true;
    Activate();
}

void CameraShadows::OnEnable() {
    // The first enabling comes before the start, which activates.
    if (_isStarted) Activate();
}

void CameraShadows::OnDisable() {
    Deactivate();
}

void CameraShadows::OnDestroy() {
    Deactivate();
}

// Without a collector or a camera on this object it returns early, leaving whatever controller
// exists as it was. Otherwise the old controller is torn down first, so repeated calls never leave
// two bound.
void CameraShadows::Activate() {
    if (!defaultShadowCollector) return;
    Engine::Render::Camera* camera = Object().GetComponent<Engine::Render::Camera>();
    if (!camera) return;
    Deactivate();
    _camera = camera;
    _shadowController = std::make_unique<ShadowController>(GetScene().Context(), *defaultShadowCollector);
    // The light is looked up on the collector's object, not on the camera's.
    _shadowController->SetViewCamera(_camera,
                                     defaultShadowCollector->Object().GetComponent<Engine::Render::Light>());
}

// Can be called repeatedly, as when destruction follows disabling: the second call finds no
// controller and only nulls the camera again.
void CameraShadows::Deactivate() {
    if (_shadowController) {
        // The binding is cleared only while the controller still views the camera stored at
        // activation.
        if (_shadowController->GetViewCamera() == _camera) {
            _shadowController->ClearViewCamera(_camera);
        }
        _shadowController->Destroy();
        _shadowController.reset();
    }
    _camera = nullptr;
}

ShadowCollector::LOD DefaultShadowLOD(Engine::Render::RenderScene& scene) {
    ShadowCollector::LOD lod;
    // The last entry repeats 80, so a fourth slice would run from 80 to 80 and have no depth.
    lod.shadowRange = {10.0f, 30.0f, 80.0f, 80.0f};
    lod.shadowMapCascadeWidth = 512;
    lod.shadowMapCascadeHeight = 512;
    // Casters in front of a slice still cast into it.
    for (auto& c : lod.shadowVolumeCorrection) c.near = -20.0f;
    lod.shadowMapShader = scene.FindShader("ShadowCaster");
    lod.shadowMapShaderReplacementTag = "RenderType";
    lod.screenShadowShader = scene.FindShader("ShadowScreenMask");
    lod.screenShadowShaderReplacementTag = "RenderType";
    lod.shadowBias = 0.002f;
    lod.screenShadowHorizDownScale = 1;
    lod.screenShadowVertDownScale = 1;
    lod.screenShadowBlurShader = {scene.FindShader("ShadowMaskBlur")};
    lod.screenShadowBlurPassIndex0 = 0;
    // Both blur steps use pass index 0 and differ only in this vector: x is set for the first, y
    // for the second.
    lod.screenShadowBlurParams0 = {1.0f, 0.0f, 0.0f, 0.0f};
    lod.screenShadowBlurPassIndex1 = 0;
    lod.screenShadowBlurParams1 = {0.0f, 1.0f, 0.0f, 0.0f};
    lod.pcfMode = PCFMode::PCF4Far;
    lod.shadowColor = {0.35f, 0.35f, 0.45f, 1.0f};
    return lod;
}

}  // namespace Oradun::Game::Shadows
