#pragma once
// The square grid of template cells a level is laid out on, its palette
// and its free-standing environment objects. The editing operations serve
// level building; at run time the map only drops the cells with nothing to
// show or collide with, and the minimap reads its size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/tiles/TilePrefab.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace Oradun::Engine {
class EngineLog;
}

namespace Battle {

namespace World {
class TileBrush;
}

// A grid size or cell size out of its limits.
class MapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The palette the tools pick templates from by name.
class MapAsset {
public:
    std::vector<TilePrefabPtr> m_terrain, m_wall, m_canyon, m_env;

    // The first template of that name in terrain, wall, canyon, env order;
    // none logs "Cant find prefab by name <name>".
    TilePrefabPtr GetByName(const std::string& strName, Oradun::Engine::EngineLog& log) const;
};

struct CellPos {
    int x = 0;
    int y = 0;
    bool operator==(const CellPos&) const = default;
};

class Map : public Oradun::Engine::Component {
public:
    // Largest side of the grid, in cells. [Limit: cells]
    static constexpr int kMaxSide = 1024;
    // Cell sizes a grid may have. [Units: wu]
    static constexpr float kMinCellSize = 0.5f;
    static constexpr float kMaxCellSize = 100.0f;
    // The order in which a cell's update visits its neighbours and itself.
    static constexpr int kUpdateOrder[9][2] = {{-1, -1}, {-1, 0}, {0, -1}, {1, 1}, {1, 0},
                                               {0, 1},   {-1, 1}, {1, -1}, {0, 0}};

    Map() : Component(0, Oradun::Engine::kPassNone) {}

    float cellSize = 10.0f;
    int width = 0;
    int height = 0;
    std::shared_ptr<const MapAsset> asset;
    std::string m_name;

    // Empties the grid and gives it the size; throws MapError for sizes
    // outside 1..kMaxSide or a cell size outside its limits (nothing
    // changes then).
    void Resize(int w, int h, float cell);

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // The cell under a world position, or none outside the grid (also for
    // a position that is not finite).
    std::optional<CellPos> CellAt(const Oradun::Engine::Vector3& position) const;
    // Centre of cell (x, y) at height 0 (any x, y: no grid lookup).
    Oradun::Engine::Vector3 CellCenter(int x, int y) const;
    // The cell object, or null for an empty cell or one outside the grid.
    Oradun::Engine::SceneObject* GetCell(int x, int y) const;
    // Same; throws std::out_of_range naming the cell outside the grid.
    Oradun::Engine::SceneObject& CellOrThrow(int x, int y) const;
    // The template cell (x, y) was made from, carrying its brush's current
    // variant: what the tools copy a cell with. Null for an empty cell.
    TilePrefabPtr CopyCell(int x, int y) const;

    void ReplaceCell(const Oradun::Engine::Vector3& vPos, const TilePrefabPtr& tmpl);
    // Outside the grid: nothing. A null template empties the cell.
    void ReplaceCell(int iX, int iY, const TilePrefabPtr& tmpl);
    // Outside the grid: nothing (the tile is left as it is).
    void InsertTile(int x, int y, Oradun::Engine::SceneObject& tile);
    // InsertTile without the update of the cell and its neighbours.
    void PlaceTile(int x, int y, Oradun::Engine::SceneObject& tile);
    void RotateCell(const Oradun::Engine::Vector3& vPos);
    void RotateCell(int iX, int iY, const Oradun::Engine::Quaternion& rot);
    // The cell's brush when it answers to `name`; else null. An empty cell
    // inside the grid logs "Found NULL cell (x,y) - index:i".
    World::TileBrush* GetTileBrush(int x, int y, const std::string& name) const;

    // Updates the brushes of the cell and its eight neighbours in
    // kUpdateOrder; each that changes shape updates around itself in turn,
    // depth first, until every brush is stable. An explicit work list keeps
    // the stack flat on large maps.
    void OnUpdateTile(int x, int y);
    // Called with each cell whose brush an update visits, before its
    // UpdateTile (tests and tools follow the order with it).
    std::function<void(int x, int y)> onTileVisit;

    std::vector<Oradun::Engine::SceneObject*> GetEnvObjects(const Oradun::Engine::Vector3& vPos,
                                                            float fRadiuse) const;
    Oradun::Engine::SceneObject* AddEnvObj(const Oradun::Engine::Vector3& vPos, const TilePrefabPtr& tmpl,
                                           const Oradun::Engine::Quaternion& rot, bool bWhithDelete);
    void RemoveEnvObj(const Oradun::Engine::Vector3& vPos, const TilePrefabPtr& tmpl, float fBrushSize);
    void RotateEnvObj(const Oradun::Engine::Vector3& vPos, const TilePrefabPtr& tmpl);
    void EnableEnv(bool bEnable);
    // Each environment object stays active with probability fFill (the
    // client's random source).
    void FillEnv(float fFill);
    bool UndoEnable() const { return false; }
    size_t EnvCount() const;

    // Destroys every cell object that has neither an enabled rendered mesh
    // nor a collider in itself or its children (the level's start does it).
    void RemoveEmptyCells();

protected:
    void Start() override { RemoveEmptyCells(); }

private:
    size_t Index(int x, int y) const { return size_t(x) + size_t(y) * size_t(width); }
    void UpdateCellAt(int x, int y, bool& changed);

    std::vector<Oradun::Engine::ObjectHandle> m_arCells;
    std::vector<TilePrefabPtr> m_cellTemplates;
    std::vector<Oradun::Engine::ObjectHandle> m_arEnv;
};

}  // namespace Battle
