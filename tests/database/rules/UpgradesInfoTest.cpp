// Upgrade levels, rows, the weapon's rows at a level and the start price and
// duration, over the built-in rows and over hand-made containers.
#include <gtest/gtest.h>

#include "database/StaticDb.h"
#include "database/rules/VehicleUpgradesInfo.h"
#include "database/rules/WeaponUpgradesInfo.h"
#include "tests/database/rules/RulesFixture.h"

namespace {

using namespace RulesFixture;
using MMO::DbProxy::StaticDb;
using SD::VehicleUpgradesInfo;
using SD::WeaponUpgradesInfo;

// Checks how upgrade rows are found for vehicles and weapons and how they change a weapon's
// bullet, price and duration. Lookups go through an index by owner and level, so hand-made
// containers must call IndexUpgradeTables after their rows are added. A stored level of -n means
// that an upgrade to n is running: effects then use level n - 1, while price and time use n. Level
// 0 is answered with a made-up zero row, and a level without a row gives nullptr or an empty
// optional.
TEST(VehicleUpgradesInfo, BuiltinLevels) {
    struct Case {
        // Vehicle 99 has no upgrade rows, and its maximum is 0 rather than an error.
        int32_t vehicle, max;
    } cases[] = {{1, 3}, {2, 3}, {3, 3}, {99, 0}};
    for (const Case& c : cases) EXPECT_EQ(VehicleUpgradesInfo::SelectMaxUpgradeLevel(c.vehicle), c.max);

    auto r = VehicleUpgradesInfo::SelectUpgradeRec(2, 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id->Value(), 202);
    EXPECT_EQ(r->add_hardness->Value(), 1089);
    EXPECT_EQ(VehicleUpgradesInfo::SelectUpgradeRec(1, 4), nullptr);
    // The row lookup takes a plain level: a negative one finds nothing and is not read as a
    // running upgrade.
    EXPECT_EQ(VehicleUpgradesInfo::SelectUpgradeRec(1, -1), nullptr);
}

TEST(VehicleUpgradesInfo, ZeroRowAlsoWithoutRows) {
    // Vehicle 1 has upgrade rows and 99 has none; both must get the same zero row.
    for (int32_t vehicle : {1, 99}) {
        auto zero = VehicleUpgradesInfo::SelectUpgradeRec(vehicle, 0);
        ASSERT_TRUE(zero);
        // A column is a pointer that may be empty, so it is tested before its value is read.
        ASSERT_TRUE(zero->add_hardness && zero->time);
        EXPECT_EQ(zero->add_hardness->Value(), 0);
        // Present with the value 0, which differs both from a NULL value and from an absent column
        // such as those checked below.
        EXPECT_FALSE(zero->add_hardness->IsNull());
        EXPECT_EQ(zero->time->Value(), 0);
        EXPECT_FALSE(zero->id || zero->price || zero->level || zero->min_player_level);
    }
    EXPECT_EQ(VehicleUpgradesInfo::SelectUpgradeRec(99, 1), nullptr);
}

TEST(WeaponUpgradesInfo, BuiltinLevels) {
    struct Case {
        int32_t weapon, max;
    } cases[] = {{1, 18}, {2, 4}, {3, 0}, {16, 8}, {19, 5}, {12, 0}, {500, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(WeaponUpgradesInfo::SelectMaxUpgradeLevel(c.weapon), c.max) << c.weapon;

    auto r = WeaponUpgradesInfo::SelectUpgradeRec(16, 8);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id->Value(), 1608);
    EXPECT_FLOAT_EQ(r->power2->Value(), 259.0f);
    EXPECT_EQ(WeaponUpgradesInfo::SelectUpgradeRec(16, 9), nullptr);
    // As for vehicles, -2 is not translated to a running upgrade here.
    EXPECT_EQ(WeaponUpgradesInfo::SelectUpgradeRec(16, -2), nullptr);

    auto zero = WeaponUpgradesInfo::SelectUpgradeRec(3, 0);
    ASSERT_TRUE(zero && zero->power && zero->power2 && zero->time);
    EXPECT_EQ(zero->power->Value(), 0.0f);
    EXPECT_FALSE(zero->price || zero->upgrade_level);
}

TEST(WeaponUpgradesInfo, GapInLevelsGivesNoRow) {
    SD::Data d;
    // Levels 1 and 3 exist and 2 does not. The maximum is the highest level, 3, and not the number
    // of rows, so a level below the maximum can still lack a row.
    PutWeaponUpgrade(d, 1, 7, 1, 1.0f, 0.0f, 10, 60);
    PutWeaponUpgrade(d, 2, 7, 3, 3.0f, 0.0f, 30, 180);
    d.IndexUpgradeTables();
    EXPECT_EQ(WeaponUpgradesInfo::SelectMaxUpgradeLevel(d, 7), 3);
    EXPECT_EQ(WeaponUpgradesInfo::SelectUpgradeRec(d, 7, 2), nullptr);
    EXPECT_EQ(WeaponUpgradesInfo::SelectUpgradeRec(d, 7, 3)->id->Value(), 2);
}

// A weapon of upgrade type `type` with levels 1 to 3 and its bullet.
struct WeaponFixture {
    SD::Data d;
    std::shared_ptr<const SD::weapon> w;
    std::shared_ptr<const SD::bullet> b;

    // The weapon's upgrade type decides which bullet columns grow: 1 adds the row's power and
    // power2 to the bullet's power and power2, 2 adds them to the two interactor times. Other
    // types add nothing.
    explicit WeaponFixture(int32_t type) {
        w = Put(d.weapon, 5, [&](SD::weapon& r) {
            r.id = I(5);
            r.bullet_id = I(50);
            r.weapon_upgrade_type_id = I(type);
        });
        b = Put(d.bullet, 50, [](SD::bullet& r) {
            r.id = I(50);
            r.power = F(100.0f);
            r.power2 = F(10.0f);
            r.interactor_time = F(2.0f);
            r.interactor2_time = Zoz2Od::MakeVariant<float>(0.5f, true);  // present but NULL
        });
        // Power grows by 1.5 and power2 by 0.25 per level, so a wrong level shows in the sums.
        // These amounts and their sums are exact in binary, which allows exact comparison.
        PutWeaponUpgrade(d, 501, 5, 1, 1.5f, 0.25f, 100, 60);
        PutWeaponUpgrade(d, 502, 5, 2, 3.0f, 0.5f, 200, 120);
        PutWeaponUpgrade(d, 503, 5, 3, 4.5f, 0.75f, 300, 240);
        // Has to follow the rows above, since the index lookups do not see rows that were not
        // indexed.
        d.IndexUpgradeTables();
    }
};

TEST(WeaponUpgradesInfo, ApplyUpgradesByStoredLevel) {
    struct Case {
        int32_t type;
        // The level as an item stores it. For type 1, -3 uses level 2: 100 + 3 is 103 and 10 + 0.5
        // is 10.5. For type 2, 3 gives 2 + 4.5 = 6.5 and 0.5 + 0.75 = 1.25. INT32_MIN has no
        // positive counterpart in 32 bits, so it must be turned into a level without plain
        // negation.
        int32_t stored;
        float power, power2, time, time2;
    } cases[] = {
        {1, 0, 100.0f, 10.0f, 2.0f, 0.5f},
        {1, 2, 103.0f, 10.5f, 2.0f, 0.5f},
        // Running towards 3: level 2 holds.
        {1, -3, 103.0f, 10.5f, 2.0f, 0.5f},
        // Running towards 1: level 0, the bullet as it was.
        {1, -1, 100.0f, 10.0f, 2.0f, 0.5f},
        {2, 3, 100.0f, 10.0f, 6.5f, 1.25f},
        {2, -2, 100.0f, 10.0f, 3.5f, 0.75f},
        // Other kinds change nothing.
        {0, 3, 100.0f, 10.0f, 2.0f, 0.5f},
        {7, 3, 100.0f, 10.0f, 2.0f, 0.5f},
        // Above the maximum there is no row: nothing is added.
        {1, 4, 100.0f, 10.0f, 2.0f, 0.5f},
        {1, -9, 100.0f, 10.0f, 2.0f, 0.5f},
        {1, INT32_MIN, 100.0f, 10.0f, 2.0f, 0.5f},
    };
    for (const Case& c : cases) {
        WeaponFixture f(c.type);
        // The call replaces these pointers with new rows, so it gets copies and the fixture keeps
        // the originals for comparison.
        auto w = f.w;
        auto b = f.b;
        WeaponUpgradesInfo::ApplyUpgrades(f.d, 5, c.stored, w, b);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " level " << c.stored);
        // New rows every time, the stored ones untouched.
        EXPECT_NE(w, f.w);
        EXPECT_NE(b, f.b);
        // The column objects must be new as well. A copy that shared them would write the sum into
        // the stored row.
        EXPECT_NE(b->power.get(), f.b->power.get());
        EXPECT_EQ(b->power->Value(), c.power);
        EXPECT_EQ(b->power2->Value(), c.power2);
        EXPECT_EQ(b->interactor_time->Value(), c.time);
        EXPECT_EQ(b->interactor2_time->Value(), c.time2);
        EXPECT_EQ(f.b->power->Value(), 100.0f);
        EXPECT_EQ(f.b->interactor_time->Value(), 2.0f);
        // The table must still hold the same object, not a replacement under the same key.
        EXPECT_EQ(f.d.bullet->At(50), f.b);
        EXPECT_EQ(w->id->Value(), 5);
        // A sum is stored as a value, which clears NULL.
        EXPECT_EQ(b->interactor2_time->IsNull(), c.type != 2 || c.time2 == 0.5f);
    }
}

TEST(WeaponUpgradesInfo, ApplyUpgradesByItemMapsARunningUpgrade) {
    WeaponFixture f(1);
    SD::item running;
    running.weapon_id = I(5);
    // The item form takes weapon and level from the item: -3 means level 2 is in force, so 3 is
    // added to 100.
    running.upgrade_level = I(-3);
    auto w = f.w;
    auto b = f.b;
    WeaponUpgradesInfo::ApplyUpgrades(f.d, running, w, b);
    EXPECT_EQ(b->power->Value(), 103.0f);

    // An item without a level column reads as never upgraded.
    SD::item bare;
    // The first call replaced both pointers, so they are set back; otherwise the second would
    // start from a power of 103.
    w = f.w;
    b = f.b;
    WeaponUpgradesInfo::ApplyUpgrades(f.d, bare, w, b);
    EXPECT_EQ(b->power->Value(), 100.0f);
    // Even when nothing is added the caller gets a copy, so it can rely on not holding the stored
    // row.
    EXPECT_NE(b, f.b);
}

TEST(WeaponUpgradesInfo, ApplyUpgradesOnBuiltinRows) {
    auto& db = StaticDb::Instance();
    // The type is spelled out because the call assigns to this pointer; the table's own entry must
    // not be touched.
    std::shared_ptr<const SD::weapon> w = db.weapon->At(16);
    std::shared_ptr<const SD::bullet> b = db.bullet->At(16);
    WeaponUpgradesInfo::ApplyUpgrades(16, 8, w, b);
    EXPECT_EQ(b->power->Value(), 289.0f + 86.0f);
    EXPECT_EQ(b->power2->Value(), 866.0f + 259.0f);
    // The built-in rows are shared by other tests in the process, so a change here would spread
    // beyond this one.
    EXPECT_EQ(db.bullet->At(16)->power->Value(), 289.0f);
}

TEST(WeaponUpgradesInfo, ApplyUpgradesWithAbsentRows) {
    WeaponFixture f(1);
    // Without a weapon row there is no upgrade type to read. The bullet comes back with 100,
    // although level 2 would have made it 103.
    std::shared_ptr<const SD::weapon> w;
    auto b = f.b;
    WeaponUpgradesInfo::ApplyUpgrades(f.d, 5, 2, w, b);
    EXPECT_EQ(w, nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->power->Value(), 100.0f);
}

TEST(WeaponUpgradesInfo, DeepCopies) {
    WeaponFixture f(1);
    EXPECT_EQ(WeaponUpgradesInfo::WeaponRecCopy(nullptr), nullptr);
    EXPECT_EQ(WeaponUpgradesInfo::BulletRecCopy(nullptr), nullptr);
    auto b = WeaponUpgradesInfo::BulletRecCopy(f.b);
    ASSERT_TRUE(b);
    EXPECT_NE(b->power.get(), f.b->power.get());
    EXPECT_EQ(b->power->Value(), 100.0f);
    // The NULL mark is copied along with the value, and the absent name below stays absent instead
    // of turning into an empty text.
    EXPECT_TRUE(b->interactor2_time->IsNull());
    EXPECT_FALSE(b->name);
}

TEST(WeaponUpgradesInfo, StartPriceAndTime) {
    WeaponFixture f(1);
    auto item = [](int32_t weaponId, int32_t level) {
        SD::item r;
        r.weapon_id = I(weaponId);
        r.upgrade_level = I(level);
        return r;
    };
    struct PriceCase {
        // An asked level of -1 means the item's own level, with a running upgrade read as its
        // target. Any other asked level wins over the stored one: stored 2 with asked 1 costs 100.
        int32_t stored, asked;
        // Level 0 costs 0, while an empty optional means that there is no such level; callers have
        // to keep the two apart.
        std::optional<int32_t> price;
    } prices[] = {
        {-3, -1, 300},  // running towards 3: its price
        {2, 3, 300},   {0, 0, 0},
        {2, 1, 100},   {2, 4, std::nullopt},  // above the maximum: no price
        {0, -1, 0},    {INT32_MIN, -1, std::nullopt},
    };
    for (const PriceCase& c : prices)
        EXPECT_EQ(WeaponUpgradesInfo::CalcStartPrice(f.d, item(5, c.stored), c.asked), c.price)
            << c.stored << " " << c.asked;
    // Weapon 6 has no upgrade rows in this container, so level 1 has no price.
    EXPECT_EQ(WeaponUpgradesInfo::CalcStartPrice(f.d, item(6, 0), 1), std::nullopt);

    struct TimeCase {
        int32_t stored;
        // A running upgrade takes its target's duration: -2 gives the 120 seconds of level 2,
        // although level 1 is the one in effect meanwhile.
        std::optional<int32_t> time;
    } times[] = {{0, 0}, {-2, 120}, {3, 240}, {-4, std::nullopt}, {7, std::nullopt}};
    for (const TimeCase& c : times)
        EXPECT_EQ(WeaponUpgradesInfo::CalcTimeSeconds(f.d, item(5, c.stored)), c.time) << c.stored;
    // Returns the stored number with its sign, so the caller can still see that an upgrade is
    // running.
    EXPECT_EQ(WeaponUpgradesInfo::GetUpgradeLevel(item(5, -3)), -3);
}

TEST(WeaponUpgradesInfo, TableScanIgnoresTheIndex) {
    SD::Data d;
    PutWeaponUpgrade(d, 1, 9, 1, 1.0f, 0.0f, 10, 60);
    // Not indexed: the scan still finds it, the index lookups do not.
    EXPECT_EQ(WeaponUpgradesInfo::GetWeaponUpgradeDbRow(d, 9, 1)->id->Value(), 1);
    EXPECT_EQ(WeaponUpgradesInfo::SelectUpgradeRec(d, 9, 1), nullptr);
    // The scan returns stored rows and makes up no zero row, unlike SelectUpgradeRec.
    EXPECT_EQ(WeaponUpgradesInfo::GetWeaponUpgradeDbRow(d, 9, 0), nullptr);
    EXPECT_EQ(WeaponUpgradesInfo::GetWeaponUpgradeDbRow(StaticDb::Instance(), 1, 18)->price->Value(), 2900);
}

}  // namespace
