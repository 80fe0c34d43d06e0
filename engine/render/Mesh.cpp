/*
 * Stores mesh data behind setters that check it, and builds boxes, cylinders and quads through
 * those same setters. The vertex count is the yardstick: normals, colours, uvs and indices are
 * checked against the positions already present, so SetVertices has to come first. Each successful
 * change ends in Changed(), which raises the version by one; a refused list throws before anything
 * is stored, leaving data and version as they were. The builders therefore return meshes whose
 * version has already moved past its starting value.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/render/RenderTypes.h"

namespace Oradun::Engine::Render {

namespace {

// An empty list passes whatever the vertex count is; that is how an attribute is taken off a mesh
// again.
template <typename T>
void CheckLength(const std::vector<T>& list, size_t vertices, const char* what) {
    if (!list.empty() && list.size() != vertices) {
        throw RenderError(std::string("mesh: ") + what + " for " + std::to_string(list.size()) +
                          " vertices, the mesh has " + std::to_string(vertices));
    }
}

}  // namespace

// Exactly 65536 vertices are accepted, as the last one is then 65535, the largest uint16.
// Attributes whose length still matches are kept, so moving the points of a mesh does not require
// setting its colours or uvs again, but the kept normals are not recomputed.
void Mesh::SetVertices(std::vector<Vector3> positions) {
    if (positions.size() > kMaxVertices) {
        throw RenderError("mesh: " + std::to_string(positions.size()) + " vertices, at most " +
                          std::to_string(kMaxVertices));
    }
    positions_ = std::move(positions);
    // Attributes of another length and indices past the end no longer fit.
    if (normals_.size() != positions_.size()) normals_.clear();
    if (colors_.size() != positions_.size()) colors_.clear();
    if (uvs_.size() != positions_.size()) uvs_.clear();
    // One index out of range empties the whole list of that sub-mesh, but its slot stays, so
    // SubMeshCount() and the numbers of the other sub-meshes do not shift. Cutting a 24-vertex box
    // to 20 vertices empties its list, since that reaches index 23.
    for (auto& list : indices_) {
        if (std::any_of(list.begin(), list.end(), [&](uint16_t i) { return i >= positions_.size(); })) {
            list.clear();
        }
    }
    bounds_ = {};
    if (!positions_.empty()) {
        // Starting from the first point instead of zero keeps the origin out of the bounds: points
        // with x from 5 to 7 give 5..7, not 0..7.
        bounds_ = {positions_.front(), positions_.front()};
        for (const Vector3& p : positions_) {
            bounds_.min = {std::min(bounds_.min.x, p.x), std::min(bounds_.min.y, p.y),
                           std::min(bounds_.min.z, p.z)};
            bounds_.max = {std::max(bounds_.max.x, p.x), std::max(bounds_.max.y, p.y),
                           std::max(bounds_.max.z, p.z)};
        }
    }
    Changed();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    CheckLength(normals, positions_.size(), "normals");
    normals_ = std::move(normals);
    Changed();
}

void Mesh::SetColors(std::vector<Color> colors) {
    CheckLength(colors, positions_.size(), "colours");
    colors_ = std::move(colors);
    Changed();
}

void Mesh::SetUVs(std::vector<Vector2> uvs) {
    CheckLength(uvs, positions_.size(), "uvs");
    uvs_ = std::move(uvs);
    Changed();
}

// Both checks run before the list is touched. Indices are judged against the current positions, so
// on a mesh without vertices only an empty list is accepted.
void Mesh::SetIndices(std::vector<uint16_t> indices, int subMesh) {
    if (subMesh < 0 || subMesh > 255) {
        throw RenderError("mesh: sub-mesh " + std::to_string(subMesh) + " outside 0..255");
    }
    for (uint16_t i : indices) {
        if (i >= positions_.size()) {
            throw RenderError("mesh: index " + std::to_string(i) + " past " +
                              std::to_string(positions_.size()) + " vertices");
        }
    }
    // Skipped sub-meshes come into being empty: setting sub-mesh 2 on a mesh that has none yields
    // three, with 0 and 1 empty.
    if (indices_.size() <= static_cast<size_t>(subMesh)) {
        indices_.resize(static_cast<size_t>(subMesh) + 1);
    }
    indices_[static_cast<size_t>(subMesh)] = std::move(indices);
    Changed();
}

// The version goes on counting instead of restarting, so an uploaded copy of the old geometry
// still shows as stale. The dynamic mark is kept as well.
void Mesh::Clear() {
    positions_.clear();
    normals_.clear();
    colors_.clear();
    uvs_.clear();
    indices_.clear();
    bounds_ = {};
    Changed();
}

const std::vector<uint16_t>& Mesh::Indices(int subMesh) const {
    // A static empty list gives the returned reference something to refer to after the call ends.
    static const std::vector<uint16_t> kNone;
    if (subMesh < 0 || subMesh >= SubMeshCount()) {
        return kNone;
    }
    return indices_[static_cast<size_t>(subMesh)];
}

// The six faces share no vertices, because each corner needs a different normal on each of the
// three faces that meet there.
std::shared_ptr<Mesh> Mesh::Box(const Vector3& size) {
    const Vector3 h = size * 0.5f;
    // Per face: its outward normal and two axes u, v with u x v = normal by
    // the formula, so the corners p, p+u, p+u+v, p+v run clockwise seen from
    // outside in the left-handed frame.
    struct Face {
        Vector3 n, u, v;
    };
    const std::array<Face, 6> faces{{
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    }};
    std::vector<Vector3> pos;
    std::vector<Vector3> nrm;
    std::vector<Vector2> uv;
    std::vector<uint16_t> idx;
    for (const Face& f : faces) {
        // Only the axis along the normal survives the scaling. For size (2, 4, 6) the first face
        // has its centre at (0, 0, -3), du (0, 2, 0) and dv (1, 0, 0), so its first corner is (-1,
        // -2, -3).
        const Vector3 c = Vector3::Scale(f.n, h);
        const Vector3 du = Vector3::Scale(f.u, h);
        const Vector3 dv = Vector3::Scale(f.v, h);
        // Taken before the four corners are added, so it is the index of this face's first corner:
        // 0, 4, 8 and so on up to 20.
        const auto base = static_cast<uint16_t>(pos.size());
        pos.insert(pos.end(), {c - du - dv, c + du - dv, c + du + dv, c - du + dv});
        nrm.insert(nrm.end(), 4, f.n);
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        idx.insert(idx.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                               static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(pos));
    mesh->SetNormals(std::move(nrm));
    mesh->SetUVs(std::move(uv));
    mesh->SetIndices(std::move(idx));
    return mesh;
}

// The side count is clamped to 3..256. The sides take 2n vertices and each cap n + 1, so 16 sides
// make 66 vertices and 256 make 1026, which leaves the uint16 casts below well within range.
std::shared_ptr<Mesh> Mesh::Cylinder(const Vector3& size, int sides) {
    const int n = std::clamp(sides, 3, 256);
    const float rx = size.x * 0.5f, rz = size.z * 0.5f, h = size.y * 0.5f;
    std::vector<Vector3> pos;
    std::vector<Vector3> nrm;
    std::vector<Vector2> uv;
    std::vector<uint16_t> idx;
    auto at = [&](int i) {
        const float a = 6.2831853f * static_cast<float>(i % n) / static_cast<float>(n);
        return Vector2{std::cos(a), std::sin(a)};
    };
    auto u16 = [](size_t i) { return static_cast<uint16_t>(i); };
    // Sides: bottom i, top i per column; (bottom i, top i, top i+1) turns
    // clockwise seen from outside as a grows.
    for (int i = 0; i < n; ++i) {
        const Vector2 d = at(i);
        // The radii are swapped on purpose: with rx 2 and rz 1 at 45 degrees the normal is about
        // (0.45, 0, 0.89), turned towards the flatter side, whereas the direction from the centre
        // would be (0.89, 0, 0.45).
        Vector3 out{d.x * rz, 0, d.y * rx};  // the ellipse's normal direction
        out = out.Normalized();
        pos.insert(pos.end(), {{d.x * rx, -h, d.y * rz}, {d.x * rx, h, d.y * rz}});
        nrm.insert(nrm.end(), 2, out);
        const float u = static_cast<float>(i) / static_cast<float>(n);
        uv.insert(uv.end(), {{u, 0}, {u, 1}});
    }
    for (int i = 0; i < n; ++i) {
        // The remainder joins the last face to column 0, closing the ring.
        const size_t b0 = size_t(i) * 2, b1 = size_t((i + 1) % n) * 2;
        idx.insert(idx.end(), {u16(b0), u16(b0 + 1), u16(b1 + 1), u16(b0), u16(b1 + 1), u16(b1)});
    }
    // Caps: a centre and a rim each; the top winds against the angle, the
    // bottom with it.
    for (const float y : {h, -h}) {
        // The caps get rim vertices of their own, since sharing those of the sides would bend the
        // flat normals into the smooth ones.
        const size_t centre = pos.size();
        const Vector3 normal{0, y > 0 ? 1.0f : -1.0f, 0};
        pos.push_back({0, y, 0});
        nrm.push_back(normal);
        uv.push_back({0.5f, 0.5f});
        for (int i = 0; i < n; ++i) {
            const Vector2 d = at(i);
            pos.push_back({d.x * rx, y, d.y * rz});
            nrm.push_back(normal);
            uv.push_back({0.5f + d.x * 0.5f, 0.5f + d.y * 0.5f});
        }
        for (int i = 0; i < n; ++i) {
            const size_t a = centre + 1 + size_t(i), b = centre + 1 + size_t((i + 1) % n);
            if (y > 0)
                idx.insert(idx.end(), {u16(centre), u16(b), u16(a)});
            else
                idx.insert(idx.end(), {u16(centre), u16(a), u16(b)});
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(pos));
    mesh->SetNormals(std::move(nrm));
    mesh->SetUVs(std::move(uv));
    mesh->SetIndices(std::move(idx));
    return mesh;
}

// Moving every point equally leaves normals and winding as they are, and the bounds can be shifted
// without scanning the points again.
void Mesh::Translate(const Vector3& offset) {
    for (Vector3& p : positions_) p = p + offset;
    bounds_.min = bounds_.min + offset;
    bounds_.max = bounds_.max + offset;
    Changed();
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    const float x = width * 0.5f;
    const float y = height * 0.5f;
    auto mesh = std::make_shared<Mesh>();
    // Corners left-bottom, left-top, right-top, right-bottom: clockwise seen
    // from -z.
    mesh->SetVertices({{-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}});
    mesh->SetNormals(std::vector<Vector3>(4, Vector3{0, 0, -1}));
    mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the order of the
    // corners, so they face the same way.
    mesh->SetIndices({0, 1, 2, 0, 2, 3});
    return mesh;
}

}  // namespace Oradun::Engine::Render
