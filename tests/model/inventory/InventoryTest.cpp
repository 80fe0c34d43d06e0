// Robot inventories: slot record bytes, slot addition and lookup, export,
// revive, the equipment hash and the whole robot's round trip.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/inventory/Inventory.h"
#include "model/inventory/ItemEquipmentSlotInfo.h"
#include "model/inventory/ItemVehicleStorage.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/serializer/TestBytes.h"

namespace {

using namespace InventoryFixture;
using namespace MMO::Common::Inventory;
using Oradun::Vorb::VorbSerializer;
using SD::EWeaponSlotType;
using TestBytes::Hex;
using TestBytes::ToHex;

// A shared record is written as it is as a member: presence byte, then body.
using SlotRef = std::shared_ptr<ItemEquipmentSlotInfo>;

// Opens the protected factory and slot type lookup for the tests.
class OpenInventory : public Inventory {
public:
    using Inventory::CreateSlot;
    using Inventory::GetTypeBySlotId;
};

// Records what Init reports.
class RecordingVehicleStorage : public ItemVehicleStorage {
public:
    // Messages in the order they were reported, so a test can compare the whole list at once.
    std::vector<std::string> errors;

protected:
    // Collects the message and returns normally, which lets Init carry on with its remaining
    // slots.
    void OnError(const std::string& msg) override { errors.push_back(msg); }
};

// A default record and one made by FromItem differ: default params hold 0 bullets, whereas
// FromItem writes -1 for both counts. The nine golden bytes are 1 for presence, 3 for the id,
// weapon and count, 3 for the params and 2 for the upgrades.
TEST(ItemEquipmentSlotInfo, DefaultsAndGoldenBytes) {
    ItemEquipmentSlotInfo fresh;
    EXPECT_EQ(fresh.m_itemInstanceId, -1);
    EXPECT_EQ(fresh.m_weaponId, -1);
    EXPECT_EQ(fresh.m_count, 1);
    EXPECT_FALSE(fresh.m_params);
    EXPECT_FALSE(fresh.m_upgrades);
    ItemEquipmentWeaponParams params;
    EXPECT_EQ(params.m_armoredBullets, 0);
    EXPECT_EQ(params.m_storageBullets, 0);

    // Presence, 5 -> 0A, 57 -> 72, 1 -> 02, params present with -1 -1,
    // upgrades present with level 0.
    const auto golden = Hex("00 0A 72 02 00 01 01 00 00");
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57)))), ToHex(golden));
    auto back = s.Deserialize<SlotRef>(golden);
    // The checks below go through all three pointers, so the test has to stop here if one of them
    // is null.
    ASSERT_TRUE(back && back->m_params && back->m_upgrades);
    EXPECT_EQ(back->m_itemInstanceId, 5);
    EXPECT_EQ(back->m_weaponId, 57);
    EXPECT_EQ(back->m_params->m_armoredBullets, -1);
    EXPECT_EQ(back->m_params->m_storageBullets, -1);
    // Absent parts: a 1 and nothing after it.
    auto bare = s.Deserialize<SlotRef>(Hex("00 01 01 02 01 01"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->m_params || bare->m_upgrades);
}

// A negative level marks an upgrade in progress, here towards level 3. The slot record must copy
// -3 unchanged; storing the level in effect, 2, would lose the fact that an upgrade is running.
TEST(ItemEquipmentSlotInfo, SlotRecordKeepsARunningUpgrade) {
    auto item = Weapon(5, 57, 3);
    item->m_upgradeLevel = -3;
    auto info = ItemEquipmentSlotInfo::FromItem(*item);
    EXPECT_EQ(info->m_count, 3);
    ASSERT_TRUE(info->m_upgrades);
    EXPECT_EQ(info->m_upgrades->m_upgradeLevel, -3);
    EXPECT_EQ(ItemEquipmentSlotUpgrades(*item).m_upgradeLevel, -3);
}

