/*
 * Registers lights and renderers with the context's RenderScene while they are enabled, and builds
 * camera-dependent geometry for particles and lines. OnEnable fills in a missing mesh or material
 * before the renderer is registered. The particle and line renderers each refill one mesh of their
 * own in MeshFor, so the geometry returned for one camera holds only until the next call that has
 * something to draw. Their vertices are already in world space, which is why their ObjectToWorld
 * is the identity.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Oradun::Engine::Render {

void Light::OnEnable() {
    RenderScene::Of(GetScene().Context()).AddLight(*this);
}

void Light::OnDisable() {
    // The render scene may have gone first (the context's end).
    if (auto* scene = GetScene().Context().FindModule<RenderScene>()) {
        scene->RemoveLight(*this);
    }
}

const std::shared_ptr<Material>& Renderer::SharedMaterial() const {
    // The function returns a reference, so the empty case needs a null pointer that outlives the
    // call.
    static const std::shared_ptr<Material> kNone;
    return materials_.empty() ? kNone : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterials({std::move(material)});
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // The new list counts as shared again, so the next GetMaterial makes a fresh copy.
    ownCopy_ = false;
}

Material& Renderer::GetMaterial() {
    if (materials_.empty() || !materials_.front()) {
        throw RenderError("renderer on \"" + Object().Name() + "\" has no material");
    }
    // The copy takes slot 0 of this renderer's list, so SharedMaterial returns it from then on;
    // the later slots stay shared.
    if (!ownCopy_) {
        materials_.front() = std::make_shared<Material>(*materials_.front());
        ownCopy_ = true;
    }
    return *materials_.front();
}

Matrix4x4 Renderer::ObjectToWorld() const {
    return GetTransform().LocalToWorldMatrix();
}

void Renderer::OnEnable() {
    RenderScene& scene = RenderScene::Of(GetScene().Context());
    // Only an empty list takes the built-in material; a list holding a null pointer counts as set.
    // If the scene returns null, the renderer is still registered, without a material.
    if (materials_.empty() && !materialName.empty()) {
        if (auto m =
                scene.BuiltinMaterial(materialName, {materialColor.x, materialColor.y, materialColor.z, 1}))
            SetSharedMaterial(std::move(m));
    }
    scene.AddRenderer(*this);
}

void MeshRenderer::OnEnable() {
    // The mesh is chosen before the base call, which registers the renderer. A mesh set earlier
    // wins over the primitive name.
    if (!mesh_ && !primitive.empty()) {
        mesh_ =
            RenderScene::Of(GetScene().Context()).PrimitiveMesh(primitive, primitiveSize, primitiveCenter);
    }
    Renderer::OnEnable();
}

void Renderer::OnDisable() {
    if (auto* scene = GetScene().Context().FindModule<RenderScene>()) {
        scene->RemoveRenderer(*this);
    }
}

void BuildBillboards(Mesh& mesh, const std::vector<BillboardQuad>& quads, const Vector3& cameraRight,
                     const Vector3& cameraUp) {
    // Quads past the vertex limit are dropped whole from the end of the list.
    const size_t count = std::min(quads.size(), Mesh::kMaxVertices / 4);
    std::vector<Vector3> pos;
    std::vector<Color> col;
    std::vector<Vector2> uv;
    std::vector<uint16_t> idx;
    pos.reserve(count * 4);
    col.reserve(count * 4);
    uv.reserve(count * 4);
    idx.reserve(count * 6);
    for (size_t i = 0; i < count; ++i) {
        const BillboardQuad& q = quads[i];
        const float a = q.rotation * Mathf::Deg2Rad;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // Turned clockwise on screen by the rotation, as the particle model reads it.
        const Vector3 right = (cameraRight * c - cameraUp * s) * q.halfSize;
        // At 90 degrees c is 0 and s is 1, so up becomes cameraRight and right becomes -cameraUp:
        // the quad's top points to screen right.
        const Vector3 up = (cameraUp * c + cameraRight * s) * q.halfSize;
        // Taken before the corners are added, so it is the index of this quad's first corner. The
        // third quad has base 8 and the indices 8, 9, 10, 8, 10, 11.
        const auto base = static_cast<uint16_t>(pos.size());
        // Bottom left, top left, top right, bottom right; the uvs below follow the same order and
        // must change with it.
        pos.insert(pos.end(), {q.center - right - up, q.center - right + up, q.center + right + up,
                               q.center + right - up});
        col.insert(col.end(), 4, q.color);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        idx.insert(idx.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                               static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    mesh.Clear();
    mesh.SetVertices(std::move(pos));
    mesh.SetColors(std::move(col));
    mesh.SetUVs(std::move(uv));
    mesh.SetIndices(std::move(idx));
}

ParticleSystemRenderer::ParticleSystemRenderer() : mesh_(std::make_shared<Mesh>()) {
    mesh_->MarkDynamic();
}

std::shared_ptr<const Mesh> ParticleSystemRenderer::MeshFor(const Camera& camera) {
    auto* system = Object().GetComponent<ParticleSystemComponent>();
    if (!system || system->System().particleCount() == 0) {
        return nullptr;
    }
    std::vector<Particle> particles(static_cast<size_t>(system->System().particleCount()));
    // GetParticles returns how many it wrote; the list is cut to that so no default particles are
    // drawn.
    particles.resize(static_cast<size_t>(system->System().GetParticles(particles)));
    std::vector<BillboardQuad> quads;
    quads.reserve(particles.size());
    for (const Particle& p : particles) {
        // startSize is the full edge length, so size 2 gives a half size of 1.
        quads.push_back({p.position, p.startSize * 0.5f, p.startColor, p.rotation});
    }
    const Transform& view = camera.GetTransform();
    // The camera's own axes are used for all quads, so they lie parallel to the view plane and are
    // not turned one by one towards the eye.
    BuildBillboards(*mesh_, quads, view.Right(), view.Up());
    return mesh_;
}

LineRendererComponent::LineRendererComponent() : mesh_(std::make_shared<Mesh>()) {
    mesh_->MarkDynamic();
}

std::shared_ptr<const Mesh> LineRendererComponent::MeshFor(const Camera& camera) {
    const int n = line_.positionCount();
    // One point has no direction, and n - 1 would be a zero divisor for t below.
    if (!line_.enabled || n < 2) {
        return nullptr;
    }
    // Local points are transformed here because ObjectToWorld adds no transform at draw time.
    const Matrix4x4 toWorld =
        line_.useWorldSpace ? Matrix4x4::Identity() : GetTransform().LocalToWorldMatrix();
    std::vector<Vector3> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        points[static_cast<size_t>(i)] = toWorld.MultiplyPoint3x4(line_.GetPosition(i));
    }
    const Vector3 eye = camera.GetTransform().Position();
    const float alpha = line_.material().HasFloat("_Alpha") ? line_.material().GetFloat("_Alpha") : 1.0f;
    const Color tint{1.0f, 1.0f, 1.0f, alpha};
    std::vector<Vector3> pos;
    std::vector<Color> col;
    std::vector<Vector2> uv;
    std::vector<uint16_t> idx;
    for (int i = 0; i < n; ++i) {
        // The clamped neighbours make the first direction points[1] - points[0]; an inner point
        // uses points[i + 1] - points[i - 1], so the two quads meeting there share one edge.
        const Vector3 p = points[static_cast<size_t>(i)];
        // The direction along the line at this point, from its neighbours.
        const Vector3 along = points[static_cast<size_t>(std::min(i + 1, n - 1))] -
                              points[static_cast<size_t>(std::max(i - 1, 0))];
        Vector3 across = Vector3::Cross(along, eye - p).Normalized();
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // t counts points, not distance. With 5 points and widths 1 to 3, point 2 has t 0.5 and
        // width 2 at multiplier 1, so each side moves out by 1.
        const float width = Mathf::Lerp(line_.startWidth, line_.endWidth, t) * line_.widthMultiplier;
        across = across * (width * 0.5f);
        pos.push_back(p - across);
        pos.push_back(p + across);
        col.insert(col.end(), 2, tint);
        uv.push_back({t, 0.0f});
        uv.push_back({t, 1.0f});
        if (i > 0) {
            // Each point adds two vertices, so b is the first vertex of the previous point. At i =
            // 2, b is 2 and the quad is 2, 3, 5 and 2, 5, 4.
            const auto b = static_cast<uint16_t>(2 * (i - 1));
            // Across the view each quad is clockwise on screen (the width
            // runs along cross(along, to the eye)).
            idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3), b,
                                   static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 2)});
        }
    }
    mesh_->Clear();
    mesh_->SetVertices(std::move(pos));
    mesh_->SetColors(std::move(col));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetIndices(std::move(idx));
    return mesh_;
}

}  // namespace Oradun::Engine::Render
