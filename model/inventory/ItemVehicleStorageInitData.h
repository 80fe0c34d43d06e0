#pragma once
// A whole equipped robot on the wire: its item and its slots' contents.
#include <cstdint>
#include <memory>
#include <optional>

#include "base/OrderedMap.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "model/inventory/SItemInfo.h"
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class ItemVehicleStorageInitData {
public:
    using SlotMap = Oradun::Vorb::OrderedMap<int32_t, std::shared_ptr<ItemEquipmentSlotInfo>>;

    std::shared_ptr<SItemInfo> m_vehicle;
    // Slot id to content, null for an empty slot; ascending ids when exported.
    std::optional<SlotMap> m_slots;
    VORB_RECORD(ItemVehicleStorageInitData, m_vehicle, m_slots)
};

}  // namespace MMO::Common::Inventory
