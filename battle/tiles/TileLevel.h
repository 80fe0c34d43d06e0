#pragma once
// A battle level built from a tile level file: the map of palette cells,
// the spawn points, the bonus spots, one rules slot per mode, and the
// navigation mesh made from the level's colliders when it is loaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/tiles/Map.h"
#include "battle/tiles/TileLevelFile.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "model/world/EGameRules.h"

namespace Oradun::Engine {
class AssetStore;
class NavMesh;
class Scene;
}  // namespace Oradun::Engine

namespace Battle {

struct TileLevelHooks {
    // Fills the rules object of a mode (the mode rules classes live with the
    // game); unset: the slot stays an empty object.
    std::function<void(Oradun::Engine::SceneObject& slot, MMO::Common::World::EGameRules mode)> makeRules;
};

// The level's root component.
class TileLevel : public Oradun::Engine::Component {
public:
    TileLevel() : Component(0, Oradun::Engine::kPassNone) {}

    Map* GetMap() const;
    const std::shared_ptr<const Oradun::Engine::NavMesh>& NavMesh() const { return m_navMesh; }
    // In file order.
    const std::vector<Oradun::Engine::ObjectHandle>& SpawnPoints() const { return m_spawns; }
    const std::vector<Oradun::Engine::ObjectHandle>& Bonuses() const { return m_bonuses; }
    // The spawn point of that team and id, or null.
    Oradun::Engine::SceneObject* FindSpawn(int32_t team, int32_t point) const;
    // The rules object of that mode, or null when the level has none.
    Oradun::Engine::SceneObject* RulesSlot(MMO::Common::World::EGameRules mode) const;

private:
    friend TileLevel& LoadTileLevel(Oradun::Engine::Scene&, const TileLevelDesc&, const TileLevelHooks&);
    Oradun::Engine::ObjectHandle m_map;
    std::shared_ptr<const Oradun::Engine::NavMesh> m_navMesh;
    std::vector<Oradun::Engine::ObjectHandle> m_spawns, m_bonuses;
    std::vector<std::pair<MMO::Common::World::EGameRules, Oradun::Engine::ObjectHandle>> m_rules;
};

// Builds the level as a new root object named after it. The colliders go to
// the context's physics scene, and the navigation mesh is built from the
// static colliders of the level layers there (NavigationError when the mesh
// cannot be built; the level's objects are destroyed then). In a render
// scene that draws, the cells get their looks and the level its sun
// (AddTileLevelLooks).
TileLevel& LoadTileLevel(Oradun::Engine::Scene& scene, const TileLevelDesc& desc,
                         const TileLevelHooks& hooks = {});

// The level of a content data asset (ParseTileLevelAsset), e.g. "Levels/Split".
// Throws TileLevelError for a missing or refused asset.
TileLevel& LoadTileLevelAsset(Oradun::Engine::Scene& scene, const Oradun::Engine::AssetStore& store,
                              const std::string& name, const TileLevelHooks& hooks = {});

}  // namespace Battle