// Adding a slot looks up its type in the database, and an id without a row throws. The order of
// the additions must not show in the results.
TEST(Inventory, AddLookupAndTypes) {
    auto db = MakeDb();
    OpenInventory inv;
    EXPECT_EQ(OpenInventory::GetTypeBySlotId(*db, 102), EWeaponSlotType::PISTOL);
    try {
        OpenInventory::GetTypeBySlotId(*db, 555);
        // Reached if the lookup returns for an unknown id.
        FAIL();
    } catch (const InvalidSlotError& e) {
        EXPECT_STREQ(e.what(), "Invalid slot db id:555");
    }
    EXPECT_THROW(inv.TryAddSlot(*db, 555), InvalidSlotError);
    // The failed addition must leave nothing behind, neither an entry nor an empty slot under 555.
    EXPECT_TRUE(inv.Slots().empty());

    // The ids are added out of order on purpose, so that the sorted results further down cannot
    // come from the order of insertion.
    for (int id : {103, 101, 102}) EXPECT_TRUE(inv.TryAddSlot(*db, id));
    auto s101 = inv.GetSlot(101);
    ASSERT_TRUE(s101);
    EXPECT_EQ(s101->Id(), 101);
    EXPECT_EQ(s101->Owner(), &inv);
    // Gives the slot some content, so that a second addition which replaced or emptied it would be
    // noticed.
    s101->SetValue(ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57)));
    // A taken id: false, the slot and its content untouched.
    EXPECT_FALSE(inv.TryAddSlot(*db, 101));
    // Compares pointers: it must still be the same slot object, as callers may hold on to it.
    EXPECT_EQ(inv.GetSlot(101), s101);
    EXPECT_TRUE(s101->Value());
    EXPECT_FALSE(inv.GetSlot(104));

    // Slot 103 was added before 101, yet the list runs by ascending id. Slot 102 is a pistol slot
    // and is left out.
    auto autos = inv.GetSlotsByType(EWeaponSlotType::AUTO);
    ASSERT_EQ(autos.size(), 2u);
    EXPECT_EQ(autos[0]->Id(), 101);
    EXPECT_EQ(autos[1]->Id(), 103);
    EXPECT_TRUE(inv.GetSlotsByType(EWeaponSlotType::MELEE).empty());
}

// Export hands out a view of every slot, empty ones included, and Revive empties them all. Both go
// through the slots by ascending id.
TEST(Inventory, ExportAndRevive) {
    auto db = MakeDb();
    Inventory inv;
    for (int id : {102, 101, 103}) inv.TryAddSlot(*db, id);
    std::vector<int32_t> changed;
    // The id is copied into the callback because the callback outlives the loop pass, and a
    // structured binding cannot be captured by its plain name before C++20.
    for (const auto& [id, slot] : inv.Slots())
        slot->onChange = [&changed, id = id] { changed.push_back(id); };
    auto record = ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57));
    inv.GetSlot(102)->SetValue(record);

    auto out = inv.Export();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.EntryAt(0).first, 101);
    EXPECT_FALSE(out.EntryAt(0).second);
    // The pointers are equal, so the export shares the record with the slot. Changing the record
    // through one is visible through the other.
    EXPECT_EQ(out.EntryAt(1).second, record);  // the slot's own record
    EXPECT_EQ(out.EntryAt(2).first, 103);

    // Drops whatever the SetValue call above reported, leaving just the reports made by Revive.
    changed.clear();
    inv.Revive();
    // Slots 101 and 103 were already empty and still report, so a listener hears from every slot
    // on a revive.
    EXPECT_EQ(changed, (std::vector<int32_t>{101, 102, 103}));
    for (const auto& [id, slot] : inv.Slots()) EXPECT_FALSE(slot->Value());
    inv.ClearSlot(999);  // unknown: nothing
}

// Four threads compete for the same id. Checking for the id and inserting it must be one
// indivisible step, or two threads could both find it free and both return true. The rounds are
// repeated because one run may miss such an overlap.
TEST(Inventory, ConcurrentAdditionsOfOneIdAddOne) {
    auto db = MakeDb();
    for (int round = 0; round < 20; ++round) {
        Inventory inv;
        std::atomic<int> added{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back([&] { added += inv.TryAddSlot(*db, 101) ? 1 : 0; });
        // The threads hold references to inv and added, so they have to finish before the totals
        // are read and before inv goes out of scope at the end of the round.
        for (auto& t : threads) t.join();
        EXPECT_EQ(added.load(), 1);
        EXPECT_EQ(inv.Slots().size(), 1u);
    }
}

// The hash is the robot's kind id followed by "slot=weapon," for each slot in id order, with n for
// an empty slot. Before Init there is no robot, so the hash is empty and the export has no slot
// table.
TEST(ItemVehicleStorage, InitHashAndExport) {
    auto db = MakeDb();
    ItemVehicleStorage vs;
    EXPECT_EQ(vs.CalcHash(), "");
    EXPECT_FALSE(vs.Export().m_slots);
    auto robot = Robot(3, 12);
    vs.Init(*db, robot);
    EXPECT_EQ(vs.Vehicle(), robot);
    ASSERT_TRUE(vs.Inventory());
    EXPECT_EQ(vs.Inventory()->Slots().size(), 3u);
    EXPECT_EQ(vs.CalcHash(), "12,101=n,102=n,103=n,");
    vs.Inventory()->GetSlot(101)->SetValue(ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57)));
    // A record whose weapon id is -1 is not an empty slot: the hash shows -1 for it and n for a
    // slot without a record. Receivers comparing hashes see these as two different states.
    auto none = std::make_shared<ItemEquipmentSlotInfo>();  // weapon id -1
    vs.Inventory()->GetSlot(103)->SetValue(none);
    EXPECT_EQ(vs.CalcHash(), "12,101=57,102=n,103=-1,");

    auto data = vs.Export();
    EXPECT_EQ(data.m_vehicle, robot);
    ASSERT_TRUE(data.m_slots);
    ASSERT_EQ(data.m_slots->size(), 3u);
    EXPECT_EQ(data.m_slots->EntryAt(2).second, none);

    // A robot without slot rows.
    ItemVehicleStorage crate;
    // After Init the slot table exists even when it has no entries, which sets an initialised
    // robot without slots apart from a storage that was never initialised.
    crate.Init(*db, Robot(4, 13));
    EXPECT_EQ(crate.CalcHash(), "13,");
    ASSERT_TRUE(crate.Export().m_slots);
    EXPECT_TRUE(crate.Export().m_slots->empty());
    EXPECT_THROW(crate.Init(*db, nullptr), std::invalid_argument);
}

