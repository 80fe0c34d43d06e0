/*
 * Finds the baked light map and the coordinate under a physics hit, and writes them to a
 * renderer's material. SampleLightmap goes from the hit collider to the mesh renderer on the same
 * object, interpolates the mesh's uvs inside the hit triangle and maps the result into the light
 * map. ApplyLightmap stores such a sample as material properties.
 */
#include "battle/views/LightmapTint.h"

#include <cmath>

#include "battle/views/HatView.h"
#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects {

using Oradun::Engine::Vector2;
using Oradun::Engine::Vector3;

float LightmapTintInterval(int qualityLevel) {
    return qualityLevel < 2 ? 0.3f : 2.0f;
}

std::optional<LightmapSample> SampleLightmap(Oradun::Engine::EngineContext& ctx,
                                             const Oradun::Physics::RaycastHit& hit) {
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    auto* render = ctx.FindModule<Oradun::Engine::Render::RenderScene>();
    auto* collider = physics ? physics->FindCollider(hit.collider) : nullptr;
    if (!collider || !render) return std::nullopt;
    auto* renderer = collider->Object().GetComponent<Oradun::Engine::Render::MeshRenderer>();
    const auto& maps = render->Lightmaps();
    if (!renderer || renderer->lightmapIndex < 0 || size_t(renderer->lightmapIndex) >= maps.size())
        return std::nullopt;
    const auto* meshCollider = dynamic_cast<Oradun::Physics::MeshCollider*>(collider);
    const auto& mesh = renderer->GetMesh();
    if (!meshCollider || !meshCollider->mesh || !mesh || hit.triangleIndex < 0 ||
        size_t(hit.triangleIndex) >= meshCollider->mesh->TriangleCount())
        return std::nullopt;
    // Indices and vertices come from the collider's mesh but uvs from the drawn mesh, so both must
    // number their vertices alike.
    const auto& indices = meshCollider->mesh->Indices();
    const auto& vertices = meshCollider->mesh->Vertices();
    const auto& uvs = mesh->UVs();
    uint32_t i[3];
    Vector3 p[3];
    const auto& t = collider->GetTransform();
    for (int k = 0; k < 3; ++k) {
        i[k] = indices[size_t(hit.triangleIndex) * 3 + size_t(k)];
        if (i[k] >= uvs.size()) return std::nullopt;
        // The corners go through the collider's transform so that they can be compared with
        // hit.point.
        p[k] = t.TransformPoint(vertices[i[k]]);
    }
    // Barycentric weights of the hit point in its triangle.
    const Vector3 e0 = p[1] - p[0], e1 = p[2] - p[0], e2 = hit.point - p[0];
    const float d00 = Vector3::Dot(e0, e0), d01 = Vector3::Dot(e0, e1), d11 = Vector3::Dot(e1, e1);
    const float d20 = Vector3::Dot(e2, e0), d21 = Vector3::Dot(e2, e1);
    const float den = d00 * d11 - d01 * d01;
    // Written as "not greater" so that a NaN is refused along with a triangle of almost no area,
    // before the division.
    if (!(std::fabs(den) > 1e-12f)) return std::nullopt;
    // These solve e2 = b1 * e0 + b2 * e1. With e0 (1,0,0), e1 (0,0,1) and e2 (0.25,0,0.5), den is
    // 1 and the weights are b1 0.25, b2 0.5, b0 0.25.
    const float b1 = (d11 * d20 - d01 * d21) / den, b2 = (d00 * d21 - d01 * d20) / den, b0 = 1.0f - b1 - b2;
    const Vector2 uv{b0 * uvs[i[0]].x + b1 * uvs[i[1]].x + b2 * uvs[i[2]].x,
                     b0 * uvs[i[0]].y + b1 * uvs[i[1]].y + b2 * uvs[i[2]].y};
    const auto& so = renderer->lightmapScaleOffset;
    // Scale first, then offset: uv (0.5, 0.5) with {0.25, 0.25, 0.5, 0} gives (0.625, 0.125).
    return LightmapSample{maps[size_t(renderer->lightmapIndex)],
                          {uv.x * so[0] + so[2], uv.y * so[1] + so[3]}};
}

bool ApplyLightmap(Oradun::Engine::Render::Renderer& renderer, const LightmapSample& sample) {
    if (!renderer.SharedMaterial()) return false;
    auto& material = renderer.GetMaterial();
    material.SetTexture(HatView::kLightmapSample, sample.texture);
    material.SetVector(HatView::kLightmapUV, {sample.uv.x, sample.uv.y, 0.0f, 0.0f});
    return true;
}

}  // namespace LevelObjects
