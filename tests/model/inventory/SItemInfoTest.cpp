// Account items: wire form with a listener attached, the upgrade-level
// encoding, names and upgrade prices by kind, the item row conversions.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "database/StaticDb.h"
#include "model/inventory/SItemInfo.h"
#include "model/serializer/VorbErrors.h"
#include "model/serializer/VorbSerializer.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/serializer/TestBytes.h"

namespace {

using namespace InventoryFixture;
using Oradun::Vorb::KeyNotFoundError;
using Oradun::Vorb::VorbSerializer;
using TestBytes::Hex;
using TestBytes::ToHex;

// A shared record is written as it is as a member: presence byte, then body.
using ItemRef = std::shared_ptr<SItemInfo>;

// Compares the nine stored numbers and leaves out the change handlers, which do not travel on the
// wire. The non-fatal checks let one run show every field that differs.
void ExpectSame(const SItemInfo& a, const SItemInfo& b) {
    EXPECT_EQ(a.m_id, b.m_id);
    EXPECT_EQ(a.m_vehicleId, b.m_vehicleId);
    EXPECT_EQ(a.m_upgradeLevel, b.m_upgradeLevel);
    EXPECT_EQ(a.m_weaponId, b.m_weaponId);
    EXPECT_EQ(a.m_customItemId, b.m_customItemId);
    EXPECT_EQ(a.m_count, b.m_count);
    EXPECT_EQ(a.m_skinId, b.m_skinId);
    EXPECT_EQ(a.m_linkItemId, b.m_linkItemId);
    EXPECT_EQ(a.m_linkItemSlotId, b.m_linkItemSlotId);
}

// Attached handlers must not change the bytes. The marker is written as 1 even though this item
// has a listener, so sender and receiver agree on the same form.
TEST(SItemInfo, GoldenBytesWithListenerAttached) {
    // Presence, callback marker 1 (none), then the nine Int32s:
    // 5 -> 0A, 0, 0, 57 -> 72, 0, 1 -> 02, -1 -> 01, -1 -> 01, 0.
    const auto golden = Hex("00 01 0A 00 00 72 00 02 01 01 00");
    ItemRef item = Weapon(5, 57);
    int calls = 0;
    item->AddOnChanged([&](SItemInfo&) { ++calls; });
    ASSERT_TRUE(item->HasOnChanged());
    VorbSerializer s;
    EXPECT_EQ(ToHex(s.Serialize(item)), ToHex(golden));

    // Any non-zero marker reads as an item without a callback, and the
    // golden bytes encode back to themselves.
    for (uint8_t marker : {uint8_t(1), uint8_t(2), uint8_t(0xFF)}) {
        auto bytes = golden;
        // Byte 0 is the presence byte and byte 1 the callback marker, so this changes the marker
        // alone.
        bytes[1] = marker;
        auto back = s.Deserialize<ItemRef>(bytes);
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->HasOnChanged());
        ExpectSame(*back, *item);
        // Writing always gives marker 1, so input with 2 or FF would not come back as the same
        // bytes.
        if (marker == 1) EXPECT_EQ(ToHex(s.Serialize(back)), ToHex(golden));
    }
    // Neither writing nor reading counts as a change, so the handler must not have run.
    EXPECT_EQ(calls, 0);
}

// Marker 0 claims a callback, which no bytes can carry: the read fails, also
// for an item inside a list.
TEST(SItemInfo, CallbackMarkerZeroFailsTheRead) {
    VorbSerializer s;
    // The first 00 says the item is present, the second is the marker that claims a callback. The
    // fields after it are valid, so the marker alone causes the failure.
    auto bytes = Hex("00 00 0A 00 00 72 00 02 01 01 00");
    EXPECT_THROW(s.Deserialize<ItemRef>(bytes), Oradun::Vorb::MissingConstructorError);
    // List present, one entry (02), item present, marker 0, then m_id 5. The next check changes
    // just the marker to 1, and the same list reads.
    EXPECT_THROW(s.Deserialize<std::vector<ItemRef>>(Hex("00 02 00 00 0A")),
                 Oradun::Vorb::MissingConstructorError);
    EXPECT_TRUE(s.Deserialize<std::vector<ItemRef>>(Hex("00 02 00 01 0A")).at(0));
}

