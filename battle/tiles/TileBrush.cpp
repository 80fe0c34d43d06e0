/*
 * Picks the shape of an auto-tiled cell and swaps the scene object that shows it. UpdateTile turns
 * the matching neighbours into a shape state and a template, and the virtual FlipView destroys the
 * old instance and makes the new one. The extended brush overrides only that step, to choose among
 * variants before handing on to the base. State and m_currView carry the result between updates,
 * so an unchanged shape costs no new instance.
 */
#include "battle/tiles/TileBrush.h"

#include <algorithm>
#include <optional>
#include <string>

#include "battle/tiles/Map.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace Battle::World {

using namespace Oradun::Engine;

namespace {

struct Shape {
    ETileState state;
    // A pointer to member, so one constant table serves every brush: UpdateTile reads the template
    // from its own fields with this->*tmpl.
    TilePrefabPtr TileBrush::*tmpl;
    std::optional<float> turn;  // degrees about y; none keeps the template's rotation
};

// Indexed by up | down << 1 | left << 2 | right << 3. FILL/CROSS (all four)
// is decided by the diagonals.
const Shape kShapes[16] = {
    {ETileState::HOLE, &TileBrush::m_hole, std::nullopt},            // -
    {ETileState::END_UP, &TileBrush::m_end, 90.0f},                  // up
    {ETileState::END_DOWN, &TileBrush::m_end, -90.0f},               // down
    {ETileState::STRAIGHT_UP, &TileBrush::m_straight, 90.0f},        // up down
    {ETileState::END_LEFT, &TileBrush::m_end, std::nullopt},         // left
    {ETileState::TURN_DOWN, &TileBrush::m_turn, 90.0f},              // up left
    {ETileState::TURN_LEFT, &TileBrush::m_turn, std::nullopt},       // down left
    {ETileState::CROSS_T_LEFT, &TileBrush::m_crossT, 90.0f},         // up down left
    {ETileState::END_RIGHT, &TileBrush::m_end, 180.0f},              // right
    {ETileState::TURN_UP, &TileBrush::m_turn, 180.0f},               // up right
    {ETileState::TURN_RIGHT, &TileBrush::m_turn, -90.0f},            // down right
    {ETileState::CROSS_T_RIGHT, &TileBrush::m_crossT, -90.0f},       // up down right
    {ETileState::STRAIGHT_LEFT, &TileBrush::m_straight, 0.0f},       // left right
    {ETileState::CROSS_T_UP, &TileBrush::m_crossT, 180.0f},          // up left right
    {ETileState::CROSS_T_DOWN, &TileBrush::m_crossT, std::nullopt},  // down left right
    {ETileState::CROSS, &TileBrush::m_cross, std::nullopt},          // all four
};

}  // namespace

ETileVariantType VariantTypeOf(ETileState state) {
    switch (state) {
        case ETileState::HOLE:
            return ETileVariantType::HOLE;
        case ETileState::STRAIGHT_UP:
        case ETileState::STRAIGHT_LEFT:
            return ETileVariantType::STRAIGHT;
        case ETileState::CROSS:
            return ETileVariantType::CROSS;
        case ETileState::CROSS_T_UP:
        case ETileState::CROSS_T_DOWN:
        case ETileState::CROSS_T_LEFT:
        case ETileState::CROSS_T_RIGHT:
            return ETileVariantType::CROSS_T;
        case ETileState::END_UP:
        case ETileState::END_LEFT:
        case ETileState::END_RIGHT:
        case ETileState::END_DOWN:
            return ETileVariantType::END;
        case ETileState::TURN_UP:
        case ETileState::TURN_LEFT:
        case ETileState::TURN_RIGHT:
        case ETileState::TURN_DOWN:
            return ETileVariantType::TURN;
        // FILL has no variant type of its own and ends here, so it draws from variants whose type
        // is NONE.
        default:
            return ETileVariantType::NONE;
    }
}

bool TileBrush::Answers(const std::string& name) const {
    // Compares with the scene object's name, not with m_name, which is the family UpdateTile
    // searches for.
    return Object().Name() == name || std::find(Neighbors.begin(), Neighbors.end(), name) != Neighbors.end();
}

bool TileBrush::UpdateTile(int x, int y, Map& map) {
    auto match = [&](int dx, int dy) { return map.GetTileBrush(x + dx, y + dy, m_name) != nullptr; };
    // "Up" is +y on the grid (+z in the world), "right" is +x.
    const bool up = match(0, 1), down = match(0, -1), left = match(-1, 0), right = match(1, 0);
    // With only up and left matching, the key is 1 | 4 = 5, which selects TURN_DOWN: the turn
    // template at 90 degrees.
    const int key = int(up) | int(down) << 1 | int(left) << 2 | int(right) << 3;
    Shape shape = kShapes[key];
    // A single matching diagonal is enough for FILL; CROSS stays only when all four corners fail
    // to match.
    if (key == 15 && (match(-1, -1) || match(-1, 1) || match(1, -1) || match(1, 1))) {
        shape = {ETileState::FILL, &TileBrush::m_fill, std::nullopt};
    }
    // Leaves the present instance alone, which also keeps the variant the extended brush drew for
    // it.
    if (State == shape.state) return false;
    FlipView(this->*shape.tmpl, shape.state);
    // Runs after FlipView because it turns the new instance. A turn of 0 still overwrites the
    // template's rotation, unlike an unset one. With a null template there is no view to find.
    if (shape.turn)
        if (SceneObject* view = GetScene().Find(m_currView))
            view->GetTransform().SetLocalRotation(Quaternion::Euler(0.0f, *shape.turn, 0.0f));
    return true;
}

void TileBrush::FlipView(const TilePrefabPtr& tmpl, ETileState state) {
    // Set even when tmpl is null, so the next update with the same neighbours reports no change.
    State = state;
    Scene& scene = GetScene();
    if (SceneObject* old = scene.Find(m_currView)) scene.Destroy(*old);
    // Cleared before the null test, so a brush without a template for this shape doesn't keep a
    // handle to the destroyed view.
    m_currView = {};
    if (!tmpl) return;
    Transform& self = GetTransform();
    m_currView = tmpl->Instantiate(scene, &self, self.Position()).Handle();
}

void TileBrushEx::FlipView(const TilePrefabPtr& tmpl, ETileState state) {
    const ETileVariantType type = VariantTypeOf(state);
    // The plain template is candidate 0, so the list has at least one entry and index 0 is valid
    // below.
    std::vector<const TilePrefabPtr*> candidates{&tmpl};
    for (const VariantTile& v : m_arVariants)
        if (v.type == type) candidates.push_back(&v.tile);

    EngineContext& ctx = GetScene().Context();
    const bool noRandom = ctx.Module<TileSettings>().s_bNoRandomTile;
    // With random tiles switched off, a number already drawn is kept across shape changes; -1
    // means none has been drawn yet.
    if (!noRandom || m_iVariantId == -1) m_iVariantId = ctx.Rand().Range(0, int32_t(candidates.size()));
    // A kept number can be too large for the new shape: 2 is valid with two variants (three
    // candidates), but not for a shape with none (one candidate). The plain template is used then.
    if (m_iVariantId < 0 || size_t(m_iVariantId) >= candidates.size()) {
        ctx.Log().LogWarning("Varian random ID=" + std::to_string(m_iVariantId) + ", out of bound");
        m_iVariantId = 0;
    }
    TileBrush::FlipView(*candidates[size_t(m_iVariantId)], state);
}

}  // namespace Battle::World
