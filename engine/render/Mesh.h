#pragma once
// Geometry on the CPU: positions with optional normals, colours and uvs, and
// uint16 index lists (one per sub-mesh). The render scene uploads a mesh when
// it is first drawn and again after each change (Version()); a dynamic mesh
// is one rebuilt often (particles, lines), uploaded into the same buffers.
//
// Faces are wound clockwise seen from their front, the engine's left-handed
// convention: cross(v1 - v0, v2 - v0) points out of the face.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"

namespace Oradun::Engine::Render {

struct Bounds {
    Vector3 min;
    Vector3 max;
    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Extents() const { return (max - min) * 0.5f; }
};

class Mesh {
public:
    // uint16 indices: at most this many vertices.
    static constexpr size_t kMaxVertices = 65536;

    void SetVertices(std::vector<Vector3> positions);
    // Each list is empty or as long as the positions; another length is
    // refused with a RenderError.
    void SetNormals(std::vector<Vector3> normals);
    void SetColors(std::vector<Color> colors);
    void SetUVs(std::vector<Vector2> uvs);
    // Indices of sub-mesh `subMesh` (the list grows to hold it); indices past
    // the vertices are refused with a RenderError.
    void SetIndices(std::vector<uint16_t> indices, int subMesh = 0);
    void Clear();

    const std::vector<Vector3>& Vertices() const { return positions_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Color>& Colors() const { return colors_; }
    const std::vector<Vector2>& UVs() const { return uvs_; }
    int SubMeshCount() const { return static_cast<int>(indices_.size()); }
    const std::vector<uint16_t>& Indices(int subMesh) const;

    const Bounds& LocalBounds() const { return bounds_; }
    // Counts changes, so the uploaded copy knows when it is stale.
    uint64_t Version() const { return version_; }
    void MarkDynamic() { dynamic_ = true; }
    bool IsDynamic() const { return dynamic_; }

    // A box centred at the origin with outward normals, 24 vertices.
    static std::shared_ptr<Mesh> Box(const Vector3& size);
    // A cylinder along y centred at the origin: size.x and size.z are the
    // diameters, size.y the height; smooth sides of `sides` faces and flat
    // caps.
    static std::shared_ptr<Mesh> Cylinder(const Vector3& size, int sides = 16);
    // Every vertex moved by offset (the bounds follow).
    void Translate(const Vector3& offset);
    // A quad in the xy plane facing -z (towards a camera looking along +z).
    static std::shared_ptr<Mesh> Quad(float width, float height);

private:
    void Changed() { ++version_; }

    std::vector<Vector3> positions_;
    std::vector<Vector3> normals_;
    std::vector<Color> colors_;
    std::vector<Vector2> uvs_;
    std::vector<std::vector<uint16_t>> indices_;
    Bounds bounds_;
    uint64_t version_ = 1;
    bool dynamic_ = false;
};

}  // namespace Oradun::Engine::Render
