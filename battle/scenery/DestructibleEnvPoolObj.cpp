/*
 * Files props by grid cell and switches whole cells as the player moves. Add creates the cell on
 * demand and lists it once in m_arActiveCells, which holds the cells that have ever received a
 * prop; UpdateCells walks that list instead of the full grid. m_arCurrFrameActiveCells carries the
 * cells switched on by one pass to the next, which switches off those now too far. Props are held
 * as handles and looked up again on each switch.
 */
#include "battle/scenery/DestructibleEnvPoolObj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Battle::Scenery {

using Oradun::Engine::SceneObject;

std::optional<DestructibleEnvPoolObj::CellPos> DestructibleEnvPoolObj::CellOf(
    const Oradun::Engine::Vector3& p) {
    // Checked before the conversion: a huge or non-finite coordinate has no
    // integer part to take.
    constexpr float kExtent = float(kCells * iCellSize);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(p.x >= 0.0f && p.x < kExtent && p.z >= 0.0f && p.z < kExtent)) return std::nullopt;
    // For example x = 37.9, z = 120 gives cell (3, 12).
    return CellPos{int32_t(p.x) / iCellSize, int32_t(p.z) / iCellSize};
}

// Null outside the grid, before the first Add, and for a cell that never held a prop; an emptied
// cell is still returned.
const DestructibleEnvPoolObj::Cell* DestructibleEnvPoolObj::CellAt(CellPos pos) const {
    if (pos.x < 0 || pos.x >= kCells || pos.y < 0 || pos.y >= kCells || m_arAllDestructible.empty())
        return nullptr;
    // Cell (3, 12) is slot 312. The range check on y matters here, as y = 112 would land in the
    // slot of (4, 12).
    const auto& c = m_arAllDestructible[size_t(pos.x) * kCells + size_t(pos.y)];
    return c ? &*c : nullptr;
}

bool DestructibleEnvPoolObj::Add(SceneObject& env) {
    const auto pos = CellOf(env.GetTransform().Position());
    if (!pos) return false;
    if (m_arAllDestructible.empty()) m_arAllDestructible.resize(size_t(kCells) * kCells);
    auto& slot = m_arAllDestructible[size_t(pos->x) * kCells + size_t(pos->y)];
    if (!slot) slot = Cell{pos->x, pos->y, {}, false};
    // m_bIsActive means listed in m_arActiveCells, not switched on; it keeps the list free of
    // duplicates.
    if (!slot->m_bIsActive) {
        slot->m_bIsActive = true;
        m_arActiveCells.push_back(*pos);
    }
    slot->m_arObjects.push_back(env.Handle());
    // The cell is recorded so that Remove finds it even after the prop has moved elsewhere.
    m_filed.push_back({env.Handle(), *pos});
    return true;
}

void DestructibleEnvPoolObj::Remove(SceneObject& env) {
    auto it = std::find_if(m_filed.begin(), m_filed.end(),
                           [&](const Filed& f) { return f.object == env.Handle(); });
    if (it == m_filed.end()) return;
    if (Cell* cell = Mutable(it->cell)) std::erase(cell->m_arObjects, env.Handle());
    m_filed.erase(it);
}

void DestructibleEnvPoolObj::SetCellActive(const Cell& cell, bool active) {
    for (const auto& h : cell.m_arObjects)
        if (SceneObject* o = m_scene.Find(h)) o->SetActive(active);
}

void DestructibleEnvPoolObj::UpdateCells(const Oradun::Engine::Vector3& player) {
    const auto at = CellOf(player);
    for (const CellPos& c : m_arCurrFrameActiveCells) {
        // With the player in cell (50, 50), cells 43 to 57 on both axes stay on.
        const bool far = !at || std::abs(c.x - at->x) >= iCameraSize || std::abs(c.y - at->y) >= iCameraSize;
        if (far)
            if (const Cell* cell = CellAt(c)) SetCellActive(*cell, false);
    }
    m_arCurrFrameActiveCells.clear();
    if (!at) return;
    for (const CellPos& c : m_arActiveCells) {
        if (std::abs(c.x - at->x) >= iCameraSize || std::abs(c.y - at->y) >= iCameraSize) continue;
        // Repeated on every pass, so a prop added to a near cell since the last one is switched on
        // too.
        if (const Cell* cell = CellAt(c)) SetCellActive(*cell, true);
        m_arCurrFrameActiveCells.push_back(c);
    }
}

}  // namespace Battle::Scenery
