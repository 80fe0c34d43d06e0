// Parses arbitrary bytes as a tile level, in its text form and as a content
// asset. A bad level must be refused with TileLevelError; an accepted one
// must hold its own invariants.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "battle/tiles/TileLevelFile.h"

namespace {

void Check(const Battle::TileLevelDesc& d) {
    if (d.width < 1 || d.height < 1 || d.width > Battle::TileLevelDesc::kMaxSide ||
        d.height > Battle::TileLevelDesc::kMaxSide || d.cells.size() != size_t(d.width) * size_t(d.height))
        std::abort();
    for (const Battle::TileSpawn& s : d.spawns)
        if (s.x < 0 || s.y < 0 || s.x >= d.width || s.y >= d.height) std::abort();
    for (const Battle::TileBonus& b : d.bonuses)
        if (b.x < 0 || b.y < 0 || b.x >= d.width || b.y >= d.height) std::abort();
    if (!(d.cellSize >= 1.0f && d.cellSize <= 100.0f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        Check(Battle::ParseTileLevel(text, "fuzz"));
    } catch (const Battle::TileLevelError&) {
    }
    try {
        Check(Battle::ParseTileLevelAsset(text, "fuzz"));
    } catch (const Battle::TileLevelError&) {
    }
    return 0;
}
