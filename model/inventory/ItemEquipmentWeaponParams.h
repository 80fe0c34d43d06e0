#pragma once
// Ammunition state of a mounted weapon.
#include <cstdint>

#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class ItemEquipmentWeaponParams {
public:
    // Marks a record that gives no counts: the weapon starts with a full clip.
    static constexpr int32_t kNoCounts = -1;

    int32_t m_armoredBullets = 0;  // in the clip, or kNoCounts
    int32_t m_storageBullets = 0;  // in reserve
    VORB_RECORD(ItemEquipmentWeaponParams, m_armoredBullets, m_storageBullets)
};

}  // namespace MMO::Common::Inventory
