/*
 * Builds an immutable triangle mesh from raw vertex and index arrays, or refuses them with a
 * reason. Count checks come first, then a scan of the vertices, then one of the triangles. The
 * arrays move into the mesh after every check has passed, so a mesh that exists has finite
 * coordinates and indices inside its vertex array.
 */
#include "engine/physics/TriangleMesh.h"

#include <cmath>

namespace Oradun::Physics {

namespace {

bool FiniteAndInRange(const Vector3& v) {
    constexpr float kMax = 1.0e5f;
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) <= kMax &&
           std::fabs(v.y) <= kMax && std::fabs(v.z) <= kMax;
}

// Twice the squared area, in double so tiny but real triangles survive.
double DoubleAreaSquared(const Vector3& a, const Vector3& b, const Vector3& c) {
    // Widening one operand before the subtraction makes the whole difference double, not just its
    // result.
    double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // The squared length of the edge cross product: perpendicular legs of 1e-5 m give a cross of
    // 1e-10 and a result of about 1e-20, which still passes the 1e-24 threshold in Create.
    return cx * cx + cy * cy + cz * cz;
}

}  // namespace

std::shared_ptr<const TriangleMesh> TriangleMesh::Create(std::vector<Vector3> vertices,
                                                         std::vector<uint32_t> indices, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<const TriangleMesh>();
    };
    if (vertices.empty() || vertices.size() > kMaxVertices) return fail("mesh vertex count out of range");
    // Zero is a multiple of 3, so an empty list needs its own test. The multiple of 3 also keeps
    // indices[i + 2] in range in the loop below.
    if (indices.empty() || indices.size() % 3 != 0 || indices.size() / 3 > kMaxTriangles)
        return fail("mesh index count must be a non-zero multiple of 3");
    for (const Vector3& v : vertices)
        if (!FiniteAndInRange(v)) return fail("mesh vertex not finite or beyond 1e5 m");
    bool anyArea = false;
    for (size_t i = 0; i < indices.size(); i += 3) {
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() ||
            indices[i + 2] >= vertices.size())
            return fail("mesh index outside the vertex array");
        // One triangle with area is enough, so the area test stops after the first; the index
        // check above must come first and goes on for the rest.
        if (!anyArea)
            anyArea = DoubleAreaSquared(vertices[indices[i]], vertices[indices[i + 1]],
                                        vertices[indices[i + 2]]) > 1e-24;
    }
    if (!anyArea) return fail("degenerate mesh: every triangle has zero area");
    // The constructor is private, so make_shared could not call it.
    auto mesh = std::shared_ptr<TriangleMesh>(new TriangleMesh());
    mesh->m_vertices = std::move(vertices);
    mesh->m_indices = std::move(indices);
    return mesh;
}

}  // namespace Oradun::Physics
