/*
 * Passes one component registry to the static Register function of each weapon mount, view, effect
 * and sound class listed, so that templates can refer to these classes by name.
 */
#include "battle/weapons/RegisterWeapons.h"

#include "app/sound/PhysHitSound.h"
#include "app/sound/SoundLooper.h"
#include "battle/weapons/ModuleViews.h"
#include "battle/weapons/WeaponFPSView.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "battle/weapons/WeaponViewEffect.h"

namespace LevelObjects {

// Has to run before a template that names one of these types is built. Classes don't register
// themselves, so a new view needs its own line here.
void RegisterWeaponViews(Oradun::Engine::ComponentRegistry& types) {
    WeaponSlot::Register(types);
    WeaponView::Register(types);
    WeaponViewEffect::Register(types);
    WeaponFPSView::Register(types);
    WeaponSkinInfoView::Register(types);
    EnergyShieldView::Register(types);
    HealModuleView::Register(types);
    MoveModuleView::Register(types);
    JumpModuleView::Register(types);
    MLRSView::Register(types);
    PPCView::Register(types);
    PatriotView::Register(types);
    TrippleCannonView::Register(types);
    Scripts::Sound::SoundLooper::Register(types);
    Scripts::Sound::PhysHitSound::Register(types);
}

}  // namespace LevelObjects
