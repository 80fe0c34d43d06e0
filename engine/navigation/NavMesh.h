#pragma once
// A navigation mesh built from a level's static geometry (Recast), held as
// one Detour tile. Immutable once built; queries and crowds share it.
// Deterministic: the same geometry and settings give the same bytes.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Vector3.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMeshSettings.h"

namespace Oradun::Engine {

class NavMesh {
public:
    // Largest grid side of one mesh: 800 m at the default cell size. [Units: cells]
    static constexpr int kMaxGridCells = 4000;

    // Builds the mesh from the shapes of settings.layerMask. Throws
    // NavigationError for a shape or setting out of its limits (naming it),
    // for no walkable surface, or for a level too large for one tile.
    static std::shared_ptr<const NavMesh> Build(const NavGeometry& geometry,
                                                const NavMeshSettings& settings = {});

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavMeshSettings& Settings() const;
    // The Detour tile bytes as built (what determinism is judged by).
    std::span<const uint8_t> Data() const;
    int PolygonCount() const;
    // Bounds of the taken geometry. [Units: m]
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;

private:
    NavMesh();
    friend struct NavMeshAccess;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Oradun::Engine
