/*
 * Registers the render component types under text names, each with the fields exposed by key.
 * Fields not listed here, such as a camera's clearFlags or a light's color, stay out of that
 * table.
 */
#include "engine/render/RenderScene.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine::Render {

void RegisterRenderComponents(ComponentRegistry& types) {
    types.Register<Camera>(
        "Camera",
        {Field("depth", &Camera::depth), Field("fieldOfView", &Camera::fieldOfView),
         Field("orthographic", &Camera::orthographic), Field("orthographicSize", &Camera::orthographicSize),
         Field("nearClipPlane", &Camera::nearClipPlane), Field("farClipPlane", &Camera::farClipPlane)});
    types.Register<Light>("Light", {Field("intensity", &Light::intensity), Field("range", &Light::range)});
    // The keys differ from the members: mesh, size and center stand for primitive, primitiveSize
    // and primitiveCenter, so renaming a member leaves its key alone.
    types.Register<MeshRenderer>(
        "MeshRenderer",
        {Field("mesh", &MeshRenderer::primitive), Field("size", &MeshRenderer::primitiveSize),
         Field("center", &MeshRenderer::primitiveCenter), Field("material", &Renderer::materialName),
         Field("color", &Renderer::materialColor)});
    types.Register<ParticleSystemRenderer>(
        "ParticleSystemRenderer",
        {Field("material", &Renderer::materialName), Field("color", &Renderer::materialColor)});
    types.Register<LineRendererComponent>("LineRendererComponent");
}

}  // namespace Oradun::Engine::Render
