#pragma once
// The primitive cells levels are made of (docs/tile-levels.md): ground,
// a raised deck, auto-tiled walls, low cover, ramps and stairs, each a
// template whose colliders stand on the battle's scenery layers.
#include <memory>

#include "battle/tiles/Map.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/tiles/TilePrefab.h"
#include "engine/physics/CollisionMatrix.h"

namespace Battle {

// "Default": the ground, decks, ramps and stairs (it also blocks area
// explosions).
inline constexpr int kGroundLayer = 0;
// Walls and the wall trims: scenery for weapon rays.
inline constexpr int kWallLayer = 8;
inline constexpr int kTrimLayer = 31;
// The layers a level's navigation mesh is built from.
inline constexpr Oradun::Physics::LayerMask kLevelLayers = Oradun::Physics::LayerBit(kGroundLayer) |
                                                           Oradun::Physics::LayerBit(kWallLayer) |
                                                           Oradun::Physics::LayerBit(kTrimLayer);

class TilePalette {
public:
    // Heights and sizes of the pieces. [Units: wu]
    static constexpr float kDeckHeight = 2.0f;
    static constexpr float kWallHeight = 4.0f;
    static constexpr float kCoverHeight = 1.2f;
    static constexpr float kGroundDepth = 1.0f;
    // Steps of a flight of stairs (each kDeckHeight / kStairSteps high, below
    // the robots' climb of 0.4).
    static constexpr int kStairSteps = 8;
    // Thickness of a wall and of its pillar, as a share of the cell.
    static constexpr float kWallShare = 0.4f;
    // The brush family of the walls.
    static constexpr const char* kWallFamily = "wall";

    explicit TilePalette(float cellSize);

    float CellSize() const { return m_cell; }
    // The template of a kind; null for Empty.
    TilePrefabPtr For(ETileKind kind) const;
    // Height of the walkable surface at a cell's centre.
    static float SurfaceHeight(ETileKind kind);
    const std::shared_ptr<const MapAsset>& Asset() const { return m_asset; }

    TilePrefabPtr floor, deck, wall, cover, ramp, stairs;

private:
    float m_cell;
    std::shared_ptr<const MapAsset> m_asset;
};

}  // namespace Battle
