#pragma once
// A small hand-made content container for the inventory tests, and helpers
// that make account items in one line.
//
//   robot 12 "Walker": hardness 1000, 5 parts to craft, slots 101 (auto),
//     102 (pistol), 103 (auto); upgrades 1..3
//   robot 13 "Crate": no slots, no upgrades, 0 parts
//   weapon 57 "Gun": upgrades 1..3; weapon 58 "Mine": consumable, no upgrades
//   custom item 7 "Gun skin" (skin of 57, 3 parts), 8 "Mine skin" (skin of
//     58), 9 "Hat" (no weapon)
#include <memory>
#include <string>

#include "database/Data.h"
#include "database/StaticDataEnums.h"
#include "model/inventory/SItemInfo.h"

namespace InventoryFixture {

namespace SD = MMO::DbProxy::StaticData;
using MMO::Common::Inventory::SItemInfo;

inline SD::VInt I(int32_t v) {
    return Zoz2Od::MakeInt(v);
}

template <class Row, class Fill>
void Put(SD::Table<Row>& table, int64_t key, Fill fill) {
    auto r = std::make_shared<Row>();
    fill(*r);
    table->Add(key, r);
}

// Upgrade level L of robot 12: add_hardness 100 L, price 10 L, time 60 L s,
// min_player_level 2 L. Weapon 57: price 5 L, time 30 L s, min level L.
inline std::shared_ptr<SD::Data> MakeDb() {
    auto db = std::make_shared<SD::Data>();
    auto vehicle = [&](int id, const char* name, int hardness, int parts) {
        Put(db->vehicle, id, [&](SD::vehicle& r) {
            r.id = I(id);
            r.name = Zoz2Od::MakeString(name);
            r.hardness = I(hardness);
            r.parts_to_craft = I(parts);
        });
    };
    vehicle(12, "Walker", 1000, 5);
    vehicle(13, "Crate", 50, 0);
    auto slot = [&](int id, int vehicleId, SD::EWeaponSlotType type) {
        Put(db->vehicle_slots, id, [&](SD::vehicle_slots& r) {
            r.id = I(id);
            r.vehicle_id = I(vehicleId);
            r.weapon_slot_type_id = I(int32_t(type));
        });
    };
    slot(101, 12, SD::EWeaponSlotType::AUTO);
    slot(102, 12, SD::EWeaponSlotType::PISTOL);
    slot(103, 12, SD::EWeaponSlotType::AUTO);
    for (int L = 1; L <= 3; ++L) {
        Put(db->vehicle_upgrade, 1200 + L, [&](SD::vehicle_upgrade& r) {
            r.id = I(1200 + L);
            r.vehicle_id = I(12);
            r.level = I(L);
            r.add_hardness = I(100 * L);
            r.price = I(10 * L);
            r.time = I(60 * L);
            r.min_player_level = I(2 * L);
        });
        Put(db->weapon_upgrade, 5700 + L, [&](SD::weapon_upgrade& r) {
            r.id = I(5700 + L);
            r.weapon_id = I(57);
            r.upgrade_level = I(L);
            r.power = Zoz2Od::MakeFloat(1.0f);
            r.power2 = Zoz2Od::MakeFloat(1.0f);
            r.price = I(5 * L);
            r.time = I(30 * L);
            r.min_player_level = I(L);
        });
    }
    auto weapon = [&](int id, const char* name, int consumable) {
        Put(db->weapon, id, [&](SD::weapon& r) {
            r.id = I(id);
            r.name = Zoz2Od::MakeString(name);
            r.is_consumable = I(consumable);
        });
    };
    weapon(57, "Gun", 0);
    weapon(58, "Mine", 1);
    auto custom = [&](int id, const char* name, int weaponId, int parts) {
        Put(db->custom_item, id, [&](SD::custom_item& r) {
            r.id = I(id);
            r.name = Zoz2Od::MakeString(name);
            r.weapon_id = I(weaponId);
            r.parts_to_craft = I(parts);
        });
    };
    custom(7, "Gun skin", 57, 3);
    custom(8, "Mine skin", 58, 3);
    custom(9, "Hat", 0, 1);
    db->IndexUpgradeTables();
    return db;
}

// Account items: instance id, kind id, count; unmounted, no skin.
inline std::shared_ptr<SItemInfo> Robot(int32_t id, int32_t vehicleId, int32_t count = -1) {
    auto i = std::make_shared<SItemInfo>();
    i->m_id = id, i->m_vehicleId = vehicleId, i->m_count = count;
    i->m_skinId = -1, i->m_linkItemId = -1;
    return i;
}
inline std::shared_ptr<SItemInfo> Weapon(int32_t id, int32_t weaponId, int32_t count = 1) {
    auto i = std::make_shared<SItemInfo>();
    i->m_id = id, i->m_weaponId = weaponId, i->m_count = count;
    i->m_skinId = -1, i->m_linkItemId = -1;
    return i;
}
inline std::shared_ptr<SItemInfo> Custom(int32_t id, int32_t customId, int32_t count = -1) {
    auto i = std::make_shared<SItemInfo>();
    i->m_id = id, i->m_customItemId = customId, i->m_count = count;
    i->m_skinId = -1, i->m_linkItemId = -1;
    return i;
}
// The item mounted on robot item `robot`, slot `slot`.
inline std::shared_ptr<SItemInfo> Mounted(std::shared_ptr<SItemInfo> item, int32_t robot, int32_t slot) {
    item->m_linkItemId = robot;
    item->m_linkItemSlotId = slot;
    return item;
}

}  // namespace InventoryFixture
