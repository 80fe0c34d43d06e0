#include "battle/weapons/WeaponSlot.h"

#include "battle/weapons/WeaponView.h"
#include "engine/scene/ComponentRegistry.h"

namespace LevelObjects {

void WeaponSlot::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<WeaponSlot>(
        "WeaponSlot", {Field("m_slotId", &WeaponSlot::m_slotId), Field("m_visual", &WeaponSlot::m_visual),
                       Field("m_isRight", &WeaponSlot::m_isRight)});
}

LevelObjects::WeaponView* WeaponSlot::WeaponView() const {
    return nullptr;
}

std::shared_ptr<ResourceManagment::ResourceImpl::ResourceWeaponView> WeaponSlot::Attach(int weaponId) {
    (void)weaponId;
    return m_view;
}

void WeaponSlot::SetRayTargetPoint(const Oradun::Engine::Vector3& targetPoint) {
    m_lastTargetPosint = targetPoint;
    m_aimChanged = true;
}

void WeaponSlot::Hide(bool hide) {
    (void)hide;
}
void WeaponSlot::SetLayerIteration(Oradun::Engine::Transform& root, int layer) {
    (void)root, (void)layer;
}
void WeaponSlot::BeginFire() {}
void WeaponSlot::EndFire() {}
void WeaponSlot::OnShoot(const Oradun::Engine::Vector3& hitPos) {
    (void)hitPos;
}
void WeaponSlot::OnCastBullet() {}
void WeaponSlot::OnUpdate() {}
void WeaponSlot::OnIdle() {}
void WeaponSlot::OnReload(bool v) {
    (void)v;
}
void WeaponSlot::UpdateAim(float deltaTime) {
    (void)deltaTime;
}
void WeaponSlot::LateUpdate() {}
void WeaponSlot::OnDestroy() {}

}  // namespace LevelObjects
