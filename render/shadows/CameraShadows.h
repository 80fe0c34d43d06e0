#pragma once
// Gives the camera on its own object the game's shadows: while enabled (from
// its start) it owns a ShadowController built from the collector and bound
// to that camera and the collector's light. A camera opts in by carrying this
// component with a collector set; disabling it tears everything down and the
// next enabling builds a new controller with new cameras.
#include <memory>

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "render/shadows/ShadowCollector.h"
#include "render/shadows/ShadowController.h"

namespace Oradun::Game::Shadows {

class CameraShadows : public Engine::Component {
public:
    CameraShadows() : Component(0, Engine::kPassNone) {}

    // The authored settings; their object carries the light. Read when the
    // component activates.
    ShadowCollector* defaultShadowCollector = nullptr;

    void Activate();
    void Deactivate();
    ShadowController* Controller() const { return _shadowController.get(); }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::unique_ptr<ShadowController> _shadowController;
    Engine::Render::Camera* _camera = nullptr;
    bool _isStarted = false;
};

// A LOD with the shaders of content/shaders/ (ShadowCaster, ShadowScreenMask,
// ShadowMaskBlur) loaded through the render scene and the tag "RenderType":
// three cascades to 10, 30 and 80 world units, 512 x 512 texels each, every
// cascade drawn every frame, PCF on the far cascades, a two-step blur of the
// half-size mask.
ShadowCollector::LOD DefaultShadowLOD(Engine::Render::RenderScene& scene);

}  // namespace Oradun::Game::Shadows
