#pragma once
// The grid that switches destructible props far from the local player off:
// cells of 10 x 10 units over 0 <= x, z < 1000, a pass every 0.1 s that
// switches on the cells within 7 cells of the player's and off those 8 or
// more away. A position outside the grid has no cell: Add refuses it and a
// player outside the grid switches every cell off. The game singleton
// offers no grid in a battle, so nothing registers with one there.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class Scene;
class SceneObject;
}  // namespace Oradun::Engine

namespace Battle::Scenery {

class DestructibleEnvPoolObj {
public:
    static constexpr int32_t iCellSize = 10;
    static constexpr int32_t iCameraSize = 8;
    // Cells on each axis. [Units: cells]
    static constexpr int32_t kCells = 100;
    // [Units: s] between passes.
    static constexpr float kPassInterval = 0.1f;

    struct CellPos {
        int32_t x = 0, y = 0;
        bool operator==(const CellPos&) const = default;
    };
    // The cell of a point: the integer parts of x and z divided by the cell
    // size, truncating; none outside the grid.
    static std::optional<CellPos> CellOf(const Oradun::Engine::Vector3& p);

    struct Cell {
        int32_t x = 0, y = 0;
        std::vector<Oradun::Engine::ObjectHandle> m_arObjects;
        bool m_bIsActive = false;
    };

    explicit DestructibleEnvPoolObj(Oradun::Engine::Scene& scene) : m_scene(scene) {}

    // Files the prop under its position's cell; false (nothing filed) for a
    // position outside the grid.
    bool Add(Oradun::Engine::SceneObject& env);
    // Takes the prop out of its cell; a prop not filed is ignored.
    void Remove(Oradun::Engine::SceneObject& env);
    // One pass for the local player at that position.
    void UpdateCells(const Oradun::Engine::Vector3& player);

    const Cell* CellAt(CellPos pos) const;
    const std::vector<CellPos>& ActiveCells() const { return m_arActiveCells; }
    const std::vector<CellPos>& CurrFrameActiveCells() const { return m_arCurrFrameActiveCells; }

private:
    Cell* Mutable(CellPos pos) { return const_cast<Cell*>(CellAt(pos)); }
    void SetCellActive(const Cell& cell, bool active);

    Oradun::Engine::Scene& m_scene;
    // kCells x kCells, made on first use.
    std::vector<std::optional<Cell>> m_arAllDestructible;
    std::vector<CellPos> m_arActiveCells;
    std::vector<CellPos> m_arCurrFrameActiveCells;
    struct Filed {
        Oradun::Engine::ObjectHandle object;
        CellPos cell;
    };
    std::vector<Filed> m_filed;
};

}  // namespace Battle::Scenery
