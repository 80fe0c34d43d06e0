#pragma once
#include <cstdint>

namespace MMO::Common::World {

// Passability of a grid cell; the grid only stores it for callers' predicates.
enum class ECellType : int32_t { FREE = 0, NOT_PASS = 1 };

}  // namespace MMO::Common::World
