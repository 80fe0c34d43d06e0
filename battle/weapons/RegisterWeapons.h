#pragma once
// Registers the weapon mounts, weapon views, fire effects and module views
// for templates.

namespace Oradun::Engine {
class ComponentRegistry;
}

namespace LevelObjects {

// "WeaponSlot", "WeaponView", "WeaponViewEffect", "WeaponFPSView",
// "WeaponSkinInfoView" and the module views, with the sound components.
void RegisterWeaponViews(Oradun::Engine::ComponentRegistry& types);

}  // namespace LevelObjects
