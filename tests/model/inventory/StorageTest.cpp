// The account storage: loading and export with the wire form of its record,
// robot models and their slots, inserts, skins and the ownership tests.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/inventory/Storage.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/StorageFixture.h"
#include "tests/model/serializer/TestBytes.h"

namespace {

using namespace InventoryFixture;
using namespace MMO::Common::Inventory;
using Oradun::Vorb::DuplicateKeyError;
using Oradun::Vorb::KeyNotFoundError;
using Oradun::Vorb::VorbSerializer;
using SD::EAccountSlotType;
using TestBytes::Hex;
using TestBytes::ToHex;

using Items = std::vector<std::shared_ptr<SItemInfo>>;
using Strings = std::vector<std::string>;

// Both members are set even when the arguments are empty, so passing {} gives a list or map that
// is present with no entries. That differs on the wire from a default StorageInitData, where both
// are absent.
StorageInitData Data(Items items, StorageInitData::EquipMap equip) {
    StorageInitData d;
    d.m_items = std::move(items);
    d.m_equip = std::move(equip);
    return d;
}

// The cast checks nothing, so tests can also form numbers outside the valid 0 to 6, such as -1 or
// 7, and see how the storage answers them.
EAccountSlotType Slot(int i) {
    return EAccountSlotType(i);
}

// GoogleTest builds a new fixture for each test, so items, reported errors and the count of models
// made start from zero every time.
class StorageTest : public ::testing::Test {
protected:
    std::shared_ptr<SD::Data> db = MakeDb();
    RecordingStorage st;
};

// Pins the bytes in both directions: the export must produce them, and reading the same bytes must
// give the slots back. Init names only slot 0, yet the export lists all seven, with -1 for each
// empty one.
TEST(StorageInitData, EquipGoldenBytes) {
    // m_items absent, then m_equip: present, 7 entries, slot byte and id.
    const auto golden = Hex("00 01 00 0E 00 06 01 01 02 01 03 01 04 01 05 01 06 01");
    auto db = MakeDb();
    Storage st;
    st.Init(*db, Data({Robot(3, 12)}, {{0, 3}}), 0);
    auto out = st.Export();
    // Dropping the items leaves the bytes to depend on m_equip alone.
    out.m_items.reset();
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(out)), ToHex(golden));
    auto back = s.Deserialize<StorageInitData>(golden);
    EXPECT_FALSE(back.m_items);
    ASSERT_TRUE(back.m_equip);
    EXPECT_EQ(back.m_equip->At(0), 3);
    EXPECT_EQ(back.m_equip->At(6), -1);
    // A record nobody filled has neither member, which a reader can tell apart from an empty list.
    StorageInitData fresh;
    EXPECT_FALSE(fresh.m_items || fresh.m_equip);
}

// The record comes straight from Data and not from a storage's export, so m_equip is written as an
// empty map and not as seven slots.
TEST(StorageInitData, ItemsGoldenBytes) {
    StorageInitData d = Data({Weapon(5, 57)}, {});
    const auto golden =
        Hex("00"                                      // the record
            "00 02 00 01 0A 00 00 72 00 02 01 01 00"  // one item
            "00 00");                                 // empty m_equip
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(d)), ToHex(golden));
    auto back = s.Deserialize<StorageInitData>(golden);
    ASSERT_TRUE(back.m_items && back.m_items->size() == 1);
    EXPECT_EQ(back.m_items->at(0)->m_weaponId, 57);
}

