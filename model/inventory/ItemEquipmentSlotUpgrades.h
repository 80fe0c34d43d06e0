#pragma once
// Upgrade state of a mounted item.
#include <cstdint>

#include "model/inventory/SItemInfo.h"
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class ItemEquipmentSlotUpgrades {
public:
    // The item's stored level unchanged: negative while an upgrade runs.
    int32_t m_upgradeLevel = 0;
    VORB_RECORD(ItemEquipmentSlotUpgrades, m_upgradeLevel)

    ItemEquipmentSlotUpgrades() = default;
    explicit ItemEquipmentSlotUpgrades(const SItemInfo& item) : m_upgradeLevel(item.m_upgradeLevel) {}
};

}  // namespace MMO::Common::Inventory
