#pragma once
// Area types of the navigation mesh. Each static shape carries one; the
// polygons built on its walkable surfaces take it, and queries and agents
// pass a mask of the areas they may cross (bit a stands for area a).
#include <cstdint>

namespace Oradun::Engine {

// Area types 0..kNavAreaCount-1; Detour's 16 polygon flag bits carry the mask.
inline constexpr int32_t kNavAreaCount = 16;
// Ordinary ground.
inline constexpr int32_t kNavAreaWalkable = 0;
// Surfaces that are never walked on: the shape only blocks.
inline constexpr int32_t kNavAreaNotWalkable = 1;
// Every area type.
inline constexpr uint32_t kNavAllAreas = (1u << kNavAreaCount) - 1u;

// The mask bit of one area type. [Limit: 0..kNavAreaCount-1]
constexpr uint32_t NavAreaBit(int32_t area) {
    return area >= 0 && area < kNavAreaCount ? 1u << area : 0u;
}

}  // namespace Oradun::Engine
