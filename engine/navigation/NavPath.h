#pragma once
// Results of navigation queries.
#include <cstdint>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Vector3.h"

namespace Oradun::Engine {

// Complete is the only outcome that carries corners; every other is "no path".
#define RC_NAV_PATH_STATUS_LIST(X) \
    X(Complete, 0)                 \
    X(StartOffMesh, 1)             \
    X(TargetOffMesh, 2)            \
    X(Unreachable, 3)              \
    X(InvalidInput, 4)
RC_ENUM(ENavPathStatus, int32_t, RC_NAV_PATH_STATUS_LIST)

struct NavPath {
    ENavPathStatus status = ENavPathStatus::InvalidInput;
    // Straight-path corners from the start to the target, both included,
    // on the mesh. Empty unless Complete. [Units: m]
    std::vector<Vector3> corners;

    bool Found() const { return status == ENavPathStatus::Complete; }
};

// A point on the mesh found by a nearest-point query.
struct NavHit {
    Vector3 position;       // [Units: m]
    float distance = 0.0f;  // from the query point. [Units: m]
    int32_t area = 0;       // area type of the polygon under it.
};

}  // namespace Oradun::Engine
