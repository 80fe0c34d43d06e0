#pragma once
// Gives the render scene of its object the forward renderer while enabled: a
// ForwardPipeline over the scene's cameras, its settings' shaders from the
// scene's shader directory. A camera opts in by carrying it (with its
// ForwardCameraData); disabling it hands the scene back to the engine's own
// passes. One per render scene: a second one enabled beside it stays idle.
#include <memory>

#include "engine/scene/Component.h"
#include "render/forward/ForwardRenderer.h"

namespace Oradun::Render {

class CameraForwardRenderer : public Engine::Component {
public:
    CameraForwardRenderer() : Component(0, Engine::kPassNone) {}

    // The renderer's settings; none at enabling: the defaults with the
    // scene's "Blit" and "CopyDepth".
    std::shared_ptr<ZEMForwardRendererData> data;

    // Null while disabled or idle.
    ForwardPipeline* Pipeline() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Oradun::Render
