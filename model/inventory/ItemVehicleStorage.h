#pragma once
// One equipped robot: its account item and an inventory with one slot per
// vehicle_slots row of the robot. Subclasses choose the inventory kind
// through CreateInventory and hear of skipped slots through OnError.
//
// Init without a container reads the live content database; a subclass
// replacing the virtual form brings the other into scope with a
// using-declaration.
#include <memory>
#include <string>

#include "database/Data.h"
#include "model/inventory/Inventory.h"
#include "model/inventory/ItemVehicleStorageInitData.h"
#include "model/inventory/SItemInfo.h"

namespace MMO::Common::Inventory {

using InventoryPtr = std::shared_ptr<Inventory>;

class ItemVehicleStorage {
public:
    ItemVehicleStorage() = default;
    virtual ~ItemVehicleStorage() = default;
    ItemVehicleStorage(const ItemVehicleStorage&) = delete;
    ItemVehicleStorage& operator=(const ItemVehicleStorage&) = delete;

    // Both null until Init. Init runs before the storage is shared.
    const std::shared_ptr<SItemInfo>& Vehicle() const { return m_vehicleItem; }
    const InventoryPtr& Inventory() const { return m_inventory; }

    // Keeps the item (not a copy), makes the inventory and adds one empty
    // slot per vehicle_slots row of the robot, in table order; a slot that
    // cannot be added goes to OnError. A null item throws std::invalid_argument.
    void Init(std::shared_ptr<SItemInfo> vehicleItem);
    virtual void Init(const DbProxy::StaticData::Data& db, std::shared_ptr<SItemInfo> vehicleItem);
    // "<vehicle id>," then "<slot id>=<weapon id or n>," per slot ascending:
    // changes whenever the robot or a slot's weapon changes. Empty before Init.
    virtual std::string CalcHash() const;
    // The robot's item (the same object) and the inventory's export; no
    // slot map before Init.
    virtual ItemVehicleStorageInitData Export() const;

    virtual InventoryPtr CreateInventory() { return std::make_shared<MMO::Common::Inventory::Inventory>(); }

protected:
    // Problems Init skips over; silent here.
    virtual void OnError(const std::string& msg) { (void)msg; }

    std::shared_ptr<SItemInfo> m_vehicleItem;
    InventoryPtr m_inventory;
};

}  // namespace MMO::Common::Inventory
