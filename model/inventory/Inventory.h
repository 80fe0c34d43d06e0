#pragma once
// A robot's equipment slots, one per vehicle_slots row, by slot id in
// ascending order. Subclasses choose the slot kind through CreateSlot.
//
// Forms without a container read the live content database; the others read
// the container given. A subclass replacing one of the virtual forms brings
// the other into scope with a using-declaration.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "base/OrderedMap.h"
#include "database/Data.h"
#include "database/StaticDataEnums.h"
#include "model/inventory/InventorySlot.h"

namespace MMO::Common::Inventory {

// A slot id that vehicle_slots does not hold.
class InvalidSlotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Inventory {
public:
    using SlotMap = std::map<int32_t, std::shared_ptr<InventorySlot>>;
    using ExportMap = Oradun::Vorb::OrderedMap<int32_t, std::shared_ptr<ItemEquipmentSlotInfo>>;

    Inventory() = default;
    virtual ~Inventory() = default;
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // A copy of the slot map taken under the inventory's lock.
    SlotMap Slots() const;

    // A hook for subclasses; does nothing here.
    virtual void Init() {}
    // The slot with that id, or null.
    virtual std::shared_ptr<InventorySlot> GetSlot(int32_t id) const;
    // The slots of one type in ascending id order; a new, possibly empty list.
    virtual std::vector<std::shared_ptr<InventorySlot>> GetSlotsByType(
        DbProxy::StaticData::EWeaponSlotType type) const;
    // Adds a slot made by CreateSlot: false when the id is taken. An id that
    // vehicle_slots lacks throws InvalidSlotError and adds nothing.
    bool TryAddSlot(int32_t id);
    virtual bool TryAddSlot(const DbProxy::StaticData::Data& db, int32_t id);
    // Slot id to the slot's own current record (null when empty), ascending.
    virtual ExportMap Export() const;
    // Empties every slot in ascending id order.
    virtual void Revive();
    // Empties one slot; an unknown id does nothing.
    virtual void ClearSlot(int32_t slotId);

protected:
    // A new slot of the row's type, owned by this inventory; TryAddSlot sets its id.
    std::shared_ptr<InventorySlot> CreateSlot(int32_t id);
    virtual std::shared_ptr<InventorySlot> CreateSlot(const DbProxy::StaticData::Data& db, int32_t id);
    // weapon_slot_type_id of the vehicle_slots row; throws InvalidSlotError
    // ("Invalid slot db id:" and the id) without a row or without the column.
    static DbProxy::StaticData::EWeaponSlotType GetTypeBySlotId(int32_t id);
    static DbProxy::StaticData::EWeaponSlotType GetTypeBySlotId(const DbProxy::StaticData::Data& db,
                                                                int32_t id);

    // Guards m_slots. Held only for map access, never around subclass code.
    mutable std::mutex m_slotsLock;

private:
    SlotMap m_slots;
};

}  // namespace MMO::Common::Inventory
