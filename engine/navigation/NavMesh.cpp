/*
 * Turns level shapes into a Detour navigation mesh held as one tile. Build checks the settings and
 * shapes, pours the triangles of the chosen layers into one Soup, and runs Recast's stages in a
 * fixed order, each working on what earlier ones left: height field, compact field, regions,
 * contours, polygons, detail. The polygons then get area types and mask flags in the engine's
 * numbering and are packed for Detour. A failed stage throws NavigationError, and RecastPtr
 * releases the intermediate objects on the way out.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/navigation/NavBackend.h"
#include "engine/navigation/NavigationError.h"

namespace Oradun::Engine {

struct NavMesh::Impl {
    // Frees the tile data as well, because Build hands it over with DT_TILE_FREE_DATA.
    ~Impl() { dtFreeNavMesh(mesh); }

    NavMeshSettings settings;
    // The tile as it was before Detour linked it; mesh works on a separate copy.
    std::vector<uint8_t> bytes;
    dtNavMesh* mesh = nullptr;
    int polygons = 0;
    Vector3 boundsMin;
    Vector3 boundsMax;
};

dtNavMesh* NavMeshAccess::Mesh(const NavMesh& mesh) {
    return mesh.m_impl->mesh;
}

namespace {

// Region and outline tuning of the build, in cells: small islands (under
// 8 x 8 cells) are dropped, regions under 20 x 20 cells merged into their
// neighbours; outlines keep within 1.3 cells of the walkable edge; polygon
// edges are at most 12 m long; the detail mesh samples every 6 cells and
// keeps within one cell height of the surface.
constexpr int kMinRegionSide = 8;
constexpr int kMergeRegionSide = 20;
constexpr float kMaxSimplificationError = 1.3f;
constexpr float kMaxEdgeLength = 12.0f;
constexpr float kDetailSampleCells = 6.0f;
constexpr float kDetailSampleMaxErrorCells = 1.0f;
// Detour's polygons hold at most 6 vertices, so a larger value would make dtCreateNavMeshData
// fail.
constexpr int kVertsPerPolygon = 6;

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool WithinCoordinates(const Vector3& v) {
    const float m = NavStaticShape::kMaxCoordinate;
    return Finite(v) && std::fabs(v.x) <= m && std::fabs(v.y) <= m && std::fabs(v.z) <= m;
}

void CheckRange(const char* name, float value, float lo, float hi) {
    // Written as a negated "inside" test so that NaN is refused too.
    if (!(value >= lo && value <= hi))
        throw NavigationError(fmt::format("navigation mesh: {} {} outside {}..{}", name, value, lo, hi));
}

void ValidateSettings(const NavMeshSettings& s) {
    CheckRange("agent radius", s.agentRadius, 0.05f, 5.0f);
    CheckRange("agent height", s.agentHeight, 0.1f, 10.0f);
    CheckRange("agent climb", s.agentClimb, 0.0f, 5.0f);
    CheckRange("max slope", s.maxSlope, 0.0f, 85.0f);
    CheckRange("cell size", s.cellSize, 0.05f, 2.0f);
    CheckRange("cell height", s.cellHeight, 0.02f, 1.0f);
}

[[noreturn]] void ShapeError(size_t index, const char* what) {
    throw NavigationError(fmt::format("navigation mesh: shape {}: {}", index, what));
}

void ValidateShape(size_t index, const NavStaticShape& s) {
    if (!EnumDefined(s.kind)) ShapeError(index, "unknown kind");
    if (s.layer < 0 || s.layer > 31) ShapeError(index, "layer outside 0..31");
    if (s.area < 0 || s.area >= kNavAreaCount) ShapeError(index, "area outside 0..15");
    if (s.kind == ENavShapeKind::Box) {
        if (!WithinCoordinates(s.center)) ShapeError(index, "box centre not finite or out of range");
        if (!WithinCoordinates(s.halfExtents) || s.halfExtents.x < 0.0f || s.halfExtents.y < 0.0f ||
            s.halfExtents.z < 0.0f)
            ShapeError(index, "box half extents negative, not finite or out of range");
        const Quaternion& q = s.rotation;
        // A squared length under 1e-10 means a length under 0.00001, too short to give a direction
        // when AddBox normalises it.
        if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) ||
            q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-10f)
            ShapeError(index, "box rotation not finite or zero");
        return;
    }
    if (s.vertices.size() > NavStaticShape::kMaxMeshElements ||
        s.indices.size() > NavStaticShape::kMaxMeshElements)
        ShapeError(index, "mesh too large");
    if (s.indices.size() % 3 != 0) ShapeError(index, "mesh index count not a multiple of 3");
    for (const Vector3& v : s.vertices)
        if (!WithinCoordinates(v)) ShapeError(index, "mesh vertex not finite or out of range");
    // The sign is tested first, since a negative index cast to size_t would turn into a huge
    // number.
    for (int32_t i : s.indices)
        if (i < 0 || size_t(i) >= s.vertices.size()) ShapeError(index, "mesh index outside its vertices");
}

// The level's triangles in Recast's form: one area id per triangle, our
// area + 1 (Recast's 0 is "not walkable").
struct Soup {
    // Flat arrays as Recast takes them: three floats per vertex, three indices per triangle. The
    // areas stay in step with the triangles, so their count is the triangle count.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    int AddVertex(const Vector3& v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return int(verts.size() / 3 - 1);
    }
    void AddTriangle(int a, int b, int c, unsigned char area) {
        tris.insert(tris.end(), {a, b, c});
        areas.push_back(area);
    }
};

// Area 0 becomes 1, area 2 becomes 3 and area 15 becomes 16, while the not-walkable area 1 becomes
// Recast's null area. Build undoes the shift once the polygons exist.
unsigned char RecastArea(int32_t area) {
    return area == kNavAreaNotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1);
}

// Adds 24 vertices and 12 triangles, four corners per face with none shared. The half extents are
// rotated rather than the finished corners, so whichever face ends up pointing upward in the world
// is the one that can be walked on.
void AddBox(Soup& soup, const NavStaticShape& s) {
    const Quaternion r = s.rotation.Normalized();
    const Vector3 axis[3] = {r * Vector3(s.halfExtents.x, 0.0f, 0.0f),
                             r * Vector3(0.0f, s.halfExtents.y, 0.0f),
                             r * Vector3(0.0f, 0.0f, s.halfExtents.z)};
    const unsigned char area = RecastArea(s.area);
    // Six faces, each from its outward axis n and two in-face axes u, v
    // chosen so that the corners c - u - v, c - u + v, c + u + v wind
    // clockwise seen from outside: cross(2v, 2u) points along n.
    struct Face {
        int n, u, v;
        float sign;
    };
    // The order is +y, -y, +x, -x, +z, -z. For the first face of an unrotated box with half
    // extents of 1, the corners are (-1,1,-1), (-1,1,1), (1,1,1); the edges from the first are
    // (0,0,2) and (2,0,2), and their cross product (0,4,0) points up.
    static constexpr Face faces[6] = {{1, 0, 2, 1.0f},  {1, 2, 0, -1.0f}, {0, 2, 1, 1.0f},
                                      {0, 1, 2, -1.0f}, {2, 1, 0, 1.0f},  {2, 0, 1, -1.0f}};
    for (const Face& f : faces) {
        const Vector3 c = s.center + axis[f.n] * f.sign;
        const Vector3 u = axis[f.u];
        const Vector3 v = axis[f.v];
        const int a = soup.AddVertex(c - u - v);
        const int b = soup.AddVertex(c - u + v);
        const int d = soup.AddVertex(c + u + v);
        const int e = soup.AddVertex(c + u - v);
        soup.AddTriangle(a, b, d, area);
        soup.AddTriangle(a, d, e, area);
    }
}

void AddMesh(Soup& soup, const NavStaticShape& s) {
    // Taken before the vertices are appended, to shift the mesh's own indices: after one box it is
    // 24, so index 2 becomes 26.
    const int base = int(soup.verts.size() / 3);
    for (const Vector3& v : s.vertices) soup.AddVertex(v);
    const unsigned char area = RecastArea(s.area);
    for (size_t i = 0; i + 2 < s.indices.size(); i += 3)
        soup.AddTriangle(base + s.indices[i], base + s.indices[i + 1], base + s.indices[i + 2], area);
}

template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using RecastPtr = std::unique_ptr<T, RecastDeleter<T, Free>>;

[[noreturn]] void BuildError(const char* step) {
    throw NavigationError(fmt::format("navigation mesh: {} failed", step));
}

}  // namespace

NavMesh::NavMesh() : m_impl(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

const NavMeshSettings& NavMesh::Settings() const {
    return m_impl->settings;
}
std::span<const uint8_t> NavMesh::Data() const {
    return m_impl->bytes;
}
int NavMesh::PolygonCount() const {
    return m_impl->polygons;
}
Vector3 NavMesh::BoundsMin() const {
    return m_impl->boundsMin;
}
Vector3 NavMesh::BoundsMax() const {
    return m_impl->boundsMax;
}

// Either returns a complete mesh or throws; the object is made only after the Recast stages and
// the tile packing have succeeded.
std::shared_ptr<const NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavMeshSettings& settings) {
    ValidateSettings(settings);
    Soup soup;
    for (size_t i = 0; i < geometry.shapes.size(); ++i) {
        const NavStaticShape& s = geometry.shapes[i];
        // Comes before the layer test because the shift there needs a layer of 0..31. A bad shape
        // therefore fails the build even on a layer that is not chosen.
        ValidateShape(i, s);
        if ((settings.layerMask & (1u << s.layer)) == 0) continue;
        if (s.kind == ENavShapeKind::Box)
            AddBox(soup, s);
        else
            AddMesh(soup, s);
        // Checked after each shape, so the total can pass 16,777,216 vertices by one shape at
        // most, which keeps the int vertex indices in range.
        if (soup.verts.size() / 3 > size_t(1) << 24)
            throw NavigationError("navigation mesh: level too large");
    }
    // Also reached when the chosen layers hold only meshes without indices.
    if (soup.tris.empty()) throw NavigationError("navigation mesh: no shapes on the chosen layers");

    const int nv = int(soup.verts.size() / 3);
    const int nt = int(soup.areas.size());
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.maxSlope;
    // Metres become whole cells, rounded to the cautious side: height and radius up, climb down.
    // With 0.15 m cell height, a 2 m agent needs 14 cells and a 0.4 m climb gives 2; with 0.2 m
    // cells, a 0.5 m radius gives 3.
    cfg.walkableHeight = int(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(settings.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(kMaxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = kMaxSimplificationError;
    cfg.minRegionArea = kMinRegionSide * kMinRegionSide;
    cfg.mergeRegionArea = kMergeRegionSide * kMergeRegionSide;
    cfg.maxVertsPerPoly = kVertsPerPolygon;
    cfg.detailSampleDist = kDetailSampleCells * cfg.cs;
    cfg.detailSampleMaxError = kDetailSampleMaxErrorCells * cfg.ch;
    // The bounds cover all taken triangles, including those that only block.
    rcCalcBounds(soup.verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The grid size is rounded, so a level thinner than half a cell along x or z comes out as 0
    // cells and is refused here.
    if (cfg.width < 1 || cfg.height < 1 || cfg.width > kMaxGridCells || cfg.height > kMaxGridCells)
        throw NavigationError(fmt::format("navigation mesh: grid {} x {} cells outside 1..{}", cfg.width,
                                          cfg.height, kMaxGridCells));
    // Spans hold 13-bit heights: taller levels would be cut off at the top.
    if ((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch >= float(RC_SPAN_MAX_HEIGHT))
        throw NavigationError("navigation mesh: level too tall for its cell height");

    // Logging is off, so the return values below are the only sign of a failed stage.
    rcContext ctx(false);
    // Only takes walkability away from triangles that are too steep or face down; the other area
    // ids stay as set. Cleared triangles are still rasterised and so still block.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), nv, soup.tris.data(), nt,
                               soup.areas.data());

    RecastPtr<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        BuildError("height field");
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), nv, soup.tris.data(), soup.areas.data(), nt, *hf,
                              cfg.walkableClimb))
        BuildError("rasterisation");
    // This filter can make spans walkable again, so it runs before the ledge filter, whose result
    // it would otherwise undo. The last filter drops spans with less headroom than the agent's
    // height.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RecastPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        BuildError("compact height field");
    hf.reset();
    // Pulls the walkable area back from its edges by the agent radius, so that paths can treat the
    // agent as a point. With a radius of 3 cells, a corridor 5 cells wide disappears.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) BuildError("erosion");
    // The region step below grows its regions from this field, so it has to come first.
    if (!rcBuildDistanceField(&ctx, *chf)) BuildError("distance field");
    // The border size is 0 because the level is a single tile with no neighbours to match.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) BuildError("regions");

    RecastPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        BuildError("contours");
    RecastPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) BuildError("polygon mesh");
    // The detail mesh samples its heights from the compact field, which is why chf is kept until
    // here while hf was released early.
    RecastPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        BuildError("detail mesh");
    if (pmesh->npolys == 0) throw NavigationError("navigation mesh: no walkable surface");

    // Detour's area is ours again; the polygon flags carry its mask bit.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Area id 1 becomes area 0 with flag 1, id 3 becomes area 2 with flag 4, and id 16 becomes
        // area 15 with flag 32768, the top bit of the 16. A polygon given flag 0 shares no bit
        // with any mask.
        const int area = pmesh->areas[i];
        if (area == RC_NULL_AREA || area > kNavAreaCount) {
            pmesh->areas[i] = 0;
            pmesh->flags[i] = 0;
            continue;
        }
        pmesh->areas[i] = static_cast<unsigned char>(area - 1);
        pmesh->flags[i] = static_cast<unsigned short>(1u << (area - 1));
    }

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in metres, unlike the cell counts of the same names in cfg.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, pmesh->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        throw NavigationError("navigation mesh: too many vertices or polygons for one tile");

    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<NavMesh> mesh(new NavMesh());
    Impl& impl = *mesh->m_impl;
    impl.settings = settings;
    // Copied before init, which writes links into the tile; a later copy would no longer be the
    // bytes as built.
    impl.bytes.assign(data, data + size);
    impl.polygons = pmesh->npolys;
    impl.boundsMin = FromDetour(cfg.bmin);
    impl.boundsMax = FromDetour(cfg.bmax);
    impl.mesh = dtAllocNavMesh();
    // Detour links the tile in place, so it gets its own copy (freed with it).
    if (!impl.mesh || dtStatusFailed(impl.mesh->init(data, size, DT_TILE_FREE_DATA))) {
        // The tile belongs to the Detour mesh only once init succeeds, so a failure frees it here.
        dtFree(data);
        BuildError("Detour mesh");
    }
    return mesh;
}

}  // namespace Oradun::Engine
