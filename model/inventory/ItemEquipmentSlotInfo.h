#pragma once
// The content of one robot slot: which item is mounted, its ammunition and
// its upgrade state.
#include <cstdint>
#include <memory>
#include <optional>

#include "model/inventory/ItemEquipmentSlotUpgrades.h"
#include "model/inventory/ItemEquipmentWeaponParams.h"
#include "model/inventory/SItemInfo.h"
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class ItemEquipmentSlotInfo {
public:
    int32_t m_itemInstanceId = -1;  // SItemInfo.m_id of the mounted item; -1 none
    int32_t m_weaponId = -1;        // weapon.id; 0 or less: no weapon
    int32_t m_count = 1;
    std::optional<ItemEquipmentWeaponParams> m_params;
    std::optional<ItemEquipmentSlotUpgrades> m_upgrades;
    VORB_RECORD(ItemEquipmentSlotInfo, m_itemInstanceId, m_weaponId, m_count, m_params, m_upgrades)

    // The slot record of an account item: its ids and count, no ammunition
    // counts, its stored upgrade level.
    static std::shared_ptr<ItemEquipmentSlotInfo> FromItem(const SItemInfo& item) {
        auto info = std::make_shared<ItemEquipmentSlotInfo>();
        info->m_itemInstanceId = item.m_id;
        info->m_weaponId = item.m_weaponId;
        info->m_count = item.m_count;
        info->m_params = ItemEquipmentWeaponParams{ItemEquipmentWeaponParams::kNoCounts,
                                                   ItemEquipmentWeaponParams::kNoCounts};
        info->m_upgrades = ItemEquipmentSlotUpgrades(item);
        return info;
    }
};

}  // namespace MMO::Common::Inventory