// The body stops after two fields: 0A is 5 and 18 is 12. The fields that follow keep what the
// default constructor gave them, which is 0 for the link and not the -1 used for an unmounted
// item.
TEST(SItemInfo, ShortBodyKeepsConstructorValues) {
    VorbSerializer s;
    auto back = s.Deserialize<ItemRef>(Hex("00 01 0A 18"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_id, 5);
    EXPECT_EQ(back->m_vehicleId, 12);
    EXPECT_EQ(back->m_count, 0);
    EXPECT_EQ(back->m_linkItemId, 0);
    // A lone 01 is an absent item and reads as a null pointer.
    EXPECT_FALSE(s.Deserialize<ItemRef>(Hex("01")));
}

// Ten members are the callback marker and the nine integers. The marker has to stay first, because
// the members are read by position.
TEST(SItemInfo, TypeDescriptionListsTheMarkerFirst) {
    VorbSerializer s;
    auto info = std::dynamic_pointer_cast<const Oradun::Vorb::VorbTypeInfo>(s.GetVorbMemberInfo<SItemInfo>());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->Members.size(), 10u);
    EXPECT_EQ(info->Members[0]->Info, "onChanged");
    EXPECT_EQ(info->Members[0]->MemberType, Oradun::Vorb::EnVorbMemberType::Property);
    EXPECT_EQ(info->Members[1]->Info, "m_id");
    EXPECT_EQ(info->Members[9]->Info, "m_linkItemSlotId");
}

// A handle identifies one handler, so removing one leaves the others attached. Invoking with
// nothing attached is allowed, and adding a null handler returns an empty handle.
TEST(SItemInfo, ChangeHandlers) {
    SItemInfo item;
    item.m_id = 4;
    item.InvokeOnChangeCalls();  // nothing attached
    int a = 0, b = 0;
    auto ha = item.AddOnChanged([&](SItemInfo& i) { a += i.m_id; });
    auto hb = item.AddOnChanged([&](SItemInfo&) { ++b; });
    EXPECT_FALSE(item.AddOnChanged(nullptr));
    item.InvokeOnChangeCalls();
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 1);
    item.RemoveOnChanged(ha);
    item.InvokeOnChangeCalls();
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 2);
    // A handler that removes itself still runs this time and not the next.
    SItemInfo::OnChangedHandle self;
    // The handle is captured by reference because it is assigned after the lambda has been made; a
    // copy would still be empty. Removing a handler during the call must not upset the walk over
    // the remaining ones.
    self = item.AddOnChanged([&](SItemInfo& i) { i.RemoveOnChanged(self); });
    item.InvokeOnChangeCalls();
    item.RemoveOnChanged(hb);
    // Both earlier handlers have been removed by now, so this holds only if the last one really
    // took itself off.
    EXPECT_FALSE(item.HasOnChanged());
}

// Robot 12 and weapon 57 at one stored level: level in effect, next level,
// the duration given the stored level, start price, the lowest player level
// that may start the next upgrade (0: none may).
struct LevelCase {
    int32_t stored, curr, next, timeOfStored, startPrice, minPlayer;
};

