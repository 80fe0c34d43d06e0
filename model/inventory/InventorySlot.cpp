#include "model/inventory/InventorySlot.h"

namespace MMO::Common::Inventory {

std::shared_ptr<ItemEquipmentSlotInfo> InventorySlot::Value() const {
    std::lock_guard lock(m_valueLock);
    return m_value;
}

void InventorySlot::SetValue(std::shared_ptr<ItemEquipmentSlotInfo> value) {
    {
        std::lock_guard lock(m_valueLock);
        m_value = std::move(value);
    }
    // Outside the value lock: a listener may read the slot again.
    if (onChange) onChange();
}

}  // namespace MMO::Common::Inventory
