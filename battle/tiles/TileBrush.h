#pragma once
// The auto-tiling brushes: a cell that picks its shape from which of its
// four side neighbours (and, when all four match, its diagonals) belong to
// its family. The extended brush also picks one of several variants of a
// shape with the client's random source.
#include <cstdint>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "battle/tiles/TilePrefab.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Battle {
class Map;
}

namespace Battle::World {

#define RC_TILE_STATE_LIST(X) \
    X(NONE, 0)                \
    X(HOLE, 1)                \
    X(STRAIGHT_UP, 2)         \
    X(STRAIGHT_LEFT, 3)       \
    X(CROSS, 4)               \
    X(CROSS_T_UP, 5)          \
    X(CROSS_T_DOWN, 6)        \
    X(CROSS_T_LEFT, 7)        \
    X(CROSS_T_RIGHT, 8)       \
    X(FILL, 9)                \
    X(END_UP, 10)             \
    X(END_LEFT, 11)           \
    X(END_RIGHT, 12)          \
    X(END_DOWN, 13)           \
    X(TURN_UP, 14)            \
    X(TURN_LEFT, 15)          \
    X(TURN_RIGHT, 16)         \
    X(TURN_DOWN, 17)
RC_ENUM(ETileState, int32_t, RC_TILE_STATE_LIST)

#define RC_TILE_VARIANT_TYPE_LIST(X) \
    X(NONE, 0)                       \
    X(HOLE, 1)                       \
    X(STRAIGHT, 2)                   \
    X(CROSS, 3)                      \
    X(END, 4)                        \
    X(TURN, 5)                       \
    X(CROSS_T, 6)
RC_ENUM(ETileVariantType, int32_t, RC_TILE_VARIANT_TYPE_LIST)

// The variant type a shape state draws its variants from.
ETileVariantType VariantTypeOf(ETileState state);

class TileBrush : public Oradun::Engine::Component {
public:
    TileBrush() : Component(0, Oradun::Engine::kPassNone) {}

    std::string m_name;
    TilePrefabPtr m_hole, m_straight, m_cross, m_crossT, m_fill, m_end, m_turn;
    // Other family names this cell counts as for its neighbours.
    std::vector<std::string> Neighbors;
    ETileState State = ETileState::NONE;
    Oradun::Engine::ObjectHandle m_currView;

    // Chooses the shape for the brush's cell (x, y) of map; true when it
    // changed.
    bool UpdateTile(int x, int y, Map& map);

    // Counts as `name` for a neighbour looking for its family.
    bool Answers(const std::string& name) const;

protected:
    // Takes `state` and replaces the shape instance by one of `tmpl`
    // (none when tmpl is null).
    virtual void FlipView(const TilePrefabPtr& tmpl, ETileState state);
};

struct VariantTile {
    ETileVariantType type = ETileVariantType::NONE;
    TilePrefabPtr tile;
};

class TileBrushEx : public TileBrush {
public:
    std::vector<VariantTile> m_arVariants;
    int32_t m_iVariantId = -1;

protected:
    void FlipView(const TilePrefabPtr& tmpl, ETileState state) override;
};

// The client's switch of random variants (the authoring tools turn it on
// so that copied cells keep their look); one per engine context.
struct TileSettings {
    bool s_bNoRandomTile = false;
};

}  // namespace Battle::World
