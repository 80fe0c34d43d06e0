#pragma once
// Paths and nearest points on one navigation mesh. A query object holds
// Detour's search state: one per user, main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavPath.h"

namespace Oradun::Engine {

class NavQuery {
public:
    // How far from the mesh a path's start or target may lie: horizontally
    // and vertically (a point up to 2 m above or below a floor is on it). [Units: m]
    static constexpr float kEndpointReach = 1.0f;
    static constexpr float kEndpointHeightReach = 2.0f;
    // Polygons one path may cross; a longer route counts as unreachable.
    static constexpr int kMaxPathPolygons = 1024;
    // Corners one path may have; a path with more counts as unreachable.
    static constexpr int kMaxCorners = 1024;
    // Search nodes of one query (bounds its memory and time).
    static constexpr int kMaxSearchNodes = 4096;
    // Largest reach of a nearest-point query. [Units: m]
    static constexpr float kMaxNearestDistance = 100.0f;

    // Throws NavigationError for a null mesh.
    explicit NavQuery(std::shared_ptr<const NavMesh> mesh);
    ~NavQuery();
    NavQuery(const NavQuery&) = delete;
    NavQuery& operator=(const NavQuery&) = delete;

    // The path from `from` to `to` over the areas of areaMask, as corner
    // points. Points not finite or beyond NavStaticShape::kMaxCoordinate give
    // InvalidInput; a start or target farther
    // than the endpoint reach from an allowed polygon StartOffMesh or
    // TargetOffMesh; a target the start cannot reach Unreachable.
    NavPath FindPath(const Vector3& from, const Vector3& to, uint32_t areaMask);
    // The same into a caller's vector (its capacity is reused; cleared
    // unless Complete).
    ENavPathStatus FindPath(const Vector3& from, const Vector3& to, uint32_t areaMask,
                            std::vector<Vector3>& corners);

    // The point of the mesh (areas of areaMask) nearest to `point` within
    // maxDistance, or none. [maxDistance Units: m, Limit: 0..kMaxNearestDistance]
    std::optional<NavHit> FindNearestPoint(const Vector3& point, float maxDistance, uint32_t areaMask);

    const std::shared_ptr<const NavMesh>& Mesh() const { return m_mesh; }

private:
    struct Impl;
    std::shared_ptr<const NavMesh> m_mesh;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Oradun::Engine
