#pragma once
// Everything an account owns: its items by instance id, one equipped-robot
// model per robot item, and the seven account robot slots the hangar shows.
//
// Locks: the item lock (recursive) guards the item map and every change of
// a slot's content; the vehicle-list lock guards the list of robot models and
// the seven account slots. The item lock is always taken first; nothing takes
// it while holding the vehicle-list lock. Slot callbacks run with the item
// lock held, so they may call back into the storage.
//
// Forms without a container read the live content database; the others read
// the container given. A subclass replacing one of the virtual forms brings
// the other into scope with a using-declaration.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/OrderedMap.h"
#include "database/Data.h"
#include "database/StaticDataEnums.h"
#include "model/inventory/Inventory.h"
#include "model/inventory/ItemVehicleStorage.h"
#include "model/inventory/SItemInfo.h"
#include "model/inventory/StorageInitData.h"

namespace MMO::Common::Inventory {

class Storage {
public:
    using ItemMap = Oradun::Vorb::OrderedMap<int32_t, std::shared_ptr<SItemInfo>>;
    using VehicleStoragePtr = std::shared_ptr<ItemVehicleStorage>;
    static constexpr size_t kSlotCount = size_t(DbProxy::StaticData::EAccountSlotType::VEHICLE_SLOTS_COUNT);

    Storage() = default;
    virtual ~Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    int32_t StorageId() const { return m_storageId; }
    // The live map; callers that share the storage between threads hold
    // LockItems while they use it.
    ItemMap& Items() { return m_items; }
    std::recursive_mutex& LockItems() const { return m_itemLocker; }

    // Loads a fresh storage: the items, then a robot model for each filled
    // account slot, then one for every other robot item. A repeated item id
    // throws DuplicateKeyError (what was loaded stays). Skipped entries go to
    // OnError. Returns true.
    bool Init(const StorageInitData& data, int32_t storageId);
    virtual bool Init(const DbProxy::StaticData::Data& db, const StorageInitData& data, int32_t storageId);
    // A new robot model for the item with the items mounted on it in its
    // slots; registered nowhere.
    VehicleStoragePtr CreateAndInitVehicleStorage(const std::shared_ptr<SItemInfo>& vehicleItem);
    virtual VehicleStoragePtr CreateAndInitVehicleStorage(const DbProxy::StaticData::Data& db,
                                                          const std::shared_ptr<SItemInfo>& vehicleItem);
    // The robot model in an account slot, or null. A slot outside 0 to 6
    // throws std::out_of_range.
    virtual VehicleStoragePtr GetVehcile(DbProxy::StaticData::EAccountSlotType slot) const;
    // Adds the item under its id (true); an id present is replaced in place
    // when overrideIfFound (true), else kept (false). Robot models are not
    // touched. A null item is refused (false).
    virtual bool InsertItem(std::shared_ptr<SItemInfo> item, bool overrideIfFound);
    // Applies the owned custom item customId as the skin of item itemInstId
    // when it is a skin of that weapon, or removes the skin for customId <= 0.
    // The changed item, or null when nothing changed. Raises no onChanged.
    std::shared_ptr<SItemInfo> TrySetSkin(int32_t itemInstId, int32_t customId);
    virtual std::shared_ptr<SItemInfo> TrySetSkin(const DbProxy::StaticData::Data& db, int32_t itemInstId,
                                                  int32_t customId);
    // The seven account slots (robot item id or -1) and every item, the
    // storage's own objects.
    virtual StorageInitData Export() const;
    // The factory of every robot model of this account.
    virtual VehicleStoragePtr CreateVehicleStorage() { return std::make_shared<ItemVehicleStorage>(); }
    // First item, in map order, mounted on that robot and slot, or null.
    virtual std::shared_ptr<SItemInfo> FindLink(int32_t linkItemId, int32_t linkSlotId) const;
    virtual std::shared_ptr<SItemInfo> FindItem(int32_t id) const;

    // Makes the robot models that are missing (robot items in no slot, or
    // added since); never a second one for the same robot item.
    void UpdateVehicleStoragesData();
    void UpdateVehicleStoragesData(const DbProxy::StaticData::Data& db);
    // The first robot model of that robot item, or null.
    VehicleStoragePtr GetStorageByVehicleItemId(int32_t vehicleItemId) const;
    InventoryPtr GetInventoryByVehicleItemId(int32_t vehicleItemId) const;
    // Puts the robot model of that item into an account slot; false (slot
    // unchanged) when the item has none. A slot outside 0 to 6 throws
    // std::out_of_range.
    bool SetVehicleToSlot(DbProxy::StaticData::EAccountSlotType slot, int32_t vehicleItemId);
    // Rebuilds one slot's content from the item mounted there, or empties it.
    // A robot without a model or a slot it lacks goes to OnError.
    void UpdateSlotValue(int32_t vehicleItemId, int32_t slotId);
    // First item, in map order, of that kind id, or null.
    std::shared_ptr<SItemInfo> FindVehicleByVehicelId(int32_t vehicleId) const;
    std::shared_ptr<SItemInfo> FindCustomItemByCustomId(int32_t customId) const;
    std::shared_ptr<SItemInfo> FindWeaponItemByWeaponId(int32_t weaponId) const;
    // Some item of that weapon with a count above 0.
    bool IsHaveWeapon(int32_t weaponId) const;
    // The first item of the robot (custom item) is owned outright (negative
    // count) or has the row's parts_to_craft. A missing row throws.
    bool IsHaveVehicleItem(int32_t vehicleId) const;
    bool IsHaveVehicleItem(const DbProxy::StaticData::Data& db, int32_t vehicleId) const;
    bool IsHaveCustomItem(int32_t customId) const;
    bool IsHaveCustomItem(const DbProxy::StaticData::Data& db, int32_t customId) const;

protected:
    // Problems the storage skips over; silent here.
    virtual void OnError(const std::string& error) { (void)error; }

    mutable std::recursive_mutex m_itemLocker;

private:
    static size_t SlotIndex(DbProxy::StaticData::EAccountSlotType slot);
    // Under m_allVehiclesLock.
    VehicleStoragePtr FindStorageLocked(int32_t vehicleItemId) const;
    // Under the item lock.
    template <class Pred>
    std::shared_ptr<SItemInfo> FindFirst(Pred pred) const;

    ItemMap m_items;  // under m_itemLocker
    mutable std::mutex m_allVehiclesLock;
    std::vector<VehicleStoragePtr> m_allVehicles;               // under m_allVehiclesLock; never shrinks
    std::array<VehicleStoragePtr, kSlotCount> m_vehiclesSlots;  // under m_allVehiclesLock
    int32_t m_storageId = 0;
};

}  // namespace MMO::Common::Inventory
