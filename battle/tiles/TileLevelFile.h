#pragma once
// The text form of a tile level (docs/tile-levels.md): a grid of palette
// tokens, spawn points, bonus spots and the modes it has rules for. Parsing
// is separate from building, so a bad file is refused before any object
// exists.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/world/EGameRules.h"

namespace Battle {

// A refused level file; what() names the source, the line and the reason.
class TileLevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The primitive cells of the palette.
enum class ETileKind : int32_t { Empty, Floor, Deck, Wall, Cover, Ramp, Stairs };

struct TileLevelCell {
    ETileKind kind = ETileKind::Empty;
    // Ramps and stairs: the side they rise towards, in quarter turns
    // clockwise seen from above from up (+z): 0 up, 1 right, 2 down, 3 left.
    int32_t rise = 0;
};

struct TileSpawn {
    int32_t team = 0;
    int32_t point = 0;
    int32_t x = 0, y = 0;
};

struct TileBonus {
    int32_t x = 0, y = 0;
    int32_t bonusType = 0;
    int32_t fixedBonusId = -1;
};

struct TileLevelDesc {
    // Largest file, line, grid side and marker counts. [Limit]
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr size_t kMaxLineBytes = 1024;
    static constexpr int kMaxSide = 64;
    static constexpr size_t kMaxMarkers = 64;
    // Largest extent of a level along x or z: what one navigation mesh
    // covers. [Units: wu]
    static constexpr float kMaxExtent = 800.0f;

    std::string name;
    float cellSize = 10.0f;
    int width = 0;
    int height = 0;
    // Row-major from y = 0 (the bottom row of the file): cells[x + y * width].
    std::vector<TileLevelCell> cells;
    std::vector<TileSpawn> spawns;
    std::vector<TileBonus> bonuses;
    std::vector<MMO::Common::World::EGameRules> rules;

    const TileLevelCell& At(int x, int y) const { return cells[size_t(x) + size_t(y) * size_t(width)]; }
};

// Throws TileLevelError.
TileLevelDesc ParseTileLevel(std::string_view text, const std::string& source = "level");

// A level stored as a data asset of the content folder: a JSON object whose
// "lines" array holds the lines of the text form. Throws TileLevelError for
// a file that is missing, not JSON of that shape, or a refused level.
TileLevelDesc ParseTileLevelAsset(std::string_view json, const std::string& source);

}  // namespace Battle
