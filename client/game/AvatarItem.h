#pragma once
// An avatar: a robot of a player or a bot, with its vehicle storage and
// weapon slots, and the weapon, storage and AI events.
#include <memory>

#include "client/game/Item.h"
#include "client/game/ItemsInventory.h"

namespace MMO::Client::Vantor {

class AvatarItem : public Item {
public:
    // Property key part whose integer value names the active weapon slot.
    static constexpr const char* kActiveWeaponKey = "$wpn_atv";

    AvatarItem(int32_t id, EItemType type, EAiType aiType, NetGame& game);

    Oradun::Engine::Event<const MMO::Common::Events::ItemChangeWeaponInSlot&> onChangeWeapon;
    Oradun::Engine::Event<int32_t> onChangeActiveWeaponSlot;
    Oradun::Engine::Event<> onEquipInited;
    Oradun::Engine::Event<const MMO::Common::Events::Sv2Cl_AiChangeState&> onAiChangeState;

    // None until the equipment arrives.
    const std::shared_ptr<Inventory::VehicleStorage>& Storage() const { return m_storage; }
    // The storage's inventory; null without storage.
    std::shared_ptr<Items::Inventory> Inventory() const;

    bool IsMine() const override { return m_isMine; }
    void IsMine(bool value) override { m_isMine = value; }

    int32_t KillsStats() const { return IntProperty("kills").value_or(0); }
    int32_t DeathStats() const { return IntProperty("deads").value_or(0); }

    // Replaces the vehicle storage whole; raises onEquipInited.
    void InitEquip(const MMO::Common::Events::ItemVehicleStorageInitData& equip);

    void ChangeWeaponInSlot(const MMO::Common::Events::ItemChangeWeaponInSlot& record) override;
    void ChangeWeaponState(const MMO::Common::Events::ItemWeaponChangeState& record) override;
    void OnAiChangeState(const MMO::Common::Events::Sv2Cl_AiChangeState& record) override;
    void OnChangedVehicleStorage(
        const std::shared_ptr<MMO::Common::Events::ItemVehicleStorageInitData>& equip) override;

private:
    void OnPropChanged(Item& item, const std::string& name, const PropertyValue& value);
    void OnSetProperty(Item& item);

    std::shared_ptr<Inventory::VehicleStorage> m_storage;
    bool m_isMine = false;
    Oradun::Engine::Subscription m_propChangedSub;
    Oradun::Engine::Subscription m_setPropertySub;
};

}  // namespace MMO::Client::Vantor
