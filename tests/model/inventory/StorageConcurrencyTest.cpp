// Readers and writers of one storage on several threads, as a server shares
// it. Meant for the tsan preset (ctest --preset tsan -R StorageConcurrency);
// every thread runs a bounded number of rounds.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "model/inventory/Storage.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/StorageFixture.h"

namespace {

using namespace InventoryFixture;
using namespace MMO::Common::Inventory;
using Oradun::Vorb::VorbSerializer;
using SD::EAccountSlotType;

constexpr int kRounds = 200;

TEST(StorageConcurrency, ReadersAndWriters) {
    auto db = MakeDb();
    RecordingStorage st;
    StorageInitData init;
    init.m_items = std::vector<std::shared_ptr<SItemInfo>>{
        Robot(1, 12), Robot(2, 12), Mounted(Weapon(10, 57), 1, 101), Weapon(11, 58, 3), Custom(20, 7)};
    init.m_equip = StorageInitData::EquipMap{{0, 1}};
    st.Init(*db, init, 0);

    // A slot listener that reads the storage back while the item lock is held.
    std::atomic<int> seen{0};
    for (int robot : {1, 2})
        for (const auto& [id, slot] : st.GetInventoryByVehicleItemId(robot)->Slots())
            slot->onChange = [&st, &seen] { seen += st.FindItem(10) ? 1 : 0; };

    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // New robots and weapons arrive; their models are made.
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            st.InsertItem(Robot(100 + i, i % 2 ? 12 : 13), false);
            st.InsertItem(Weapon(1000 + i, 58), false);
            if (i % 10 == 0) st.UpdateVehicleStoragesData(*db);
        }
        st.UpdateVehicleStoragesData(*db);
    });
    // The gun moves between two robots' slots, as the mount sequence does it.
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            int robot = 1 + i % 2, slot = 101 + i % 3;
            {
                std::lock_guard lock(st.LockItems());
                auto gun = st.FindItem(10);
                if (auto there = st.FindLink(robot, slot)) there->ClearLink();
                int oldRobot = gun->m_linkItemId, oldSlot = gun->m_linkItemSlotId;
                gun->m_linkItemId = robot, gun->m_linkItemSlotId = slot;
                if (oldRobot > 0) st.UpdateSlotValue(oldRobot, oldSlot);
            }
            st.UpdateSlotValue(robot, slot);
        }
    });
    // Skins on and off, robots into and out of account slots, a second maker of models.
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            st.TrySetSkin(*db, 10, i % 2 ? 7 : 0);
            st.SetVehicleToSlot(EAccountSlotType(i % 7), 1 + i % 2);
            if (i % 25 == 0) st.UpdateVehicleStoragesData(*db);
        }
    });
    // Readers: lookups, ownership tests, exports put on the wire.
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            VorbSerializer s;
            for (int i = 0; i < kRounds; ++i) {
                if (!st.FindItem(1) || !st.IsHaveWeapon(58) || !st.IsHaveVehicleItem(*db, 12)) failed = true;
                st.FindLink(1, 101);
                st.IsHaveCustomItem(*db, 7);
                st.FindWeaponItemByWeaponId(57);
                if (auto vs = st.GetVehcile(EAccountSlotType(i % 7))) {
                    vs->CalcHash();
                    std::lock_guard lock(st.LockItems());  // item members are read under it
                    s.Serialize(vs->Export());
                }
                if (auto inv = st.GetInventoryByVehicleItemId(2)) inv->Export();
                std::lock_guard lock(st.LockItems());
                auto data = st.Export();
                if (!data.m_items || data.m_items->size() < 5) failed = true;
                s.Serialize(data);
            }
        });
    for (auto& t : threads) t.join();

    EXPECT_FALSE(failed.load());
    EXPECT_GT(seen.load(), 0);
    for (int i = 0; i < kRounds; ++i) ASSERT_TRUE(st.GetStorageByVehicleItemId(100 + i)) << i;
    // The gun shows in exactly the slot it is linked to.
    auto gun = st.FindItem(10);
    int shown = 0;
    for (int robot : {1, 2})
        for (const auto& [id, slot] : st.GetInventoryByVehicleItemId(robot)->Slots())
            if (auto v = slot->Value(); v && v->m_itemInstanceId == 10) {
                ++shown;
                EXPECT_EQ(robot, gun->m_linkItemId);
                EXPECT_EQ(id, gun->m_linkItemSlotId);
            }
    EXPECT_EQ(shown, 1);
}

}  // namespace
