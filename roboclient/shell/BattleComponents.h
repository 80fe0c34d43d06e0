#pragma once
// The component types a client's templates may name: the engine's
// animation, physics and effects components and the battle's views, scenery
// and local player. Registered once per client, before any template is
// parsed, since a template names its types when it is read.
namespace Oradun::Engine {
class ComponentRegistry;
}

void RegisterBattleComponents(Oradun::Engine::ComponentRegistry& types);