TEST_F(StorageTest, InitFillsSlotsAndModels) {
    auto robot3 = Robot(3, 12), robot4 = Robot(4, 13);
    auto gun = Mounted(Weapon(5, 57), 3, 102);
    // The equip pairs with -1 and 0 both mean an empty slot: neither places a robot and neither
    // counts as an error, as the empty error list below shows.
    ASSERT_TRUE(st.Init(*db, Data({robot3, robot4, gun, Custom(6, 9)}, {{0, 3}, {1, -1}, {2, 0}}), 42));
    EXPECT_EQ(st.StorageId(), 42);
    EXPECT_TRUE(st.Errors().empty());
    ASSERT_TRUE(st.GetVehcile(Slot(0)));
    EXPECT_EQ(st.GetVehcile(Slot(0))->Vehicle(), robot3);
    for (int i = 1; i < 7; ++i) EXPECT_FALSE(st.GetVehcile(Slot(i))) << i;
    // Robot 4 sits in no slot but has its model.
    ASSERT_TRUE(st.GetStorageByVehicleItemId(4));
    EXPECT_EQ(st.GetStorageByVehicleItemId(4)->Vehicle(), robot4);
    // Item 5 exists but is a weapon, and only robot items get a model.
    EXPECT_FALSE(st.GetStorageByVehicleItemId(5));
    EXPECT_EQ(st.made.load(), 2);
    // The hash is made of type ids, not item ids: robot type 12, then each slot with the weapon
    // type in it or n. The gun is item 5 of type 57 linked to slot 102, hence 102=57.
    EXPECT_EQ(st.GetVehcile(Slot(0))->CalcHash(), "12,101=n,102=57,103=n,");
    // Both lookups lead to the same inventory object, so a listener set through one is seen
    // through the other.
    EXPECT_EQ(st.GetInventoryByVehicleItemId(3), st.GetVehcile(Slot(0))->Inventory());
    EXPECT_FALSE(st.GetInventoryByVehicleItemId(77));

    auto out = st.Export();
    ASSERT_TRUE(out.m_equip && out.m_items);
    ASSERT_EQ(out.m_equip->size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out.m_equip->EntryAt(i).first, i);
        EXPECT_EQ(out.m_equip->EntryAt(i).second, i == 0 ? 3 : -1);
    }
    ASSERT_EQ(out.m_items->size(), 4u);
    EXPECT_EQ(out.m_items->at(0), robot3);  // the storage's own objects, in map order
    EXPECT_EQ(out.m_items->at(2), gun);
}

// The robots are placed crosswise, item 4 in slot 0 and item 3 in slot 3, and the gun hangs on
// robot 4. Mixing up slot numbers and item ids would therefore show. Comparing the second export's
// bytes with the first covers every field that the record carries.
TEST_F(StorageTest, RoundTripThroughTheWire) {
    st.Init(*db, Data({Robot(3, 12), Robot(4, 12), Mounted(Weapon(5, 57), 4, 101)}, {{0, 4}, {3, 3}}), 0);
    VorbSerializer s;
    auto bytes = s.Serialize(st.Export());
    Storage copy;
    copy.Init(*db, s.Deserialize<StorageInitData>(bytes), 0);
    EXPECT_EQ(ToHex(s.Serialize(copy.Export())), ToHex(bytes));
    EXPECT_EQ(copy.GetVehcile(Slot(0))->CalcHash(), "12,101=57,102=n,103=n,");
    EXPECT_EQ(copy.GetVehcile(Slot(3))->Vehicle()->m_id, 3);
}

TEST_F(StorageTest, InitReportsWhatItSkips) {
    auto items = Items{Robot(3, 12), Mounted(Weapon(5, 57), 3, 999), nullptr};
    // One bad entry does not stop the load. The order of the errors shows the phases: the null
    // item is last in the list but is reported first, because all items are taken in before the
    // account slots are filled, and links to weapon slots are resolved last.
    st.Init(*db, Data(items, {{9, 3}, {0, 99}, {1, 3}}), 0);
    EXPECT_EQ(st.Errors(),
              (Strings{"Cant add absent item", "Invalid account slot:9, VehicleItemID:3",
                       "Cant find item by ID:99", "Invalid slot not found SlotID:999, VehicleItemID:3"}));
    EXPECT_FALSE(st.GetVehcile(Slot(0)));
    // The pair after the two bad ones is still applied.
    ASSERT_TRUE(st.GetVehcile(Slot(1)));
    EXPECT_EQ(st.GetVehcile(Slot(1))->CalcHash(), "12,101=n,102=n,103=n,");  // shown in no slot
}

