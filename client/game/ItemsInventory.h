#pragma once
// An avatar's inventory and its slots: each slot keeps the weapon model of
// its current equipment. Avatar storage: VehicleStorage.
#include <memory>

#include "client/game/BaseWeapon.h"
#include "model/inventory/Inventory.h"
#include "model/inventory/InventorySlot.h"
#include "model/inventory/ItemVehicleStorage.h"

namespace MMO::Client::Vantor {
class AvatarItem;
}

namespace MMO::Client::Vantor::Items {

class Inventory : public MMO::Common::Inventory::Inventory {
public:
    explicit Inventory(AvatarItem& owner) : m_owner(owner) {}
    AvatarItem& Owner() const { return m_owner; }

protected:
    using MMO::Common::Inventory::Inventory::CreateSlot;
    std::shared_ptr<MMO::Common::Inventory::InventorySlot> CreateSlot(
        const MMO::DbProxy::StaticData::Data& db, int32_t id) override;

private:
    AvatarItem& m_owner;
};

class InventorySlot : public MMO::Common::Inventory::InventorySlot {
public:
    InventorySlot(MMO::DbProxy::StaticData::EWeaponSlotType slotType, Inventory* owner)
        : MMO::Common::Inventory::InventorySlot(slotType, owner), m_items(owner) {}
    // The weapon model of the content; null when empty or without a weapon.
    const std::shared_ptr<Weapon::BaseWeapon>& Weapon() const { return m_weapon; }
    // Makes the weapon model for a weapon id above 0, then stores the value.
    void SetValue(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> value) override;

private:
    Inventory* m_items;
    std::shared_ptr<Weapon::BaseWeapon> m_weapon;
};

}  // namespace MMO::Client::Vantor::Items

namespace MMO::Client::Vantor::Inventory {

class VehicleStorage : public MMO::Common::Inventory::ItemVehicleStorage {
public:
    explicit VehicleStorage(AvatarItem& owner) : m_owner(owner) {}
    AvatarItem& Owner() const { return m_owner; }
    // The current connection's listener makes it; a plain Items::Inventory
    // when the listener makes none.
    MMO::Common::Inventory::InventoryPtr CreateInventory() override;

private:
    AvatarItem& m_owner;
};

}  // namespace MMO::Client::Vantor::Inventory
