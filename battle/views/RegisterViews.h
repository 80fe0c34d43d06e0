#pragma once
// Registers the battle's item, robot-visual, pickup and interactor view
// components for templates.

namespace Oradun::Engine {
class ComponentRegistry;
}

namespace LevelObjects {

// "ItemView", "TankView", "Weapon", "InteractorView", "InteractorJump",
// "InteractorModuleMoveSpeed", "ShieldInteractorView", "InteractorModuleRepair".
void RegisterItemViews(Oradun::Engine::ComponentRegistry& types);

}  // namespace LevelObjects
