/*
 * Keeps a weapon model beside the equipment in each slot and picks the inventory type for an
 * avatar's storage. CreateSlot makes slots that point back to their inventory, through which
 * SetValue finds the avatar that owns the weapon.
 */
#include "client/game/ItemsInventory.h"

#include "client/game/AvatarItem.h"
#include "client/game/NetGame.h"

namespace MMO::Client::Vantor::Items {

std::shared_ptr<MMO::Common::Inventory::InventorySlot> Inventory::CreateSlot(
    const MMO::DbProxy::StaticData::Data& db, int32_t id) {
    // The slot keeps this as a raw pointer, so it must not be given a value after the inventory is
    // gone.
    return std::make_shared<InventorySlot>(GetTypeBySlotId(db, id), this);
}

void InventorySlot::SetValue(std::shared_ptr<MMO::Common::Inventory::ItemEquipmentSlotInfo> value) {
    if (value && value->m_weaponId > 0)
        m_weapon = std::make_shared<Weapon::BaseWeapon>(value, m_items->Owner());
    else
        m_weapon.reset();
    // Must stay last: the move empties value, which the weapon model above still needs.
    MMO::Common::Inventory::InventorySlot::SetValue(std::move(value));
}

}  // namespace MMO::Client::Vantor::Items

namespace MMO::Client::Vantor::Inventory {

MMO::Common::Inventory::InventoryPtr VehicleStorage::CreateInventory() {
    std::shared_ptr<Items::Inventory> inventory;
    // Without a listener, or when it returns null, the plain inventory below is used.
    if (auto* listener = m_owner.Game().GameListener()) inventory = listener->CreateInventory(m_owner);
    if (!inventory) inventory = std::make_shared<Items::Inventory>(m_owner);
    return inventory;
}

}  // namespace MMO::Client::Vantor::Inventory
