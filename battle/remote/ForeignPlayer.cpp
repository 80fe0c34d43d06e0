#include "battle/remote/ForeignPlayer.h"

#include "client/game/Item.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"

namespace LevelObjects {

ForeignPlayer::ForeignPlayer() : m_movement(std::make_unique<ForeignMovement>()) {}
ForeignPlayer::~ForeignPlayer() = default;

void ForeignPlayer::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<ForeignPlayer>("ForeignPlayer");
}

void ForeignPlayer::SetAiControll(AiControll* ai) {
    m_aiControll = ai;
}

ForeignPlayer::EItemStates ForeignPlayer::State() const {
    return m_item ? m_item->State : EItemStates::Idle;
}

void ForeignPlayer::OnEndGame() {}
void ForeignPlayer::OnCastBullet(Item& bullet) {
    (void)bullet;
}
void ForeignPlayer::OnAttachItem() {}
void ForeignPlayer::OnDetachItem() {}
void ForeignPlayer::OnStart() {}
void ForeignPlayer::OnEnd() {}
void ForeignPlayer::FrameUpdate() {}
void ForeignPlayer::FixedFrameUpdate() {}
void ForeignPlayer::FrameLateUpdate() {}
void ForeignPlayer::UpdateMaterial() {}
void ForeignPlayer::OnSetProperty() {}
void ForeignPlayer::OnPropertyChanged(const std::string& name, const MMO::Common::PropertyValue& value) {
    (void)name, (void)value;
}
void ForeignPlayer::OnStateChanged(EItemStates newState) {
    (void)newState;
}
void ForeignPlayer::OnLookingTo(const Vector3& point) {
    (void)point;
}
void ForeignPlayer::OnTeleported() {}
void ForeignPlayer::OnShowEmoji(const std::string& emoji) {
    (void)emoji;
}
void ForeignPlayer::OnChangeActiveWeaponSlot(int32_t slotId) {
    (void)slotId;
}
void ForeignPlayer::UpdateHp() {}
void ForeignPlayer::MakeLable() {}
void ForeignPlayer::EnableColliders(bool enable) {
    (void)enable;
}
Oradun::Physics::CharacterController* ForeignPlayer::Controller() const {
    return Object().GetComponent<Oradun::Physics::CharacterController>();
}

}  // namespace LevelObjects
