#pragma once
// The equipment records some events carry are the inventory library's own
// wire records; the event headers name them through these aliases.
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "model/inventory/ItemVehicleStorageInitData.h"
#include "model/inventory/StorageInitData.h"

namespace MMO::Common::Events {

using ItemVehicleStorageInitData = MMO::Common::Inventory::ItemVehicleStorageInitData;
using ItemEquipmentSlotInfo = MMO::Common::Inventory::ItemEquipmentSlotInfo;
using StorageInitData = MMO::Common::Inventory::StorageInitData;

}  // namespace MMO::Common::Events
