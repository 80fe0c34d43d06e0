#pragma once
// Private to engine/navigation: the Detour objects behind the public
// classes, shared by this module's .cpp files and included by nothing else.
// Detour types are only declared here; their headers stay in the .cpp files.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMesh.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace Oradun::Engine {

struct NavMeshAccess {
    static dtNavMesh* Mesh(const NavMesh& mesh);
};

// Lets the query filter pass the polygons of the areas in mask.
void SetAreaFilter(dtQueryFilter& filter, uint32_t mask);

// A point every public call takes: finite and within the coordinate limit
// of the level (beyond it Detour's tile arithmetic overflows int).
inline bool NavPointValid(const Vector3& v) {
    const float m = NavStaticShape::kMaxCoordinate;
    return std::fabs(v.x) <= m && std::fabs(v.y) <= m && std::fabs(v.z) <= m;
}

inline void ToDetour(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vector3 FromDetour(const float* p) {
    return {p[0], p[1], p[2]};
}

// Detour's crowd has 16 query filters; agents share one per distinct mask.
inline constexpr int kNavCrowdFilters = 16;

struct NavCrowd::Impl {
    ~Impl();

    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;  // placement and remaining distance
    int maxAgents = 0;
    int agentCount = 0;             // NavAgent objects, enabled or not
    std::vector<NavAgent*> slots;   // by crowd index, enabled agents
    std::vector<NavAgent*> agents;  // every live agent, for detaching
    std::array<uint32_t, kNavCrowdFilters> masks{};
    std::array<int, kNavCrowdFilters> maskUsers{};
    std::vector<float> cornerScratch;  // remaining-distance corners
};

struct NavCrowdAccess {
    static NavCrowd::Impl& Of(NavCrowd& crowd) { return *crowd.m_impl; }
};

}  // namespace Oradun::Engine