// Two slot rows under one id cannot happen in a table, so a subclass that
// adds a slot before Init shows the report.
TEST(ItemVehicleStorage, SlotThatCannotBeAddedIsReported) {
    auto db = MakeDb();
    class PreFilled : public RecordingVehicleStorage {
    public:
        // CreateInventory takes no arguments, so the database it needs is kept here. It must be
        // set before Init, which calls CreateInventory.
        std::shared_ptr<SD::Data> db;
        InventoryPtr CreateInventory() override {
            // The full name is needed because inside this class Inventory refers to the inherited
            // member function.
            auto inv = std::make_shared<MMO::Common::Inventory::Inventory>();
            // Takes id 102 in advance, so Init's own attempt to add it gets false and is reported.
            inv->TryAddSlot(*db, 102);
            return inv;
        }
    } vs;
    vs.db = db;
    vs.Init(*db, Robot(3, 12));
    EXPECT_EQ(vs.errors,
              (std::vector<std::string>{"Cant add slot to inventory SlotID:102, VehicleItemID:3"}));
    // Slots 101 and 103 were added despite the report, so one refused slot does not end Init.
    EXPECT_EQ(vs.Inventory()->Slots().size(), 3u);
}

// The bytes carry the slot contents but not the slot types. The receiver therefore runs Init with
// its own database to create the slots, and fills them afterwards.
TEST(ItemVehicleStorage, InitDataRoundTrip) {
    auto db = MakeDb();
    VorbSerializer s;
    struct Case {
        int32_t vehicleId;
        const char* hash;
    } cases[] = {{12, "12,101=n,102=57,103=n,"}, {13, "13,"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vehicleId);
        ItemVehicleStorage vs;
        vs.Init(*db, Robot(3, c.vehicleId));
        // Robot 13 has no slot 102, so GetSlot returns null and the case goes on with an empty
        // table.
        if (auto slot = vs.Inventory()->GetSlot(102))
            slot->SetValue(ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57)));
        auto bytes = s.Serialize(vs.Export());

        // The receiver's rebuild: Init with the robot, then each slot's content.
        auto data = s.Deserialize<ItemVehicleStorageInitData>(bytes);
        ASSERT_TRUE(data.m_vehicle && data.m_slots);
        ItemVehicleStorage copy;
        copy.Init(*db, data.m_vehicle);
        // Absent entries come through as null and leave their slot empty. An id the receiver's
        // robot does not have is skipped.
        for (const auto& [id, value] : *data.m_slots)
            if (auto slot = copy.Inventory()->GetSlot(id)) slot->SetValue(value);
        EXPECT_EQ(copy.CalcHash(), c.hash);
        // Equal bytes cover what the hash leaves out, such as item ids, counts, params and upgrade
        // levels.
        EXPECT_EQ(ToHex(s.Serialize(copy.Export())), ToHex(bytes));
    }
}

TEST(ItemVehicleStorage, InitDataGoldenBytes) {
    auto db = MakeDb();
    // Robot item 3 of robot 12 owned outright, slot 102 holding weapon item 5.
    ItemVehicleStorageInitData data;
    data.m_vehicle = Robot(3, 12);
    // The slot table is optional. Without this call it would be written as absent, not as a table
    // with entries.
    data.m_slots.emplace();
    // An empty slot keeps its key with a null value: 101 is zigzag 202, written CA 01, and the 01
    // after it marks the record as absent.
    data.m_slots->Add(101, nullptr);
    data.m_slots->Add(102, ItemEquipmentSlotInfo::FromItem(*Weapon(5, 57)));
    const auto golden =
        Hex("00"                                // the record itself
            "00 01 06 18 00 00 00 01 01 01 00"  // m_vehicle: 3, 12, 0, 0, 0, -1, -1, -1, 0
            "00 04"                             // m_slots present, 2 entries
            "CA 01 01"                          // 101 -> absent
            "CC 01 00 0A 72 02 00 01 01 00 00"  // 102 -> the slot record
        );
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(data)), ToHex(golden));
    auto back = s.Deserialize<ItemVehicleStorageInitData>(golden);
    ASSERT_TRUE(back.m_slots);
    EXPECT_FALSE(back.m_slots->At(101));
    EXPECT_EQ(back.m_slots->At(102)->m_weaponId, 57);
}

}  // namespace
