#pragma once
// One equipment slot of a robot: its vehicle_slots id, its type and its
// content. Subclasses may replace SetValue to prepare their own state for new
// content; such a replacement ends with the base SetValue.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "database/StaticDataEnums.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"

namespace MMO::Common::Inventory {

class Inventory;

class InventorySlot {
public:
    // Raised after every SetValue, on the caller's thread and under its locks.
    std::function<void()> onChange;

    InventorySlot(DbProxy::StaticData::EWeaponSlotType slotType, Inventory* owner)
        : m_owner(owner), m_slotType(slotType) {}
    virtual ~InventorySlot() = default;
    InventorySlot(const InventorySlot&) = delete;
    InventorySlot& operator=(const InventorySlot&) = delete;

    // The inventory holding the slot; valid while that inventory lives.
    Inventory* Owner() const { return m_owner; }
    int32_t Id() const { return m_id; }
    DbProxy::StaticData::EWeaponSlotType SlotType() const { return m_slotType; }

    // The content, or null when the slot is empty.
    virtual std::shared_ptr<ItemEquipmentSlotInfo> Value() const;
    // Stores the content (null empties the slot), then raises onChange.
    virtual void SetValue(std::shared_ptr<ItemEquipmentSlotInfo> value);

protected:
    // Written under m_valueLock; other threads read it through Value().
    std::shared_ptr<ItemEquipmentSlotInfo> m_value;
    mutable std::mutex m_valueLock;

private:
    friend class Inventory;
    void SetId(int32_t id) { m_id = id; }

    Inventory* m_owner;
    int32_t m_id = 0;
    DbProxy::StaticData::EWeaponSlotType m_slotType;
};

}  // namespace MMO::Common::Inventory
