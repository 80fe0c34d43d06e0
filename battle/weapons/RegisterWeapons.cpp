#include "battle/weapons/RegisterWeapons.h"

#include "app/sound/PhysHitSound.h"
#include "app/sound/SoundLooper.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "battle/weapons/WeaponViewEffect.h"

namespace LevelObjects {

void RegisterWeaponViews(Oradun::Engine::ComponentRegistry& types) {
    WeaponSlot::Register(types);
    WeaponView::Register(types);
    WeaponViewEffect::Register(types);
    Scripts::Sound::SoundLooper::Register(types);
    Scripts::Sound::PhysHitSound::Register(types);
}

}  // namespace LevelObjects
