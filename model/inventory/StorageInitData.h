#pragma once
// Everything an account owns on the wire: its items and its seven robot slots.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/OrderedMap.h"
#include "model/inventory/SItemInfo.h"
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class StorageInitData {
public:
    using EquipMap = Oradun::Vorb::OrderedMap<uint8_t, int32_t>;

    std::optional<std::vector<std::shared_ptr<SItemInfo>>> m_items;
    // Account slot (0 to 6) to the robot item's instance id; below 1: empty.
    std::optional<EquipMap> m_equip;
    VORB_RECORD(StorageInitData, m_items, m_equip)
};

}  // namespace MMO::Common::Inventory
