#pragma once
// The component types a client's templates may name: the engine's
// animation, physics, effects and render components and the battle's views, scenery
// and local player. Registered once per client, before any template is
// parsed, since a template names its types when it is read.
namespace Oradun::Engine {
class ComponentRegistry;
}

void RegisterBattleComponents(Oradun::Engine::ComponentRegistry& types);

namespace Oradun::Engine {
class EngineContext;
}

// The client's game singleton (made by then) makes every avatar's inventory
// a battle inventory (LevelObjects::GsInventory), whose slots load the
// weapon controllers onto the robot's mounts. The start-up's game step
// calls it.
void InstallBattleInventory(Oradun::Engine::EngineContext& ctx);

// Makes the client's catalogue from "ObjectsFactory" with the generated
// content's entries ("Generated/Catalogue": vehicles, bullets, interactors,
// hit effects) in place of the hand-made stand-ins, and points the weapon
// asset table at the generated one ("Generated/Export/Weapons"). False, and
// the catalogue as "ObjectsFactory" alone made it, when either catalogue
// file is missing or refused.
bool LoadGeneratedCatalogue(Oradun::Engine::EngineContext& ctx);
