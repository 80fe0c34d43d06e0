#include "battle/weapons/WeaponView.h"

#include "engine/animation/Animator.h"
#include "engine/scene/ComponentRegistry.h"

namespace LevelObjects {

const int32_t WeaponView::s_portState = Oradun::Engine::Animator::StringToHash("State");
const int32_t WeaponView::s_portCooldown = Oradun::Engine::Animator::StringToHash("Cooldown");
const int32_t WeaponView::s_portCastBullet = Oradun::Engine::Animator::StringToHash("CastBullet");

WeaponView::~WeaponView() = default;

void WeaponView::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<WeaponView>("WeaponView");
}

void WeaponView::Init(bool isRigth, BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    (void)isRigth;
    m_weapon = std::move(weapon);
    m_weaponController = wctrl;
}

void WeaponView::InitFromController(BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    m_weapon = std::move(weapon);
    m_weaponController = wctrl;
}

void WeaponView::OnUpdate() {}
void WeaponView::OnIdle() {}
void WeaponView::OnCastBullet() {}
void WeaponView::OnReload(bool value) {
    (void)value;
}
void WeaponView::BeginFire() {}
void WeaponView::EndFire() {}
void WeaponView::PlayFireAnimation() {}
Oradun::Engine::Routine WeaponView::AnimateFire(bool loop) {
    (void)loop;
    co_return;
}
void WeaponView::SetModuleActive(bool active) {
    (void)active;
}
Oradun::Engine::RoutineHandle WeaponView::StartRoutine(Oradun::Engine::Routine routine,
                                                       std::string_view name) {
    (void)routine, (void)name;
    return {};
}
void WeaponView::StopAllRoutines() {}
Oradun::Engine::Animator* WeaponView::Anim() const {
    return nullptr;
}
void WeaponView::Awake() {}
void WeaponView::Start() {}
void WeaponView::OnDestroy() {}
void WeaponView::Create() {}
void WeaponView::RestoreHidden() {}

}  // namespace LevelObjects
