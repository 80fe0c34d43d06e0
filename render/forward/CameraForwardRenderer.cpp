#include "render/forward/CameraForwardRenderer.h"

#include "engine/core/EngineContext.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Oradun::Render {

namespace ER = Engine::Render;

namespace {

// The pipeline a render scene runs (one: each takes every camera's passes).
// A module made after the render scene, so it ends before it even when the
// component outlives both at the context's teardown.
struct PipelineSlot {
    explicit PipelineSlot(Engine::EngineContext&) {}
    const CameraForwardRenderer* owner = nullptr;
    std::unique_ptr<ForwardPipeline> pipeline;
};

}  // namespace

ForwardPipeline* CameraForwardRenderer::Pipeline() const {
    auto* slot = GetScene().Context().FindModule<PipelineSlot>();
    return slot && slot->owner == this ? slot->pipeline.get() : nullptr;
}

void CameraForwardRenderer::OnEnable() {
    Engine::EngineContext& ctx = GetScene().Context();
    ER::RenderScene& scene = ER::RenderScene::Of(ctx);
    auto& slot = ctx.Module<PipelineSlot>();
    if (slot.owner) return;
    if (!data) {
        data = std::make_shared<ZEMForwardRendererData>();
        try {
            data->shaders.blitPS = scene.FindShader("Blit");
            data->shaders.copyDepthPS = scene.FindShader("CopyDepth");
        } catch (const ER::RenderError& e) {
            // Without its shaders the copies draw nothing; the passes still run.
            ctx.Log().LogErrorFormat("CameraForwardRenderer: {}", e.what());
        }
    }
    slot.pipeline = std::make_unique<ForwardPipeline>(scene, data);
    slot.owner = this;
}

void CameraForwardRenderer::OnDisable() {
    auto* slot = GetScene().Context().FindModule<PipelineSlot>();
    if (!slot || slot->owner != this) return;
    slot->pipeline.reset();
    slot->owner = nullptr;
}

void CameraForwardRenderer::OnDestroy() {
    OnDisable();
}

}  // namespace Oradun::Render
