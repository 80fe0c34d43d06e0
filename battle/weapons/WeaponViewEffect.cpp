#include "battle/weapons/WeaponViewEffect.h"

#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/ComponentRegistry.h"

namespace LevelObjects {

void WeaponViewEffect::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<WeaponViewEffect>("WeaponViewEffect");
}

void WeaponViewEffect::BeginFire() {
    InFire = true;
}
float WeaponViewEffect::EndFire() {
    InFire = false;
    return kEndFireLifetime;
}
void WeaponViewEffect::OnShoot() {}
void WeaponViewEffect::OnCastBullet() {}
void WeaponViewEffect::MaxDist(float d) {
    (void)d;
}
Oradun::Engine::SceneObject* WeaponViewEffect::CreateHitEffect(int chankId,
                                                               const Oradun::Physics::RaycastHit& hit,
                                                               const Oradun::Engine::Vector3& vRayDir) {
    (void)chankId, (void)hit, (void)vRayDir;
    return nullptr;
}
Oradun::Engine::SceneObject* WeaponViewEffect::CreareGroundEffect(const Oradun::Physics::RaycastHit& hit,
                                                                  const Oradun::Engine::Vector3& vRayDir) {
    (void)hit, (void)vRayDir;
    return nullptr;
}
Oradun::Engine::Routine WeaponViewEffect::AnimateLaserStart(
    Oradun::Engine::Render::LineRendererComponent& laser) {
    (void)laser;
    co_return;
}
Oradun::Engine::Routine WeaponViewEffect::AnimateLaserEnd(
    Oradun::Engine::Render::LineRendererComponent& laser) {
    (void)laser;
    co_return;
}
void WeaponViewEffect::Awake() {}
void WeaponViewEffect::OnEnable() {}

}  // namespace LevelObjects
