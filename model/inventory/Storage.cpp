/*
 * Keeps an account's items, the robot models built from them and the account slots that point at
 * those models. Items are loaded first, because slots and models are resolved by looking items up
 * by id. A model's slots are filled from the link fields of the items when it is created; after a
 * link changes, UpdateSlotValue must be called to bring the slot up to date. Models are created
 * with the vehicle-list lock released, since creation takes the item lock, which comes first in
 * the lock order. Lookups return shared pointers, so a result stays valid after the lock is
 * released.
 */
#include "model/inventory/Storage.h"

#include <stdexcept>
#include <utility>

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"

namespace MMO::Common::Inventory {

namespace SD = DbProxy::StaticData;

namespace {

const SD::Data& Live() {
    return DbProxy::StaticDb::Instance();
}

// Owned outright (negative count) or enough parts collected. A row without
// parts_to_craft cannot be crafted from parts.
bool Owned(int32_t count, const SD::VInt& partsToCraft) {
    // With parts_to_craft at 100, a count of 99 is not owned, 100 is, and -1 is whatever the
    // column holds.
    return count < 0 || (partsToCraft && count >= partsToCraft->Value());
}

}  // namespace

size_t Storage::SlotIndex(SD::EAccountSlotType slot) {
    auto i = int32_t(slot);
    // Slot 6 passes and 7 throws, so VEHICLE_SLOTS_COUNT itself is not accepted as a slot.
    if (i < 0 || size_t(i) >= kSlotCount)
        throw std::out_of_range("Index was outside the bounds of the array.");
    return size_t(i);
}

template <class Pred>
std::shared_ptr<SItemInfo> Storage::FindFirst(Pred pred) const {
    // The predicate runs under the lock and gets a dereferenced item, so the map must hold no
    // null. Init and InsertItem keep nulls out; code that adds through Items() must do the same.
    std::lock_guard lock(m_itemLocker);
    for (const auto& [id, item] : m_items)
        if (pred(*item)) return item;
    return nullptr;
}

bool Storage::Init(const StorageInitData& data, int32_t storageId) {
    // Goes through the virtual form, so a subclass that overrides it is reached from here too.
    return Init(Live(), data, storageId);
}

bool Storage::Init(const SD::Data& db, const StorageInitData& data, int32_t storageId) {
    m_storageId = storageId;
    if (data.m_items) {
        std::lock_guard lock(m_itemLocker);
        for (const auto& item : *data.m_items) {
            // An absent element from the peer has no id to file it under.
            if (!item) {
                OnError("Cant add absent item");
                continue;
            }
            m_items.Add(item->m_id, item);
        }
    }
    if (data.m_equip) {
        for (const auto& [slot, id] : *data.m_equip) {
            // The slot number is a byte from the peer: only 0 to 6 name a slot.
            if (slot >= kSlotCount) {
                OnError("Invalid account slot:" + std::to_string(slot) +
                        ", VehicleItemID:" + std::to_string(id));
                continue;
            }
            // Export writes -1 for an empty slot, so this also lets exported data be loaded again
            // without errors.
            if (id < 1) continue;
            auto item = FindItem(id);
            if (!item) {
                OnError("Cant find item by ID:" + std::to_string(id));
                continue;
            }
            // One robot in two slots shares one model, so a slot refresh reaches both.
            auto vs = GetStorageByVehicleItemId(id);
            // Must come before the lock below: creation takes the item lock, which may not be
            // requested while the vehicle-list lock is held.
            if (!vs) vs = CreateAndInitVehicleStorage(db, item);
            std::lock_guard lock(m_allVehiclesLock);
            // Uses the Locked lookup because this mutex is not recursive;
            // GetStorageByVehicleItemId would lock it a second time.
            if (!FindStorageLocked(id)) m_allVehicles.push_back(vs);
            m_vehiclesSlots[slot] = vs;
        }
    }
    // Comes after the slot loop, so robots in slots already have their models and just the
    // remaining ones are built.
    UpdateVehicleStoragesData(db);
    return true;
}

Storage::VehicleStoragePtr Storage::CreateAndInitVehicleStorage(
    const std::shared_ptr<SItemInfo>& vehicleItem) {
    return CreateAndInitVehicleStorage(Live(), vehicleItem);
}

Storage::VehicleStoragePtr Storage::CreateAndInitVehicleStorage(
    const SD::Data& db, const std::shared_ptr<SItemInfo>& vehicleItem) {
    auto vs = CreateVehicleStorage();
    // Creates the empty slots that the loop below looks up, so it has to run before any item is
    // placed.
    vs->Init(db, vehicleItem);
    const auto& inventory = vs->Inventory();
    std::lock_guard lock(m_itemLocker);
    for (const auto& [id, item] : m_items) {
        if (item->m_linkItemId != vehicleItem->m_id) continue;
        // If the factory gave no inventory, each item mounted on this robot is reported through
        // OnError and the model is still returned.
        auto slot = inventory ? inventory->GetSlot(item->m_linkItemSlotId) : nullptr;
        if (slot)
            slot->SetValue(ItemEquipmentSlotInfo::FromItem(*item));
        else
            OnError("Invalid slot not found SlotID:" + std::to_string(item->m_linkItemSlotId) +
                    ", VehicleItemID:" + std::to_string(vehicleItem->m_id));
    }
    return vs;
}

Storage::VehicleStoragePtr Storage::GetVehcile(SD::EAccountSlotType slot) const {
    // Checked before the lock is taken, so a bad slot throws without touching shared state.
    size_t i = SlotIndex(slot);
    std::lock_guard lock(m_allVehiclesLock);
    return m_vehiclesSlots[i];
}

bool Storage::InsertItem(std::shared_ptr<SItemInfo> item, bool overrideIfFound) {
    if (!item) return false;
    // Recursive: a caller already holding LockItems keeps it.
    std::lock_guard lock(m_itemLocker);
    // Read before the item is moved from; the pointer must not be used for its id in the same call
    // that moves it.
    const int32_t id = item->m_id;
    if (auto* present = m_items.Find(id)) {
        if (!overrideIfFound) return false;
        *present = std::move(item);
        return true;
    }
    m_items.Add(id, std::move(item));
    return true;
}

std::shared_ptr<SItemInfo> Storage::TrySetSkin(int32_t itemInstId, int32_t customId) {
    return TrySetSkin(Live(), itemInstId, customId);
}

std::shared_ptr<SItemInfo> Storage::TrySetSkin(const SD::Data& db, int32_t itemInstId, int32_t customId) {
    // The item lock over the whole change: the skin is written where readers
    // of the items look.
    std::lock_guard lock(m_itemLocker);
    if (customId <= 0) {
        auto item = FindItem(itemInstId);
        // Removal needs no ownership or weapon check. An unknown item id falls through and returns
        // null.
        if (item) item->m_skinId = -1;
        return item;
    }
    // Also proves that the custom_item row exists, since its parts_to_craft is read there, so the
    // At call below finds it.
    if (!IsHaveCustomItem(db, customId)) return nullptr;
    auto item = FindItem(itemInstId);
    auto skin = FindCustomItemByCustomId(customId);
    if (!item || !skin) return nullptr;
    // The skin must belong to the same weapon: one whose weapon_id is 7 is refused for an item
    // with weapon id 8.
    if (SD::RuleMath::Int(db.custom_item->At(customId)->weapon_id) != item->m_weaponId) return nullptr;
    // Stores the instance id of the owned skin, not customId: if custom item 12 is held as item
    // 900, the field becomes 900.
    item->m_skinId = skin->m_id;
    return item;
}

StorageInitData Storage::Export() const {
    StorageInitData data;
    data.m_equip.emplace();
    {
        // This lock ends with its block, before the item lock is taken below; nesting them this
        // way round would break the lock order.
        std::lock_guard lock(m_allVehiclesLock);
        for (size_t i = 0; i < kSlotCount; ++i) {
            const auto& vs = m_vehiclesSlots[i];
            data.m_equip->Add(uint8_t(i), vs && vs->Vehicle() ? vs->Vehicle()->m_id : -1);
        }
    }
    data.m_items.emplace();
    std::lock_guard lock(m_itemLocker);
    data.m_items->reserve(m_items.size());
    // Copies pointers, not items, so later changes to an item show through the exported data.
    for (const auto& [id, item] : m_items) data.m_items->push_back(item);
    return data;
}

std::shared_ptr<SItemInfo> Storage::FindLink(int32_t linkItemId, int32_t linkSlotId) const {
    return FindFirst(
        [&](const SItemInfo& i) { return i.m_linkItemId == linkItemId && i.m_linkItemSlotId == linkSlotId; });
}

std::shared_ptr<SItemInfo> Storage::FindItem(int32_t id) const {
    std::lock_guard lock(m_itemLocker);
    const auto* item = m_items.Find(id);
    return item ? *item : nullptr;
}

void Storage::UpdateVehicleStoragesData() {
    UpdateVehicleStoragesData(Live());
}

void Storage::UpdateVehicleStoragesData(const SD::Data& db) {
    // Work is split in two: robots without a model are collected under the item lock, then built
    // after it is released. The pointers here keep the items alive in between.
    std::vector<std::shared_ptr<SItemInfo>> missing;
    {
        std::lock_guard lock(m_itemLocker);
        for (const auto& [id, item] : m_items) {
            if (item->m_vehicleId <= 0) continue;
            auto vs = GetStorageByVehicleItemId(item->m_id);
            // A model without an inventory counts as missing too, and the recheck below applies
            // the same test.
            if (!vs || !vs->Inventory()) missing.push_back(item);
        }
    }
    for (const auto& item : missing) {
        auto vs = CreateAndInitVehicleStorage(db, item);
        std::lock_guard lock(m_allVehiclesLock);
        // Another caller may have made it meanwhile.
        bool made = false;
        for (const auto& other : m_allVehicles)
            made = made || (other->Vehicle() && other->Vehicle()->m_id == item->m_id && other->Inventory());
        // If another caller registered a model first, the one built here is simply dropped.
        // Account slots are not changed.
        if (!made) m_allVehicles.push_back(std::move(vs));
    }
}

Storage::VehicleStoragePtr Storage::FindStorageLocked(int32_t vehicleItemId) const {
    for (const auto& vs : m_allVehicles)
        if (vs->Vehicle() && vs->Vehicle()->m_id == vehicleItemId) return vs;
    return nullptr;
}

Storage::VehicleStoragePtr Storage::GetStorageByVehicleItemId(int32_t vehicleItemId) const {
    std::lock_guard lock(m_allVehiclesLock);
    return FindStorageLocked(vehicleItemId);
}

InventoryPtr Storage::GetInventoryByVehicleItemId(int32_t vehicleItemId) const {
    auto vs = GetStorageByVehicleItemId(vehicleItemId);
    return vs ? vs->Inventory() : nullptr;
}

bool Storage::SetVehicleToSlot(SD::EAccountSlotType slot, int32_t vehicleItemId) {
    // Resolved first, so an invalid slot throws even when the robot has no model.
    size_t i = SlotIndex(slot);
    std::lock_guard lock(m_allVehiclesLock);
    auto vs = FindStorageLocked(vehicleItemId);
    if (!vs) return false;
    // Other slots are left alone, so the same model can stand in two slots at once.
    m_vehiclesSlots[i] = std::move(vs);
    return true;
}

void Storage::UpdateSlotValue(int32_t vehicleItemId, int32_t slotId) {
    auto inventory = GetInventoryByVehicleItemId(vehicleItemId);
    if (!inventory) {
        OnError("Cant find vehicle storage by item ID:" + std::to_string(vehicleItemId));
        return;
    }
    auto slot = inventory->GetSlot(slotId);
    if (!slot) {
        OnError("Invalid slot not found SlotID:" + std::to_string(slotId) +
                ", VehicleItemID:" + std::to_string(vehicleItemId));
        return;
    }
    // Held over both the lookup and the write, so the slot cannot be given content from a link
    // that changed in between. Moving a weapon from slot 3 to slot 4 takes two calls, one to empty
    // 3 and one to fill 4.
    std::lock_guard lock(m_itemLocker);
    auto item = FindLink(vehicleItemId, slotId);
    slot->SetValue(item ? ItemEquipmentSlotInfo::FromItem(*item) : nullptr);
}

std::shared_ptr<SItemInfo> Storage::FindVehicleByVehicelId(int32_t vehicleId) const {
    // Compares the plain field, so the id should be above 0: an id of 0 would match the first item
    // whose robot id is 0, such as a weapon. The two lookups below work the same way.
    return FindFirst([&](const SItemInfo& i) { return i.m_vehicleId == vehicleId; });
}

std::shared_ptr<SItemInfo> Storage::FindCustomItemByCustomId(int32_t customId) const {
    return FindFirst([&](const SItemInfo& i) { return i.m_customItemId == customId; });
}

std::shared_ptr<SItemInfo> Storage::FindWeaponItemByWeaponId(int32_t weaponId) const {
    return FindFirst([&](const SItemInfo& i) { return i.m_weaponId == weaponId; });
}

bool Storage::IsHaveWeapon(int32_t weaponId) const {
    // The count is part of the search, so a first item with count 0 does not hide a later one with
    // 5.
    return FindFirst([&](const SItemInfo& i) { return i.m_weaponId == weaponId && i.m_count > 0; }) !=
           nullptr;
}

bool Storage::IsHaveVehicleItem(int32_t vehicleId) const {
    return IsHaveVehicleItem(Live(), vehicleId);
}

bool Storage::IsHaveVehicleItem(const SD::Data& db, int32_t vehicleId) const {
    // Held past the search so that m_count is read under the same lock; FindFirst locks again,
    // which the recursive mutex allows.
    std::lock_guard lock(m_itemLocker);
    // Only robot items: an id of 0 would otherwise match every weapon.
    auto item =
        FindFirst([&](const SItemInfo& i) { return i.m_vehicleId > 0 && i.m_vehicleId == vehicleId; });
    if (!item) return false;
    return Owned(item->m_count, db.vehicle->At(vehicleId)->parts_to_craft);
}

bool Storage::IsHaveCustomItem(int32_t customId) const {
    return IsHaveCustomItem(Live(), customId);
}

bool Storage::IsHaveCustomItem(const SD::Data& db, int32_t customId) const {
    std::lock_guard lock(m_itemLocker);
    auto item =
        FindFirst([&](const SItemInfo& i) { return i.m_customItemId > 0 && i.m_customItemId == customId; });
    // Returns before the row is read, so a custom item the account does not hold gives false even
    // if its id has no row.
    if (!item) return false;
    return Owned(item->m_count, db.custom_item->At(customId)->parts_to_craft);
}

}  // namespace MMO::Common::Inventory