TEST_F(StorageTest, RepeatedItemIdRefused) {
    // A second item with id 3 makes Init throw instead of replacing the first or being skipped
    // with a report, as a null item is.
    EXPECT_THROW(st.Init(*db, Data({Robot(3, 12), Weapon(3, 57)}, {}), 0), DuplicateKeyError);
    EXPECT_EQ(st.FindItem(3)->m_vehicleId, 12);  // what was loaded stays
    // The item lock was released: another thread can take it.
    auto other = std::async(std::launch::async, [&] { return st.FindItem(3) != nullptr; });
    // A call from this thread would prove nothing, since the item lock can be taken again by the
    // thread that already holds it.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Models belong to robot items, not to account slots. Two slots naming item 3 return the same
// pointer, and only one model is made.
TEST_F(StorageTest, OneRobotInTwoSlotsSharesItsModel) {
    st.Init(*db, Data({Robot(3, 12)}, {{0, 3}, {4, 3}}), 0);
    EXPECT_EQ(st.GetVehcile(Slot(0)), st.GetVehcile(Slot(4)));
    EXPECT_EQ(st.made.load(), 1);
}

TEST_F(StorageTest, SlotNumbersOutsideTheArray) {
    st.Init(*db, Data({Robot(3, 12)}, {}), 0);
    // The valid numbers are 0 to 6, so -1 and 7 are the nearest values outside on either side.
    // Reading and setting both throw instead of returning an empty result.
    for (int bad : {-1, 7, 100}) {
        EXPECT_THROW(st.GetVehcile(Slot(bad)), std::out_of_range);
        EXPECT_THROW(st.SetVehicleToSlot(Slot(bad), 3), std::out_of_range);
    }
    // With a valid slot but an unknown item the answer is false, and the slot stays as it was.
    EXPECT_FALSE(st.SetVehicleToSlot(Slot(2), 77));
    EXPECT_FALSE(st.GetVehcile(Slot(2)));
    EXPECT_TRUE(st.SetVehicleToSlot(Slot(2), 3));
    EXPECT_EQ(st.GetVehcile(Slot(2))->Vehicle()->m_id, 3);
}

// The flag decides what happens when the id is taken: false keeps the old object and returns
// false, true puts the new one in its place. A new id goes in at the end with either flag, and a
// null item is refused even with true.
TEST_F(StorageTest, InsertItemKeepsOrReplacesInPlace) {
    st.Init(*db, Data({Weapon(1, 57), Weapon(2, 58), Weapon(3, 57)}, {}), 0);
    auto old = st.FindItem(2);
    auto replacement = Weapon(2, 57, 9);
    EXPECT_FALSE(st.InsertItem(replacement, false));
    EXPECT_EQ(st.FindItem(2), old);
    EXPECT_TRUE(st.InsertItem(replacement, true));
    EXPECT_EQ(st.FindItem(2), replacement);
    // Ids 1, 2, 3 sit at positions 0, 1, 2. Replacing id 2 keeps position 1, so the order of an
    // export does not change.
    EXPECT_EQ(st.Items().EntryAt(1).second, replacement);  // same place
    EXPECT_TRUE(st.InsertItem(Weapon(4, 57), false));
    EXPECT_EQ(st.Items().EntryAt(3).first, 4);
    EXPECT_FALSE(st.InsertItem(nullptr, true));
    EXPECT_EQ(st.made.load(), 0);  // robot models untouched
}

TEST_F(StorageTest, UpdateVehicleStoragesDataMakesEachModelOnce) {
    st.Init(*db, Data({Robot(3, 12)}, {}), 0);
    EXPECT_EQ(st.made.load(), 1);
    st.InsertItem(Robot(8, 13), false);
    st.InsertItem(Mounted(Weapon(9, 57), 8, 101), false);  // robot 13 has no slot 101
    // Called twice on purpose. The count ends at 2, one model from Init and one for robot 8, and
    // the bad link is reported once, so the second call neither rebuilds a model nor repeats its
    // errors.
    st.UpdateVehicleStoragesData(*db);
    st.UpdateVehicleStoragesData(*db);
    EXPECT_EQ(st.made.load(), 2);
    ASSERT_TRUE(st.GetStorageByVehicleItemId(8));
    EXPECT_EQ(st.Errors(), (Strings{"Invalid slot not found SlotID:101, VehicleItemID:8"}));
    // Having a model does not put a robot into an account slot.
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(st.GetVehcile(Slot(i)));
}

TEST_F(StorageTest, MountingFollowsTheOwnersSequence) {
    auto gun = Mounted(Weapon(5, 57), 3, 101);
    auto mine = Weapon(6, 58, 4);
    st.Init(*db, Data({Robot(3, 12), gun, mine}, {{0, 3}}), 0);
    auto inv = st.GetInventoryByVehicleItemId(3);
    int changes = 0;
    inv->GetSlot(101)->onChange = [&] { ++changes; };

    // Move the mine onto slot 101: unmount what is there, link, refresh.
    st.FindLink(3, 101)->ClearLink();
    // The link is written on the item itself. The old gun was unlinked first, because otherwise
    // two items would claim slot 101 of robot 3.
    mine->m_linkItemId = 3, mine->m_linkItemSlotId = 101;
    // Editing links tells nobody. This call looks up the item now linked to the slot, stores its
    // value and fires onChange, so the two link edits above lead to a single change.
    st.UpdateSlotValue(3, 101);
    EXPECT_EQ(changes, 1);
    auto value = inv->GetSlot(101)->Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->m_itemInstanceId, 6);
    EXPECT_EQ(value->m_count, 4);
    // FindLink goes by the items' links, so it finds the mine for 101 and nothing for 102.
    EXPECT_EQ(st.FindLink(3, 101), mine);
    EXPECT_FALSE(st.FindLink(3, 102));

    // Nothing mounted any more: the slot empties and says so.
    mine->ClearLink();
    st.UpdateSlotValue(3, 101);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(inv->GetSlot(101)->Value());
}