// The stored level L >= 0 means level L is in effect. A negative -L means the upgrade to L is
// running and L - 1 is in effect. The expected next level follows |stored + 1|: 2 gives 3, -3
// gives 2 and -1 gives 0.
TEST(SItemInfo, UpgradeLevelTable) {
    auto db = MakeDb();
    // Price and minimum player level come from the row of the next level, the duration from the
    // row of |stored|. Stored -3 therefore pairs price 20 and minimum 4 from level 2 with the 180
    // s of level 3.
    const LevelCase robot[] = {
        {2, 2, 3, 120, 30, 6},  {0, 0, 1, 0, 10, 2},
        {-1, 0, 0, 60, 0, 0},  // upgrade to 1 running: the zero row has no price or minimum
        {-3, 2, 2, 180, 20, 4}, {3, 3, 4, 180, 0, 0},  // at the maximum
    };
    for (const auto& c : robot) {
        auto item = Robot(1, 12);
        item->m_upgradeLevel = c.stored;
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(item->CurrUpgradeLevel(), c.curr);
        EXPECT_EQ(item->NextUpgradeLevel(), c.next);
        EXPECT_EQ(item->CalcUpgradeTimeSec(*db, c.stored), c.timeOfStored);
        EXPECT_EQ(item->CalcStartUpgradePrice(*db), c.startPrice);
        // Tries both sides of the limit: the minimum itself is enough, one below is not. Where no
        // upgrade can start, 1000 is above every minimum in the test data.
        if (c.minPlayer) {
            EXPECT_TRUE(item->IsCanUpgrade(*db, c.minPlayer));
            EXPECT_FALSE(item->IsCanUpgrade(*db, c.minPlayer - 1));
        } else {
            EXPECT_FALSE(item->IsCanUpgrade(*db, 1000));
        }
    }
    // The same level rules with the weapon's own rows: stored 2 is priced from level 3 at 5 * 3 =
    // 15, and its duration is 30 * 2 = 60 s.
    const LevelCase weapon[] = {
        {2, 2, 3, 60, 15, 3},
        {0, 0, 1, 0, 5, 1},
        {-1, 0, 0, 30, 0, 0},
        {-3, 2, 2, 90, 10, 2},
    };
    for (const auto& c : weapon) {
        auto item = Weapon(1, 57);
        item->m_upgradeLevel = c.stored;
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(item->CurrUpgradeLevel(), c.curr);
        EXPECT_EQ(item->NextUpgradeLevel(), c.next);
        EXPECT_EQ(item->CalcUpgradeTimeSec(*db, c.stored), c.timeOfStored);
        EXPECT_EQ(item->CalcStartUpgradePrice(*db), c.startPrice);
        if (c.minPlayer) {
            EXPECT_TRUE(item->IsCanUpgrade(*db, c.minPlayer));
            EXPECT_FALSE(item->IsCanUpgrade(*db, c.minPlayer - 1));
        } else {
            EXPECT_FALSE(item->IsCanUpgrade(*db, 1000));
        }
    }
}

// The second argument is the time already spent. The remaining time is the duration of level
// |stored| minus that, so -3 starts from the 180 s of level 3 and not from the next level, 2.
TEST(SItemInfo, EndPriceUsesTheLevelBeingReached) {
    auto db = MakeDb();
    auto item = Robot(1, 12);
    item->m_upgradeLevel = -3;                          // towards level 3: 180 s
    EXPECT_EQ(item->CalcEndUpgradePrice(*db, 60), 3);   // 120 s left
    EXPECT_EQ(item->CalcEndUpgradePrice(*db, 0), 3);    // 180 s left
    // 500 s spent exceeds the 180 s duration, and the price stays at 1 instead of dropping to 0 or
    // below.
    EXPECT_EQ(item->CalcEndUpgradePrice(*db, 500), 1);  // overdue
    item->m_upgradeLevel = -1;                          // towards level 1: 60 s
    EXPECT_EQ(item->CalcEndUpgradePrice(*db, 0), 2);
}

// INT32_MAX has no successor and INT32_MIN has no positive counterpart in 32 bits, so both ends
// need care in |stored + 1| and |stored|. For INT32_MIN, |stored + 1| is exactly INT32_MAX.
TEST(SItemInfo, ExtremeStoredLevelsHaveNoRow) {
    auto db = MakeDb();
    for (int32_t stored : {INT32_MAX, INT32_MIN}) {
        auto item = Weapon(1, 57);
        item->m_upgradeLevel = stored;
        EXPECT_EQ(item->NextUpgradeLevel(), INT32_MAX);  // saturated, not overflowed
        // Even the highest player level is refused, because a level without a row cannot be
        // started at all. The price and time answer 0 in the same situation.
        EXPECT_FALSE(item->IsCanUpgrade(*db, INT32_MAX));
        EXPECT_EQ(item->CalcStartUpgradePrice(*db), 0);
        EXPECT_EQ(item->CalcUpgradeTimeSec(*db, stored), 0);
    }
}

