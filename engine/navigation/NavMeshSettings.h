#pragma once
// The fixed parameters of a navigation mesh build. The defaults are the
// ones every battle level is built with: a robot 0.5 m in radius and 2 m
// tall that steps up 0.4 m and walks slopes up to 45 degrees, sampled in
// 0.2 m x 0.1 m cells.
#include <cstdint>

namespace Oradun::Engine {

struct NavMeshSettings {
    // Agent radius: walls keep this clearance. [Units: m] [Limit: 0.05..5]
    float agentRadius = 0.5f;
    // Agent height: lower overhangs are not passable. [Units: m] [Limit: 0.1..10]
    float agentHeight = 2.0f;
    // Highest step the agent climbs. [Units: m] [Limit: 0..5]
    float agentClimb = 0.4f;
    // Steepest walkable slope. [Units: degrees] [Limit: 0..85]
    float maxSlope = 45.0f;
    // Horizontal cell size of the sampling grid. [Units: m] [Limit: 0.05..2]
    float cellSize = 0.2f;
    // Vertical cell size. [Units: m] [Limit: 0.02..1]
    float cellHeight = 0.1f;
    // Physics layers whose shapes are taken (bit l = layer l).
    uint32_t layerMask = 0xFFFFFFFFu;
};

}  // namespace Oradun::Engine
