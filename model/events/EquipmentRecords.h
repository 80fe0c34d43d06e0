#pragma once
// The equipment records that some events carry belong to the inventory
// library, which is not in this tree yet. Until it is, these names stand for
// an empty record: such a member is always the last of its record, so it
// keeps its place and its presence byte, an absent one round-trips exactly,
// and the body of a present one is left unread (bytes after the members are
// ignored). Replace the three aliases with the inventory records when that
// library lands; nothing else changes.
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Events {

struct EquipmentStandIn {
    VORB_RECORD(EquipmentStandIn)
};

using ItemVehicleStorageInitData = EquipmentStandIn;
using ItemEquipmentSlotInfo = EquipmentStandIn;
using StorageInitData = EquipmentStandIn;

}  // namespace MMO::Common::Events