// The kind follows from which id is set. IsVehicle, IsWeapon and IsCustom are independent and may
// be true together, but the name, price and time go to the robot first.
TEST(SItemInfo, KindNameAndUpgradesByKind) {
    auto db = MakeDb();
    auto both = Robot(1, 12);
    // Carries a robot id and a weapon id at once. With weapon 57 in charge the price would be 5
    // and the time 30 s, so 10 and 60 show which one answered.
    both->m_weaponId = 57;
    struct Case {
        std::shared_ptr<SItemInfo> item;
        bool vehicle, weapon, custom;
        const char* name;
        int32_t startPrice, timeOfLevel1;
        bool canAt100;
    } cases[] = {
        {Robot(1, 12), true, false, false, "Walker", 10, 60, true},
        {Weapon(2, 57), false, true, false, "Gun", 5, 30, true},
        {Custom(3, 9), false, false, true, "Hat", 0, 0, false},
        {std::make_shared<SItemInfo>(), false, false, false, "{UNDEFINED}", 0, 0, false},
        {both, true, true, false, "Walker", 10, 60, true},  // answered as the robot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->IsVehicle(), c.vehicle);
        EXPECT_EQ(c.item->IsWeapon(), c.weapon);
        EXPECT_EQ(c.item->IsCustom(), c.custom);
        EXPECT_EQ(c.item->Name(*db), c.name);
        EXPECT_EQ(c.item->CalcStartUpgradePrice(*db), c.startPrice);
        EXPECT_EQ(c.item->CalcUpgradeTimeSec(*db, 1), c.timeOfLevel1);
        // Player level 100 is above every minimum in the test data, so false here means that the
        // item has no upgrades and not that the player is too low.
        EXPECT_EQ(c.item->IsCanUpgrade(*db, 100), c.canAt100);
    }
    EXPECT_EQ(both->Vehicle().Hardness(*db), 1000);
}

TEST(SItemInfo, ConsumableHardnessAndMissingRows) {
    auto db = MakeDb();
    EXPECT_TRUE(Weapon(1, 58)->IsConsumable(*db));
    EXPECT_FALSE(Weapon(1, 57)->IsConsumable(*db));
    // A robot item has no weapon id, so this answers false without a weapon row.
    EXPECT_FALSE(Robot(1, 12)->IsConsumable(*db));

    // Hardness is the base plus add_hardness of the level in effect. Stored -3 has level 2 in
    // effect, giving 1000 + 200 = 1200; -1 has level 0 and adds nothing. Level 9 has no row and
    // also falls back to the base.
    struct Case {
        int32_t stored, hardness;
    } cases[] = {{0, 1000}, {2, 1200}, {-3, 1200}, {-1, 1000}, {3, 1300}, {9, 1000}};
    for (const auto& c : cases) {
        auto robot = Robot(1, 12);
        robot->m_upgradeLevel = c.stored;
        EXPECT_EQ(robot->Vehicle().Hardness(*db), c.hardness) << c.stored;
    }
    EXPECT_EQ(Robot(1, 13)->Vehicle().Hardness(*db), 50);

    // An id without a row is the caller's lookup error.
    EXPECT_THROW(Weapon(1, 99)->IsConsumable(*db), KeyNotFoundError);
    // A level without a row counts as no bonus, but an unknown kind id throws in each lookup.
    // Callers must make sure that the id exists.
    EXPECT_THROW(Weapon(1, 99)->Name(*db), KeyNotFoundError);
    EXPECT_THROW(Robot(1, 99)->Name(*db), KeyNotFoundError);
    EXPECT_THROW(Custom(1, 99)->Name(*db), KeyNotFoundError);
    EXPECT_THROW(Robot(1, 99)->Vehicle().Hardness(*db), KeyNotFoundError);
}

// The forms without a database argument must agree with passing the built-in container explicitly.
// Comparing the two, instead of expecting fixed numbers, keeps the test valid when that data
// changes.
TEST(SItemInfo, LiveFormsReadTheBuiltInContainer) {
    const auto& live = MMO::DbProxy::StaticDb::Instance();
    auto robot = Robot(1, 1);
    EXPECT_EQ(robot->Name(), robot->Name(live));
    // Makes sure robot 1 was found as a robot; otherwise the comparison above could pass on two
    // undefined names.
    EXPECT_NE(robot->Name(), SItemInfo::kUndefinedName);
    EXPECT_EQ(robot->Vehicle().Hardness(), robot->Vehicle().Hardness(live));
    EXPECT_EQ(robot->CalcStartUpgradePrice(), robot->CalcStartUpgradePrice(live));
    EXPECT_EQ(robot->CalcUpgradeTimeSec(1), robot->CalcUpgradeTimeSec(live, 1));
    EXPECT_EQ(robot->IsCanUpgrade(100), robot->IsCanUpgrade(live, 100));
    EXPECT_EQ(robot->CalcEndUpgradePrice(5), robot->CalcEndUpgradePrice(live, 5));
}