// Unlike a bad account slot number, which throws, a wrong robot item or weapon slot is only
// reported. An unknown item and an item that is no robot give the same message.
TEST_F(StorageTest, UpdateSlotValueWithoutModelOrSlotOnlyReports) {
    st.Init(*db, Data({Robot(3, 12), Weapon(5, 57)}, {}), 0);
    st.UpdateSlotValue(77, 101);  // no such robot item
    st.UpdateSlotValue(5, 101);   // a weapon has no robot model
    st.UpdateSlotValue(3, 555);   // the robot lacks the slot
    EXPECT_EQ(st.Errors(),
              (Strings{"Cant find vehicle storage by item ID:77", "Cant find vehicle storage by item ID:5",
                       "Invalid slot not found SlotID:555, VehicleItemID:3"}));
}

TEST_F(StorageTest, SlotCallbackMayCallBackIntoTheStorage) {
    st.Init(*db, Data({Robot(3, 12), Mounted(Weapon(5, 57), 3, 101)}, {{0, 3}}), 0);
    auto slot = st.GetInventoryByVehicleItemId(3)->GetSlot(101);
    std::shared_ptr<SItemInfo> seen;
    bool sawStorage = false;
    // The callback runs inside UpdateSlotValue and asks the same storage for data, as a real
    // listener may. This works only while the item lock can be taken again by its holder and the
    // two locks are taken in this order.
    slot->onChange = [&] {
        seen = st.FindItem(5);                                    // the item lock, again, on the same thread
        sawStorage = st.GetStorageByVehicleItemId(3) != nullptr;  // then the vehicle-list lock
    };
    std::thread worker;
    // The worker holds its own reference to the promise, so the promise outlives this function if
    // the worker has to be left behind.
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    // The call runs on a second thread so that a deadlock becomes a failed test after ten seconds
    // and not a hung run.
    worker = std::thread([this, done] {
        st.UpdateSlotValue(3, 101);
        done->set_value();
    });
    if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Joining a stuck thread would never return, and destroying a std::thread that is still
        // joinable ends the process, so it is detached.
        worker.detach();
        FAIL() << "UpdateSlotValue deadlocked with a callback calling FindItem";
    }
    worker.join();
    EXPECT_EQ(seen, st.FindItem(5));
    EXPECT_TRUE(sawStorage);
}

