/*
 * Builds a playable level in the scene from a parsed description, and finds its parts again
 * afterwards. The loader places the cells, lets the walls take their shapes, adds spawn points,
 * bonus spots and rules slots, and only then builds the navigation mesh and the looks, since both
 * work on the finished cells. The level component stores handles rather than pointers, and its
 * getters resolve them in the scene at each call. A failure on the way destroys the root and
 * passes the exception on.
 */
#include "battle/tiles/TileLevel.h"

#include <optional>
#include <string>

#include "base/EnumList.h"
#include "battle/tiles/TileLevelLook.h"
#include "battle/tiles/TilePalette.h"
#include "client/game/world/objects/BonusGenerator.h"
#include "client/game/world/objects/PlayerSpawnPoint.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavSceneGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"

namespace Battle {

using namespace Oradun::Engine;
using MMO::Client::Vantor::World::Objects::PlayerSpawnPoint;
using MMO::Common::World::EGameRules;
using MMO::Server::World::Objects::BonusGenerator;

namespace {

// Used only in the names of the rules objects; an unlisted mode still gets a slot, named "Rules
// UNDEFINED".
const char* ModeName(EGameRules mode) {
    switch (mode) {
        case EGameRules::TEAM_DEATHMATCH:
            return "TEAM_DEATHMATCH";
        case EGameRules::CTF:
            return "CTF";
        case EGameRules::DEATHMATCH:
            return "DEATHMATCH";
        case EGameRules::DOMINATION:
            return "DOMINATION";
        case EGameRules::TEAM_BATTLE_ROYALE:
            return "TEAM_BATTLE_ROYALE";
        default:
            return "UNDEFINED";
    }
}

}  // namespace

Map* TileLevel::GetMap() const {
    // Resolved anew each time, so the result is null once the map object can't be found; callers
    // must test it.
    SceneObject* o = GetScene().Find(m_map);
    return o ? o->GetComponent<Map>() : nullptr;
}

SceneObject* TileLevel::FindSpawn(int32_t team, int32_t point) const {
    // A linear search in file order that skips handles which no longer resolve. The parser refuses
    // a repeated team and id, so for a parsed level at most one point fits.
    for (ObjectHandle h : m_spawns)
        if (SceneObject* o = GetScene().Find(h))
            if (auto* s = o->GetComponent<PlayerSpawnPoint>(); s && s->teamId == team && s->pointId == point)
                return o;
    return nullptr;
}

SceneObject* TileLevel::RulesSlot(EGameRules mode) const {
    // The first entry of the mode decides, even if its object is gone: the result is null then,
    // and no later entry is tried.
    for (const auto& [m, h] : m_rules)
        if (m == mode) return GetScene().Find(h);
    return nullptr;
}

TileLevel& LoadTileLevel(Scene& scene, const TileLevelDesc& desc, const TileLevelHooks& hooks) {
    // Created outside the try block, because the handler needs the root to destroy it.
    SceneObject& root = scene.CreateObject(desc.name.empty() ? "Level" : desc.name);
    try {
        TileLevel& level = root.AddComponent<TileLevel>();
        SceneObject& mapObject = scene.CreateObject("Map", &root.GetTransform());
        Map& map = mapObject.AddComponent<Map>();
        level.m_map = mapObject.Handle();
        map.Resize(desc.width, desc.height, desc.cellSize);
        map.m_name = desc.name;
        const TilePalette palette(desc.cellSize);
        map.asset = palette.Asset();

        // Every cell first, then the brushes' shapes: a brush updated before
        // its neighbours exist would take them for empty cells.
        for (int y = 0; y < desc.height; ++y)
            for (int x = 0; x < desc.width; ++x) {
                const TileLevelCell& cell = desc.At(x, y);
                const TilePrefabPtr tmpl = palette.For(cell.kind);
                // Kinds for which the palette has no template leave their cell without an object.
                if (!tmpl) continue;
                // Quarter turns become degrees about y: rise 3 gives 270.
                const Quaternion rot = Quaternion::Euler(0.0f, 90.0f * float(cell.rise), 0.0f);
                map.PlaceTile(x, y, tmpl->Instantiate(scene, nullptr, {}, rot));
                // Set again on the placed cell, so its local rotation is the rise whatever placing
                // it did to the transform.
                map.GetCell(x, y)->GetTransform().SetLocalRotation(rot);
            }
        for (int y = 0; y < desc.height; ++y)
            for (int x = 0; x < desc.width; ++x)
                if (desc.At(x, y).kind == ETileKind::Wall) map.OnUpdateTile(x, y);

        // Markers stand on top of their cell: the height depends on the cell's kind, so a spawn on
        // a deck uses the deck's surface height.
        auto onSurface = [&](int x, int y) {
            return map.CellCenter(x, y) + Vector3(0.0f, TilePalette::SurfaceHeight(desc.At(x, y).kind), 0.0f);
        };
        for (const TileSpawn& s : desc.spawns) {
            SceneObject& o = scene.CreateObject(
                "SpawnPoint " + std::to_string(s.team) + "." + std::to_string(s.point), &root.GetTransform());
            o.GetTransform().SetLocalPosition(onSurface(s.x, s.y));
            auto& p = o.AddComponent<PlayerSpawnPoint>();
            p.teamId = s.team;
            p.pointId = s.point;
            // Stored in the order of the description, which SpawnPoints() promises to its callers.
            level.m_spawns.push_back(o.Handle());
        }
        for (size_t i = 0; i < desc.bonuses.size(); ++i) {
            const TileBonus& b = desc.bonuses[i];
            SceneObject& o = scene.CreateObject("BonusGenerator " + std::to_string(i), &root.GetTransform());
            o.GetTransform().SetLocalPosition(onSurface(b.x, b.y));
            auto& g = o.AddComponent<BonusGenerator>();
            g.bonusType = b.bonusType;
            g.fixedBonusId = b.fixedBonusId;
            level.m_bonuses.push_back(o.Handle());
        }
        for (EGameRules mode : desc.rules) {
            SceneObject& o = scene.CreateObject(std::string("Rules ") + ModeName(mode), &root.GetTransform());
            // Runs before the navigation mesh is built, and an exception from the hook undoes the
            // whole level.
            if (hooks.makeRules) hooks.makeRules(o, mode);
            level.m_rules.emplace_back(mode, o.Handle());
        }

        auto& physics = scene.Context().Module<Oradun::Physics::PhysicsScene>();
        // Brings the physics scene up to date with the transforms just set; the geometry collected
        // next comes from there, not from the map.
        physics.SyncTransforms();
        level.m_navMesh = NavMesh::Build(CollectNavGeometry(physics, kLevelLayers));
        // The result is ignored on purpose of the flow: false only means that no looks were added,
        // and the level works without them.
        AddTileLevelLooks(level);
        return level;
    } catch (...) {
        // Any reference to the level is dead after this, so the exception is the only thing the
        // caller gets.
        scene.Destroy(root);
        throw;
    }
}

TileLevel& LoadTileLevelAsset(Scene& scene, const AssetStore& store, const std::string& name,
                              const TileLevelHooks& hooks) {
    const std::optional<std::string> text = store.LoadText(name);
    if (!text) throw TileLevelError(name + ": no such level in the content folder");
    // The text is parsed before LoadTileLevel starts, so a refused asset leaves the scene
    // untouched.
    return LoadTileLevel(scene, ParseTileLevelAsset(*text, name), hooks);
}

}  // namespace Battle
