#pragma once
// The static geometry a navigation mesh is built from: a list of shapes in
// world space, each with the physics layer of the collider it stands for and
// an area type. The level's adapter fills it from the static colliders of
// the layers it chooses (a box collider gives a box with its pose, a mesh
// collider its triangles moved into world space), in a stable order (the
// order of the level's objects), so that one level always gives one list.
#include <cstdint>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/navigation/NavArea.h"

namespace Oradun::Engine {

#define RC_NAV_SHAPE_KIND_LIST(X) \
    X(Box, 0)                     \
    X(Mesh, 1)
RC_ENUM(ENavShapeKind, int32_t, RC_NAV_SHAPE_KIND_LIST)

struct NavStaticShape {
    // Largest coordinate or half size: keeps float cells exact enough. [Units: m]
    static constexpr float kMaxCoordinate = 100'000.0f;
    // Largest number of vertices, and of indices, of one mesh.
    static constexpr size_t kMaxMeshElements = 3u << 20;

    ENavShapeKind kind = ENavShapeKind::Box;
    // Box: centre in world space. [Units: m] [Limit: |c| <= kMaxCoordinate]
    Vector3 center;
    // Box: orientation; normalised when used. [Limit: finite, not zero]
    Quaternion rotation = Quaternion::Identity();
    // Box: half sizes along its own axes. [Units: m] [Limit: 0..kMaxCoordinate]
    Vector3 halfExtents;
    // Mesh: vertices in world space. [Units: m] [Limit: |c| <= kMaxCoordinate]
    std::vector<Vector3> vertices;
    // Mesh: triangles as index triples into vertices. Front faces wind
    // clockwise seen from outside (y up, left-handed): an upward face has
    // cross(v1 - v0, v2 - v0) pointing up. Only front faces can be walked on.
    std::vector<int32_t> indices;
    // Physics layer of the collider. [Limit: 0..31]
    int32_t layer = 0;
    // Area type of its walkable surfaces. [Limit: 0..kNavAreaCount-1]
    int32_t area = kNavAreaWalkable;
};

struct NavGeometry {
    std::vector<NavStaticShape> shapes;

    // Appends a box; see NavStaticShape for units and limits.
    NavGeometry& AddBox(const Vector3& center, const Vector3& halfExtents,
                        const Quaternion& rotation = Quaternion::Identity(), int32_t layer = 0,
                        int32_t area = kNavAreaWalkable);
    // Appends a triangle mesh in world space.
    NavGeometry& AddMesh(std::vector<Vector3> vertices, std::vector<int32_t> indices, int32_t layer = 0,
                         int32_t area = kNavAreaWalkable);
};

}  // namespace Oradun::Engine
