/*
 * Prepares an engine context for battle content: which component types templates may name, which
 * inventory avatars get, and which catalogue objects are built from. It keeps no state of its own;
 * everything lands in the given registry or in modules of the context. HeadlessClient registers
 * the types first and loads the catalogue after it has set the content root, because the catalogue
 * files are read through the AssetStore. The inventory comes last, when the start-up creates the
 * game.
 */
#include "roboclient/shell/BattleComponents.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/assets/AssetTables.h"
#include "app/assets/Factory.h"
#include "app/components/SmallComponents.h"
#include "app/game/Game.h"
#include "base/JsonTreeBuilder.h"
#include "battle/ai/AiControll.h"
#include "battle/movement/RoboAnimationEffects.h"
#include "battle/movement/RoboIK.h"
#include "battle/player/Player.h"
#include "battle/projectiles/Bullet.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/scenery/SceneryComponents.h"
#include "battle/views/RegisterViews.h"
#include "battle/weapons/GsInventory.h"
#include "battle/weapons/RegisterWeapons.h"
#include "battle/weapons/WeaponController.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/ComponentRegistry.h"

// Every module registers its own types, so a new component in one of them belongs in that module's
// function, and only a new module needs a line here.
void RegisterBattleComponents(Oradun::Engine::ComponentRegistry& types) {
    Oradun::Engine::RegisterAnimationComponents(types);
    Oradun::Physics::RegisterPhysicsComponents(types);
    Oradun::Engine::RegisterEffectsComponents(types);
    Oradun::Engine::Render::RegisterRenderComponents(types);
    LevelObjects::RegisterItemViews(types);
    LevelObjects::RegisterWeaponViews(types);
    LevelObjects::RegisterWeaponControllers(types);
    LevelObjects::Player::Register(types);
    LevelObjects::ForeignPlayer::Register(types);
    LevelObjects::Bullets::Bullet::Register(types);
    LevelObjects::AiControll::RegisterComponents(types);
    LevelObjects::RoboAnimationEffects::Register(types);
    LevelObjects::RegisterRobotRig(types);
    Battle::Scenery::RegisterSceneryComponents(types);
    // The small components templates carry (the module views' rotors spin
    // with ConstRotation).
    RegisterSmallComponents(types);
}

// The game object of ctx must exist by now; ClientLinks calls Game::Instance() just before. The
// factory captures nothing and makes a new inventory for each owner it is called with.
void InstallBattleInventory(Oradun::Engine::EngineContext& ctx) {
    Core::Game::Of(ctx).SetInventoryFactory([](MMO::Client::Vantor::AvatarItem& owner) {
        return std::make_shared<LevelObjects::GsInventory>(owner);
    });
}

namespace {

// Nesting limit given to the parser for both catalogue files.
constexpr int kMaxCatalogueDepth = 16;
constexpr const char* kGeneratedWeapons = "Generated/Export/Weapons";

// Gives nothing when the file is missing, does not parse, or has a root that is not an object.
// Each case logs one error with the file's name, so callers need not report it again.
std::optional<nlohmann::json> ReadObject(Oradun::Engine::EngineContext& ctx, const char* name) {
    const auto text = ctx.Module<Oradun::Engine::AssetStore>().LoadText(name);
    if (!text) {
        ctx.Log().LogError(std::string("catalogue: no ") + name);
        return std::nullopt;
    }
    Oradun::JsonTree::ParseFailure failure;
    auto parsed = Oradun::JsonTree::Parse<nlohmann::json>(*text, kMaxCatalogueDepth, &failure);
    // Valid JSON can still be refused: a file holding [1, 2] parses but is logged as "not an
    // object", while a parse failure is logged with the parser's own reason.
    if (!parsed || !parsed->is_object()) {
        ctx.Log().LogError(std::string("catalogue: ") + name +
                           " refused: " + (parsed ? std::string("not an object") : failure.reason));
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool LoadGeneratedCatalogue(Oradun::Engine::EngineContext& ctx) {
    Battle::Factory& factory = ctx.Module<Battle::Factory>();
    // The weapon rows name the generated controller and view templates; the
    // content folder's own table is the loader tests' stand-ins.
    ResourceManagment::WeaponsDb::UseResource(ctx, kGeneratedWeapons);
    // Both files are read before either is checked, so one run logs the problems of both.
    auto live = ReadObject(ctx, "ObjectsFactory");
    const auto generated = ReadObject(ctx, "Generated/Catalogue");
    if (!live || !generated) return false;
    // Replaces whole top-level entries and does not merge inside them. With {"A": 1, "B": {"x":
    // 1}} and a generated {"B": {"y": 2}, "C": 3} the result is {"A": 1, "B": {"y": 2}, "C": 3}: x
    // is gone, and A stays because nothing replaced it.
    for (const auto& item : generated->items()) (*live)[item.key()] = item.value();
    factory.Load(live->dump());
    return true;
}
