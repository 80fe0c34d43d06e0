#pragma once
// Triangle soup of a mesh collider, checked once when it is made and shared
// (read-only) by every collider that uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PhysicsMath.h"

namespace Oradun::Physics {

class TriangleMesh {
public:
    // [Limit: 1..kMaxVertices vertices, finite, |coordinate| <= 1e5 m]
    static constexpr size_t kMaxVertices = 1u << 20;
    // [Limit: 1..kMaxTriangles triangles, at least one of non-zero area]
    static constexpr size_t kMaxTriangles = 1u << 20;

    // Refuses (null, with the reason in *error) a mesh whose index count is
    // not a multiple of 3, whose indices leave the vertex array, whose
    // vertices are not finite, or whose every triangle has zero area.
    // Triangle n is indices [3n, 3n + 3); a ray hit reports that n.
    static std::shared_ptr<const TriangleMesh> Create(std::vector<Vector3> vertices,
                                                      std::vector<uint32_t> indices, std::string* error);

    const std::vector<Vector3>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    size_t TriangleCount() const { return m_indices.size() / 3; }

private:
    TriangleMesh() = default;
    std::vector<Vector3> m_vertices;
    std::vector<uint32_t> m_indices;
};

}  // namespace Oradun::Physics