// In skin_id and link_item_id, -1 marks the column null. In count it is an ordinary value, and a
// negative upgrade_level is one too, so neither may be turned into null.
TEST(SItemInfo, ToDbItemNullMarks) {
    auto item = Weapon(5, 57);
    item->m_upgradeLevel = -3;
    item->m_count = -1;
    auto row = item->ToDbItem(0);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->storage_id);  // for the caller to fill
    struct Col {
        const char* name;
        // Refers to the column inside row, which therefore has to outlive the table.
        const SD::VInt& col;
        int32_t value;
        bool isNull;
    } cols[] = {
        {"id", row->id, 5, false},
        {"vehicle_id", row->vehicle_id, 0, false},
        {"upgrade_level", row->upgrade_level, -3, false},
        {"weapon_id", row->weapon_id, 57, false},
        {"custom_item_id", row->custom_item_id, 0, false},
        {"count", row->count, -1, false},
        {"skin_id", row->skin_id, -1, true},
        {"link_item_id", row->link_item_id, -1, true},
        {"link_item_slot_id", row->link_item_slot_id, 0, false},
    };
    for (const auto& c : cols) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.col);
        // A null column still holds its number, so reading it back gives -1 and not 0.
        EXPECT_EQ(c.col->Value(), c.value);
        EXPECT_EQ(c.col->IsNull(), c.isNull);
    }
    // A positive argument replaces the item's id in the row. With 0 or a negative one, such as -2,
    // the row keeps the item's own id 5.
    EXPECT_EQ(item->ToDbItem(7)->id->Value(), 7);
    EXPECT_EQ(item->ToDbItem(-2)->id->Value(), 5);
    auto robot = Robot(1, 12);
    // A weapon id of -1 becomes null as well, while a weapon id of 0 in a row stays an ordinary
    // value.
    robot->m_weaponId = -1;
    EXPECT_TRUE(robot->ToDbItem(0)->weapon_id->IsNull());
    EXPECT_FALSE(robot->ToDbItem(0)->vehicle_id->IsNull());
}

// The row is copied number by number, whatever the null marks say, and a column that was not set
// reads as 0.
TEST(SItemInfo, FromItemRowAndClearLink) {
    SD::item row;
    row.id = I(8);
    row.storage_id = I(77);
    row.vehicle_id = I(12);
    row.upgrade_level = I(-2);
    row.weapon_id = Zoz2Od::MakeVariant<int32_t>(-1, true);  // null values are taken too
    row.count = I(3);
    row.skin_id = I(-1);
    row.link_item_id = I(4);
    row.link_item_slot_id = I(101);
    SItemInfo item(row);  // custom_item_id absent: 0
    EXPECT_EQ(item.m_id, 8);
    EXPECT_EQ(item.m_vehicleId, 12);
    EXPECT_EQ(item.m_upgradeLevel, -2);
    EXPECT_EQ(item.m_weaponId, -1);
    EXPECT_EQ(item.m_customItemId, 0);
    EXPECT_EQ(item.m_count, 3);
    EXPECT_EQ(item.m_skinId, -1);
    EXPECT_EQ(item.m_linkItemId, 4);
    EXPECT_EQ(item.m_linkItemSlotId, 101);
    // Goes from item to row and back. The -1 in weapon_id and skin_id is marked null on the way
    // and must still return as -1, which works because null columns keep their value.
    ExpectSame(SItemInfo(*item.ToDbItem(0)), item);

    // The two link fields have different resting values: -1 for the item and 0 for the slot. Code
    // that tests whether an item is mounted must not mix them up.
    item.ClearLink();
    EXPECT_EQ(item.m_linkItemId, -1);
    EXPECT_EQ(item.m_linkItemSlotId, 0);
}

}  // namespace
