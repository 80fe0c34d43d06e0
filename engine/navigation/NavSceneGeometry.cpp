/*
 * Turns the scene's colliders into boxes and triangle meshes in world space for a navigation
 * build. Each collider is filtered by its component state and then by its description, given an
 * area type, and converted by shape with its pose and scale applied.
 */
#include "engine/navigation/NavSceneGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsComponents.h"

namespace Oradun::Engine {

namespace {

Vector3 Abs(const Vector3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

Vector3 Mul(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

}  // namespace

NavGeometry CollectNavGeometry(Physics::PhysicsScene& physics, Physics::LayerMask layers,
                               const NavAreaOf& areaOf) {
    using Physics::ColliderShape;
    NavGeometry out;
    for (Physics::Collider* c : physics.Colliders()) {
        // Character capsules are left out because they move about; their space must not be cut
        // from the mesh.
        if (!c->IsActiveAndEnabled() || dynamic_cast<Physics::CharacterController*>(c)) continue;
        auto desc = c->Describe();
        if (!desc || !desc->enabled || desc->isTrigger || !desc->body.IsNone()) continue;
        if ((Physics::LayerBit(desc->layer) & layers) == 0) continue;
        const int32_t area = areaOf ? areaOf(*c) : kNavAreaWalkable;
        const Physics::ColliderPose& p = desc->pose;
        // Sizes take the absolute scale, since a mirrored axis must not give a negative extent,
        // while the centre offset keeps the sign so that it mirrors too.
        const Vector3 scale = Abs(p.scale);
        const Vector3 center = p.position + p.rotation * Mul(desc->center, p.scale);
        switch (desc->shape) {
            case ColliderShape::Box:
                out.AddBox(center, Mul(desc->size, scale) * 0.5f, p.rotation, desc->layer, area);
                break;
            case ColliderShape::Sphere: {
                // The largest axis wins: radius 0.5 under scale (1, 2, 3) gives a half size of
                // 1.5.
                const float r = desc->radius * std::max({scale.x, scale.y, scale.z});
                out.AddBox(center, {r, r, r}, p.rotation, desc->layer, area);
                break;
            }
            case ColliderShape::Capsule: {
                const float r = desc->radius * std::max(scale.x, scale.z);
                // The half height never drops below the radius: radius 0.5 and height 0.6 at scale
                // 1 give 0.5, not 0.3.
                const float half = std::max(desc->height * 0.5f * scale.y, r);
                out.AddBox(center, {r, half, r}, p.rotation, desc->layer, area);
                break;
            }
            case ColliderShape::Mesh: {
                if (!desc->mesh) break;
                std::vector<Vector3> vertices;
                vertices.reserve(desc->mesh->Vertices().size());
                for (const Vector3& v : desc->mesh->Vertices())
                    vertices.push_back(p.position + p.rotation * Mul(v + desc->center, p.scale));
                std::vector<int32_t> indices;
                const auto& src = desc->mesh->Indices();
                indices.reserve(src.size());
                // An incomplete triple at the end of the index list is dropped.
                for (size_t i = 0; i + 2 < src.size(); i += 3) {
                    int32_t a = int32_t(src[i]), b = int32_t(src[i + 1]), d = int32_t(src[i + 2]);
                    // Walkable from above: the face's normal must point up.
                    const Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[d] - vertices[a]);
                    // For (0,0,0), (1,0,0), (0,0,1) the normal is (0,-1,0), so the last two
                    // corners swap. This also undoes the flip of a mirroring scale; upright faces,
                    // with n.y at 0, keep their order.
                    if (n.y < 0.0f) std::swap(b, d);
                    indices.insert(indices.end(), {a, b, d});
                }
                out.AddMesh(std::move(vertices), std::move(indices), desc->layer, area);
                break;
            }
        }
    }
    return out;
}

}  // namespace Oradun::Engine
