/*
 * Answers path and nearest-point questions on one mesh through Detour. Both kinds of query check
 * their input, write the area mask into a shared filter and snap points to polygons; a path search
 * then finds a chain of polygons and pulls it tight into corners. The Detour query, the filter and
 * the two result buffers live in Impl and are overwritten by later calls, so calls on one object
 * must not overlap.
 */
#include "engine/navigation/NavQuery.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/navigation/NavBackend.h"
#include "engine/navigation/NavigationError.h"

namespace Oradun::Engine {

// Detour accepts a polygon when its flags share a bit with the include flags, so a mask with no
// bit inside kNavAllAreas matches nothing, and a path with valid points then ends as StartOffMesh.
void SetAreaFilter(dtQueryFilter& filter, uint32_t mask) {
    filter.setIncludeFlags(static_cast<unsigned short>(mask & kNavAllAreas));
    filter.setExcludeFlags(0);
}

struct NavQuery::Impl {
    ~Impl() { dtFreeNavMeshQuery(query); }

    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolygons);
    std::vector<float> corners = std::vector<float>(kMaxCorners * 3);
};

NavQuery::NavQuery(std::shared_ptr<const NavMesh> mesh) : m_mesh(std::move(mesh)) {
    if (!m_mesh) throw NavigationError("navigation query: no mesh");
    m_impl = std::make_unique<Impl>();
    m_impl->query = dtAllocNavMeshQuery();
    // Detour keeps only a raw pointer to the mesh. m_mesh holds the mesh alive and is declared
    // before m_impl, so the query is freed first.
    if (!m_impl->query || dtStatusFailed(m_impl->query->init(NavMeshAccess::Mesh(*m_mesh), kMaxSearchNodes)))
        throw NavigationError("navigation query: Detour query init failed");
}

NavQuery::~NavQuery() = default;

NavPath NavQuery::FindPath(const Vector3& from, const Vector3& to, uint32_t areaMask) {
    NavPath path;
    path.status = FindPath(from, to, areaMask, path.corners);
    return path;
}

ENavPathStatus NavQuery::FindPath(const Vector3& from, const Vector3& to, uint32_t areaMask,
                                  std::vector<Vector3>& corners) {
    corners.clear();
    if (!NavPointValid(from) || !NavPointValid(to)) return ENavPathStatus::InvalidInput;
    Impl& m = *m_impl;
    SetAreaFilter(m.filter, areaMask);
    const float reach[3] = {kEndpointReach, kEndpointHeightReach, kEndpointReach};
    float a[3], b[3], start[3], end[3];
    ToDetour(from, a);
    ToDetour(to, b);
    dtPolyRef startRef = 0, endRef = 0;
    // Detour reports "nothing in the box" as reference 0, not as a failure, so the reference is
    // tested before start is used.
    m.query->findNearestPoly(a, reach, &m.filter, &startRef, start);
    if (!startRef) return ENavPathStatus::StartOffMesh;
    m.query->findNearestPoly(b, reach, &m.filter, &endRef, end);
    if (!endRef) return ENavPathStatus::TargetOffMesh;

    int polyCount = 0;
    const dtStatus found = m.query->findPath(startRef, endRef, start, end, &m.filter, m.polys.data(),
                                             &polyCount, kMaxPathPolygons);
    // A partial path ends on the polygon nearest to the target: no path.
    if (dtStatusFailed(found) || polyCount == 0 || m.polys[polyCount - 1] != endRef ||
        dtStatusDetail(found, DT_PARTIAL_RESULT))
        return ENavPathStatus::Unreachable;
    int cornerCount = 0;
    const dtStatus straight = m.query->findStraightPath(
        start, end, m.polys.data(), polyCount, m.corners.data(), nullptr, nullptr, &cornerCount, kMaxCorners);
    // A full corner buffer would cut the route off before the target, so it counts as no path.
    if (dtStatusFailed(straight) || dtStatusDetail(straight, DT_BUFFER_TOO_SMALL) || cornerCount == 0)
        return ENavPathStatus::Unreachable;
    corners.reserve(size_t(cornerCount));
    for (int i = 0; i < cornerCount; ++i) corners.push_back(FromDetour(&m.corners[size_t(i) * 3]));
    return ENavPathStatus::Complete;
}

std::optional<NavHit> NavQuery::FindNearestPoint(const Vector3& point, float maxDistance, uint32_t areaMask) {
    // The negated comparison refuses NaN along with negative distances.
    if (!NavPointValid(point) || !(maxDistance >= 0.0f)) return std::nullopt;
    maxDistance = std::min(maxDistance, kMaxNearestDistance);
    Impl& m = *m_impl;
    SetAreaFilter(m.filter, areaMask);
    const float reach[3] = {maxDistance, maxDistance, maxDistance};
    float p[3], nearest[3];
    ToDetour(point, p);
    dtPolyRef ref = 0;
    m.query->findNearestPoly(p, reach, &m.filter, &ref, nearest);
    if (!ref) return std::nullopt;
    NavHit hit;
    hit.position = FromDetour(nearest);
    // With maxDistance 2, a nearest point offset by 1.5 on each axis lies inside the box but about
    // 2.6 away, and is refused below.
    hit.distance = Vector3::Distance(point, hit.position);
    // The search box reaches farther along its diagonals than maxDistance.
    if (hit.distance > maxDistance) return std::nullopt;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusSucceed(NavMeshAccess::Mesh(*m_mesh)->getTileAndPolyByRef(ref, &tile, &poly)))
        hit.area = poly->getArea();
    return hit;
}

}  // namespace Oradun::Engine
