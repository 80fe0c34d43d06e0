/*
 * Turns property changes and event records about an avatar into updates of its weapon slots and
 * into events for listeners. Properties come in through two subscriptions made in the constructor.
 * Equipment comes in through InitEquip, and the weapon records look up their slot in the storage
 * built there; without a storage they change no slot.
 */
#include "client/game/AvatarItem.h"

#include "model/events/BattleEvents.h"

namespace MMO::Client::Vantor {

AvatarItem::AvatarItem(int32_t id, EItemType type, EAiType aiType, NetGame& game)
    : Item(id, type, game, aiType) {
    // Ordered first, so both run before any other subscriber.
    m_propChangedSub = PropertyChanged.AddListenerOrdered(
        INT32_MIN, [this](Item& item, const std::string& name, const PropertyValue& value) {
            OnPropChanged(item, name, value);
        });
    m_setPropertySub = SetProperty.AddListenerOrdered(INT32_MIN, [this](Item& item) { OnSetProperty(item); });
}

std::shared_ptr<Items::Inventory> AvatarItem::Inventory() const {
    if (!m_storage) return nullptr;
    return std::dynamic_pointer_cast<Items::Inventory>(m_storage->Inventory());
}

void AvatarItem::OnPropChanged(Item&, const std::string& name, const PropertyValue& value) {
    // A substring match, so a longer key containing "$wpn_atv" counts too; a value that is not an
    // integer raises nothing.
    if (name.find(kActiveWeaponKey) == std::string::npos) return;
    if (auto slot = AsInt(value)) onChangeActiveWeaponSlot.Invoke(*slot);
}

void AvatarItem::OnSetProperty(Item& item) {
    // A copy: a listener may change the table.
    const PropertyTable table = Property();
    for (const auto& [key, value] : table) OnPropChanged(item, key, value);
}

void AvatarItem::InitEquip(const MMO::Common::Events::ItemVehicleStorageInitData& equip) {
    auto storage = std::make_shared<Inventory::VehicleStorage>(*this);
    // Set before Init, so code that Init reaches already finds the new storage through Storage().
    m_storage = storage;
    storage->Init(equip.m_vehicle);
    if (equip.m_slots) {
        for (const auto& [slotId, info] : *equip.m_slots) {
            auto inventory = storage->Inventory();
            auto slot = inventory ? inventory->GetSlot(slotId) : nullptr;
            // Entries for slots the new inventory lacks are skipped.
            if (slot) slot->SetValue(info);
        }
    }
    onEquipInited.Invoke();
}

void AvatarItem::ChangeWeaponInSlot(const MMO::Common::Events::ItemChangeWeaponInSlot& record) {
    if (auto inventory = Inventory()) {
        if (auto slot = inventory->GetSlot(record.m_slot)) slot->SetValue(record.m_value);
    }
    // Raised even when no slot was found, so listeners must not assume the slot changed.
    onChangeWeapon.Invoke(record);
}

void AvatarItem::ChangeWeaponState(const MMO::Common::Events::ItemWeaponChangeState& record) {
    auto inventory = Inventory();
    if (!inventory) return;
    auto slot = std::dynamic_pointer_cast<Items::InventorySlot>(inventory->GetSlot(record.m_slot));
    if (slot && slot->Weapon())
        slot->Weapon()->ChangeState(static_cast<MMO::Common::Events::EWeaponState>(record.m_state),
                                    record.m_bullets, record.m_bulletsInStorage);
}

void AvatarItem::OnAiChangeState(const MMO::Common::Events::Sv2Cl_AiChangeState& record) {
    onAiChangeState.Invoke(record);
}

void AvatarItem::OnChangedVehicleStorage(
    const std::shared_ptr<MMO::Common::Events::ItemVehicleStorageInitData>& equip) {
    // Raised while the old storage is still in place; with null equipment that storage stays and
    // onEquipInited is not raised.
    onChangedVehicleStorage.Invoke();
    if (equip) InitEquip(*equip);
}

}  // namespace MMO::Client::Vantor
