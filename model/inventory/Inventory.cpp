/*
 * Keeps the slot map and fills it from vehicle_slots rows: TryAddSlot calls CreateSlot, which
 * takes the slot's type from GetTypeBySlotId. The lock covers map access only. Readers take shared
 * pointers out under it and use the slots afterwards, so a slot's value lock and its onChange
 * listener are never entered with the map locked.
 */
#include "model/inventory/Inventory.h"

#include <string>

#include "database/StaticDb.h"

namespace MMO::Common::Inventory {

namespace SD = DbProxy::StaticData;

Inventory::SlotMap Inventory::Slots() const {
    std::lock_guard lock(m_slotsLock);
    return m_slots;
}

std::shared_ptr<InventorySlot> Inventory::GetSlot(int32_t id) const {
    std::lock_guard lock(m_slotsLock);
    auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<InventorySlot>> Inventory::GetSlotsByType(SD::EWeaponSlotType type) const {
    std::vector<std::shared_ptr<InventorySlot>> out;
    std::lock_guard lock(m_slotsLock);
    for (const auto& [id, slot] : m_slots)
        if (slot->SlotType() == type) out.push_back(slot);
    return out;
}

bool Inventory::TryAddSlot(int32_t id) {
    return TryAddSlot(DbProxy::StaticDb::Instance(), id);
}

bool Inventory::TryAddSlot(const SD::Data& db, int32_t id) {
    {
        // A taken id returns here before a slot is made or the table is read.
        std::lock_guard lock(m_slotsLock);
        if (m_slots.count(id)) return false;
    }
    // Made outside the lock (subclass code); the insert below tests again,
    // so of two concurrent additions of one id exactly one succeeds.
    auto slot = CreateSlot(db, id);
    // A subclass may return null, which reports false just like a taken id.
    if (!slot) return false;
    // Set before the insert, so no other thread can find the slot in the map while its id is still
    // 0.
    slot->SetId(id);
    std::lock_guard lock(m_slotsLock);
    return m_slots.emplace(id, std::move(slot)).second;
}

Inventory::ExportMap Inventory::Export() const {
    // The slot set is copied under the lock; the values are read after it,
    // each under its slot's own lock.
    ExportMap out;
    SlotMap slots = Slots();
    out.Reserve(slots.size());
    for (const auto& [id, slot] : slots) out.Add(id, slot->Value());
    return out;
}

void Inventory::Revive() {
    // ClearSlot locks m_slotsLock again through GetSlot, and std::mutex is not recursive; clearing
    // inside the loop over the map would deadlock.
    std::vector<int32_t> ids;
    {
        std::lock_guard lock(m_slotsLock);
        for (const auto& entry : m_slots) ids.push_back(entry.first);
    }
    for (int32_t id : ids) ClearSlot(id);
}

void Inventory::ClearSlot(int32_t slotId) {
    if (auto slot = GetSlot(slotId)) slot->SetValue(nullptr);
}

std::shared_ptr<InventorySlot> Inventory::CreateSlot(int32_t id) {
    return CreateSlot(DbProxy::StaticDb::Instance(), id);
}

std::shared_ptr<InventorySlot> Inventory::CreateSlot(const SD::Data& db, int32_t id) {
    return std::make_shared<InventorySlot>(GetTypeBySlotId(db, id), this);
}

SD::EWeaponSlotType Inventory::GetTypeBySlotId(int32_t id) {
    return GetTypeBySlotId(DbProxy::StaticDb::Instance(), id);
}

SD::EWeaponSlotType Inventory::GetTypeBySlotId(const SD::Data& db, int32_t id) {
    const auto* row = db.vehicle_slots->Find(id);
    // A missing row, a null row and a row without a slot type all count as an invalid id.
    if (!row || !*row || !(*row)->weapon_slot_type_id)
        throw InvalidSlotError("Invalid slot db id:" + std::to_string(id));
    return SD::EWeaponSlotType((*row)->weapon_slot_type_id->Value());
}

}  // namespace MMO::Common::Inventory
