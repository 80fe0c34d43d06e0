/*
 * Appends shapes in call order to the list a navigation mesh is built from and returns the
 * geometry itself so that calls can be chained; values are stored unchecked, since NavMesh::Build
 * tests the limits and names a bad shape by its index here.
 */
#include "engine/navigation/NavGeometry.h"

#include <utility>

namespace Oradun::Engine {

NavGeometry& NavGeometry::AddBox(const Vector3& center, const Vector3& halfExtents,
                                 const Quaternion& rotation, int32_t layer, int32_t area) {
    NavStaticShape s;
    s.kind = ENavShapeKind::Box;
    s.center = center;
    s.halfExtents = halfExtents;
    s.rotation = rotation;
    s.layer = layer;
    s.area = area;
    shapes.push_back(std::move(s));
    return *this;
}

NavGeometry& NavGeometry::AddMesh(std::vector<Vector3> vertices, std::vector<int32_t> indices, int32_t layer,
                                  int32_t area) {
    NavStaticShape s;
    s.kind = ENavShapeKind::Mesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    s.layer = layer;
    s.area = area;
    shapes.push_back(std::move(s));
    return *this;
}

}  // namespace Oradun::Engine
