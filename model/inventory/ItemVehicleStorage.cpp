/*
 * Sets up the equipment storage of one vehicle item and reads it back as a comparison text or a
 * record. Init comes first: it stores the item, creates the inventory and adds a slot for each
 * vehicle_slots row of that vehicle.
 */
#include "model/inventory/ItemVehicleStorage.h"

#include <stdexcept>
#include <utility>

#include "database/StaticDb.h"

namespace MMO::Common::Inventory {

namespace SD = DbProxy::StaticData;

void ItemVehicleStorage::Init(std::shared_ptr<SItemInfo> vehicleItem) {
    Init(DbProxy::StaticDb::Instance(), std::move(vehicleItem));
}

void ItemVehicleStorage::Init(const SD::Data& db, std::shared_ptr<SItemInfo> vehicleItem) {
    if (!vehicleItem) throw std::invalid_argument("vehicleItem");
    m_vehicleItem = std::move(vehicleItem);
    m_inventory = CreateInventory();
    // Without an inventory the item stays set, but CalcHash returns an empty text and Export
    // leaves the slots at their default.
    if (!m_inventory) return;
    for (const auto& [key, row] : *db.vehicle_slots) {
        if (!row || !row->vehicle_id || row->vehicle_id->Value() != m_vehicleItem->m_vehicleId) continue;
        int32_t slotId = int32_t(key);
        if (!m_inventory->TryAddSlot(db, slotId))
            OnError("Cant add slot to inventory SlotID:" + std::to_string(slotId) +
                    ", VehicleItemID:" + std::to_string(m_vehicleItem->m_id));
    }
}

std::string ItemVehicleStorage::CalcHash() const {
    if (!m_vehicleItem || !m_inventory) return {};
    std::string hash = std::to_string(m_vehicleItem->m_vehicleId) + ",";
    // Vehicle 7 with weapon 31 in slot 12 and slot 13 empty gives "7,12=31,13=n,". Ascending ids
    // make the text independent of insertion order; counts, ammunition and upgrades do not affect
    // it.
    for (const auto& [id, slot] : m_inventory->Slots()) {
        hash += std::to_string(id);
        hash += '=';
        auto value = slot->Value();
        hash += value ? std::to_string(value->m_weaponId) : "n";
        hash += ',';
    }
    return hash;
}

ItemVehicleStorageInitData ItemVehicleStorage::Export() const {
    ItemVehicleStorageInitData data;
    data.m_vehicle = m_vehicleItem;
    if (m_inventory) data.m_slots = m_inventory->Export();
    return data;
}

}  // namespace MMO::Common::Inventory