TEST_F(StorageTest, TrySetSkinTable) {
    auto gun = Weapon(5, 57), mine = Weapon(6, 58);
    // The last argument is the count: -1 is owned outright, and 1 is a single collected part, too
    // few for custom item 8, which needs three.
    auto gunSkin = Custom(20, 7, -1), mineSkinParts = Custom(21, 8, 1), hat = Custom(22, 9, -1);
    st.Init(*db, Data({gun, mine, gunSkin, mineSkinParts, hat}, {}), 0);
    // The rows run in order on one storage, so each starts from the skin that the previous row
    // left. gunSkinAfter is the item id of the skin, 20, and not its custom id 7. A refusal
    // returns null and keeps 20, and custom id 0 takes the skin off, giving -1.
    struct Case {
        const char* what;
        int32_t itemInstId, customId;
        std::shared_ptr<SItemInfo> result;
        int32_t gunSkinAfter;
    } cases[] = {
        {"skin of the gun", 5, 7, gun, 20},
        {"hat on a gun: another weapon's custom item", 5, 9, nullptr, 20},
        {"a skin not owned (1 of 3 parts)", 6, 8, nullptr, 20},
        {"a custom item the account lacks", 5, 55, nullptr, 20},
        {"unknown item", 77, 7, nullptr, 20},
        {"removal", 5, 0, gun, -1},
        {"removal from an unknown item", 77, -4, nullptr, -1},
        {"skin again", 5, 7, gun, 20},
    };
    int calls = 0;
    gun->AddOnChanged([&](SItemInfo&) { ++calls; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(st.TrySetSkin(*db, c.itemInstId, c.customId), c.result);
        EXPECT_EQ(gun->m_skinId, c.gunSkinAfter);
    }
    EXPECT_EQ(mine->m_skinId, -1);
    // Setting or removing a skin does not call the item's change listeners, so a caller who must
    // react has to use the returned item.
    EXPECT_EQ(calls, 0);
}

TEST_F(StorageTest, OwnershipTables) {
    // Counts cover each kind of ownership: -1 is owned outright, while other robot and custom item
    // counts are compared with the number of parts in the database. Weapons need no database, and
    // there a count of 0 is not owned.
    st.Init(*db,
            Data({Robot(1, 12, -1), Robot(2, 13, 0), Weapon(3, 57, 0), Weapon(4, 58, 2), Custom(5, 7, 2),
                  Custom(6, 9, 1), Robot(7, 12, 2)},
                 {}),
            0);
    struct Case {
        const char* what;
        bool got, want;
    } cases[] = {
        {"robot owned outright", st.IsHaveVehicleItem(*db, 12), true},
        {"robot of 0 parts with 0 collected", st.IsHaveVehicleItem(*db, 13), true},
        {"robot nobody has", st.IsHaveVehicleItem(*db, 99), false},
        {"robot id 0 matches no weapon", st.IsHaveVehicleItem(*db, 0), false},
        {"weapon with count 0", st.IsHaveWeapon(57), false},
        {"weapon with count 2", st.IsHaveWeapon(58), true},
        {"weapon nobody has", st.IsHaveWeapon(99), false},
        {"custom item, 2 of 3 parts", st.IsHaveCustomItem(*db, 7), false},
        {"custom item, 1 of 1 part", st.IsHaveCustomItem(*db, 9), true},
        {"custom id 0", st.IsHaveCustomItem(*db, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    // A separate storage is needed, because in the first one the outright owned item 1 answers for
    // robot 12 before item 7 with its 2 parts is looked at.
    Storage parts;
    parts.Init(*db, Data({Robot(1, 12, 2)}, {}), 0);
    EXPECT_FALSE(parts.IsHaveVehicleItem(*db, 12));  // 2 of 5 parts
    // FindItem returns the storage's own object, so raising its count to 5, the number of parts
    // needed, changes the next answer.
    parts.FindItem(1)->m_count = 5;
    EXPECT_TRUE(parts.IsHaveVehicleItem(*db, 12));

    // The first item of the robot decides; a matching item without a row throws.
    EXPECT_EQ(st.FindVehicleByVehicelId(12)->m_id, 1);
    EXPECT_EQ(st.FindWeaponItemByWeaponId(58)->m_id, 4);
    EXPECT_EQ(st.FindCustomItemByCustomId(9)->m_id, 6);
    EXPECT_FALSE(st.FindCustomItemByCustomId(8));
    // Robot 99 was simply false above because no item matched and no row was needed. Here an item
    // does match, its parts must be looked up, and the lacking row makes the test throw.
    Storage odd;
    odd.Init(*db, Data({Robot(1, 99), Custom(2, 98)}, {}), 0);
    EXPECT_THROW(odd.IsHaveVehicleItem(*db, 99), KeyNotFoundError);
    EXPECT_THROW(odd.IsHaveCustomItem(*db, 98), KeyNotFoundError);
}

// Uses the overloads without a database argument, which take their data from the built-in
// container.
TEST(StorageLive, FormsOverTheBuiltInContainer) {
    Storage st;
    st.Init(Data({Robot(1, 1)}, {{0, 1}}), 0);
    ASSERT_TRUE(st.GetVehcile(Slot(0)));
    EXPECT_EQ(st.IsHaveVehicleItem(1), true);
    EXPECT_EQ(st.IsHaveCustomItem(1), false);
    EXPECT_FALSE(st.TrySetSkin(1, 1));
    st.UpdateVehicleStoragesData();
    // rfind with position 0 is a test for a prefix. Only the robot type is compared, so the test
    // does not depend on which slots the built-in data gives that robot.
    EXPECT_EQ(st.GetVehcile(Slot(0))->CalcHash().rfind("1,", 0), 0u);
}

}  // namespace
