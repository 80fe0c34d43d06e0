// Column values: absent versus present, spot checks of rows and floats.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <tuple>

#include "tests/database/builtin/BuiltinFixture.h"

namespace {

using namespace BuiltinTest;

// Calls f(columnName, column) for every column of row.
template <class Row, class F>
void ForEachColumn(const Row& row, F&& f) {
    // The row type describes its own columns as a tuple of members; std::apply unpacks it and the
    // comma fold calls f once per member, in tuple order. Column types differ within a row, so f
    // has to be generic, like the auto lambda used below.
    std::apply([&](const auto&... m) { (f(m.name, m.Get(row)), ...); }, Row::VorbMembers());
}

// A built-in row says "no value" by leaving the column out, so a column that is present with its
// NULL flag set counts as an error in the data.
TEST(BuiltinColumns, NoColumnIsPresentAsNull) {
    const SD::Data& d = Builtin();
    // Both counters have to end above zero, which proves that the walk met both kinds of column
    // and did not pass by visiting nothing.
    size_t present = 0, absent = 0;
    auto walk = [&](const char* table, const auto& map) {
        // Not a structured binding: clang 14 cannot capture one in a lambda.
        for (const auto& entry : map) {
            const auto& key = entry.first;
            const auto& row = entry.second;
            // The row is dereferenced next. A fatal failure inside a lambda returns only from that
            // lambda, so the rest of this table is skipped while the walk goes on with the next
            // one.
            ASSERT_TRUE(row) << table << " " << key;
            ForEachColumn(*row, [&](const char* column, const auto& col) {
                // An absent column holds no object to ask, so it must be counted and left before
                // the IsNull call.
                if (!col) {
                    ++absent;
                    return;
                }
                ++present;
                EXPECT_FALSE(col->IsNull()) << table << " " << key << " " << column;
            });
        }
    };
// The table name serves twice: as text for the failure message and as the member of d to walk. A
// table added to RC_STATIC_DATA_TABLES is therefore covered without a change here.
#define RC_WALK(name) walk(#name, *d.name);
    RC_STATIC_DATA_TABLES(RC_WALK)
#undef RC_WALK
    EXPECT_GT(present, 0u);
    EXPECT_GT(absent, 0u);
}

TEST(BuiltinColumns, AbsentAndPresentEmpty) {
    const SD::Data& d = Builtin();
    // A present empty description, not an absent one.
    for (int64_t id : {1, 5, 6, 7, 8, 9, 14, 15, 16}) {
        // The checks go from outside in: the column exists, its text exists, and the text has no
        // characters. On the wire these differ too: an absent column is 01, a present empty text
        // is 00 40 00.
        ASSERT_TRUE(d.weapon->At(id)->description) << id;
        ASSERT_TRUE(d.weapon->At(id)->description->Value().has_value()) << id;
        EXPECT_EQ(Text(d.weapon->At(id)->description), "") << id;
    }
    EXPECT_EQ(Text(d.weapon->At(2)->description), "Targets cannot walk for 3 seconds");

    // The second effect exists only where it is given.
    for (const auto& [id, row] : *d.bullet) {
        // The comparison works both ways: a bullet outside these three that gains a second effect
        // fails just as one of the three that loses it.
        const bool second = id == 2 || id == 10 || id == 16;
        EXPECT_EQ(static_cast<bool>(row->interactor2_id), second) << id;
        // These two columns are filled for every bullet, with or without a second effect, so only
        // interactor2_id tells whether there is one. Bullet 1 below shows it with a present power2
        // of 0.
        ASSERT_TRUE(row->power2 && row->interactor2_time) << id;
    }
    EXPECT_EQ(d.bullet->At(2)->interactor2_id->Value(), 9);
    EXPECT_EQ(d.bullet->At(10)->interactor2_id->Value(), 9);
    EXPECT_EQ(d.bullet->At(16)->interactor2_id->Value(), 8);
    EXPECT_EQ(d.bullet->At(1)->power2->Value(), 0.0f);

    // The columns have different element types, so each is reduced to its presence flag to fit
    // into one array.
    struct Absent {
        const char* what;
        bool present;
    };
    const auto& box = *d.box_item->At(1);
    const auto& daily = *d.daily_reward->At(6);
    const auto& account = *d.account_daily_reward->At(1);
    const auto& level = *d.levelup->At(3);
    const auto& robot = *d.vehicle->At(2);
    const Absent absent[] = {
        {"box_item.weapon_id", bool(box.weapon_id)},
        {"box_item.custom_item_id", bool(box.custom_item_id)},
        {"box_item.vehicle_id", bool(box.vehicle_id)},
        {"box_item.add_gold", bool(box.add_gold)},
        {"box_item.add_money", bool(box.add_money)},
        {"box_item.add_vip_minutes", bool(box.add_vip_minutes)},
        {"daily_reward.weapon_id", bool(daily.weapon_id)},
        {"daily_reward.custom_item_id", bool(daily.custom_item_id)},
        {"daily_reward.vehicle_id", bool(daily.vehicle_id)},
        {"daily_reward.add_gold", bool(daily.add_gold)},
        {"account_daily_reward.day0", bool(account.day0)},
        {"account_daily_reward.day7", bool(account.day7)},
        {"levelup.reward_weapon_1", bool(level.reward_weapon_1)},
        {"levelup.reward_weapon_4", bool(level.reward_weapon_4)},
        {"vehicle.armored_weapon_id", bool(robot.armored_weapon_id)},
        {"vehicle.armored_weapon_sec_id", bool(robot.armored_weapon_sec_id)},
        {"vehicle_slots.shop_weapon_id", bool(d.vehicle_slots->At(305)->shop_weapon_id)},
        {"custom_item.weapon_id", bool(d.custom_item->At(30)->weapon_id)},
    };
    for (const auto& a : absent) EXPECT_FALSE(a.present) << a.what;

    // Zero values next to them are present.
    EXPECT_EQ(box.count->Value(), 1);
    // A chance of 0 is stored as a value. Code that tests the column for presence gets true here,
    // unlike for the absent columns above.
    EXPECT_EQ(box.chance->Value(), 0.0f);
    EXPECT_EQ(daily.add_money->Value(), 30);
    EXPECT_EQ(daily.count->Value(), 0);
    EXPECT_EQ(account.account_id->Value(), 584u);
    // The count is present at 0 although reward_weapon_1 of the same row is absent, so a reader
    // has to test the weapon column before using it, not infer its presence from the count.
    EXPECT_EQ(level.reward_weapon_1_count->Value(), 0);
    EXPECT_EQ(level.box_gold_mult->Value(), 1.0f);
}

TEST(BuiltinColumns, UpgradeLadders) {
    const auto& t = *Builtin().weapon_upgrade;
    // The id is the weapon id times 100 plus the level, so 1608 is weapon 16 at level 8.
    struct Case {
        int64_t id;
        float power, power2;
        int32_t price, time, minLevel;
    };
    // First and last rows of several ladders; times walk the 18-step ladder
    // from each weapon's own first step.
    const Case cases[] = {
        {101, 3.0f, 0.0f, 100, 300, 1},      {118, 55.0f, 0.0f, 2900, 68700, 7},
        {201, 80.0f, 0.0f, 5200, 7560, 7},   {204, 336.0f, 0.0f, 9000, 19500, 7},
        {401, 207.0f, 0.0f, 2200, 1140, 4},  {407, 1628.0f, 0.0f, 6500, 7560, 7},
        {501, 449.0f, 0.0f, 1400, 14220, 7}, {506, 807.0f, 0.0f, 3508, 68700, 7},
        {601, 35.0f, 0.0f, 200, 600, 2},     {616, 349.0f, 0.0f, 2500, 68700, 7},
        {1301, 108.0f, 0.0f, 2800, 2160, 5}, {1306, 727.0f, 0.0f, 7000, 10380, 7},
        {1405, 28.0f, 0.0f, 700, 7560, 6},   {1512, 287.0f, 0.0f, 1000, 10380, 7},
        {1601, 37.0f, 111.0f, 800, 7560, 6}, {1608, 86.0f, 259.0f, 3000, 68700, 7},
        {1801, 5.0f, 0.0f, 1700, 600, 3},    {1808, 44.0f, 0.0f, 6000, 5520, 7},
        {1901, -0.02f, 0.0f, 3800, 4020, 6}, {1905, -0.1f, 0.0f, 8000, 14220, 7},
    };
    for (const auto& c : cases) {
        const auto& row = *t.At(c.id);
        // There is no tolerance here: the stored value must equal the float literal exactly, which
        // holds for -0.02f only if the row was rounded to the same float.
        EXPECT_EQ(row.power->Value(), c.power) << c.id;
        EXPECT_EQ(row.power2->Value(), c.power2) << c.id;
        EXPECT_EQ(row.price->Value(), c.price) << c.id;
        EXPECT_EQ(row.time->Value(), c.time) << c.id;
        EXPECT_EQ(row.min_player_level->Value(), c.minLevel) << c.id;
    }
    // power2 is zero outside weapon 16.
    for (const auto& [id, row] : t)
        if (id / 100 != 16) {
            // Integer division drops the level from the id: 1608 / 100 gives 16 and is skipped,
            // 1512 / 100 gives 15 and is checked.
            EXPECT_EQ(row->power2->Value(), 0.0f) << id;
        }
}

// Most decimals have no exact float, so the test pins the rounding. For 0.3 the fraction bits come
// to 1677721.6, which rounds up to 1677722 or 0x19999A and gives 0x3E99999A; cutting off instead
// would end in 99.
TEST(BuiltinColumns, FloatsAreTheNearestFloats) {
    const SD::Data& d = Builtin();
    struct Case {
        const char* what;
        float got;
        uint32_t bits;
    };
    // Some cases are exact in binary, such as 5.5, 15 and 3.5, and the others need rounding. The
    // negative ones also cover the sign bit: -1 is 0xBF800000, where 1 is 0x3F800000.
    const Case cases[] = {
        {"weapon 1 cooldown 0.3", d.weapon->At(1)->cooldown->Value(), 0x3E99999Au},
        {"weapon 14 cooldown 0.35", d.weapon->At(14)->cooldown->Value(), 0x3EB33333u},
        {"weapon 14 reload_time 5.5", d.weapon->At(14)->reload_time->Value(), 0x40B00000u},
        {"weapon 9 reload_time 1.2", d.weapon->At(9)->reload_time->Value(), 0x3F99999Au},
        {"weapon 9 scatter 15", d.weapon->At(9)->scatter->Value(), 0x41700000u},
        {"bullet 19 power -0.15", d.bullet->At(19)->power->Value(), 0xBE19999Au},
        {"bullet 10 interactor2_time 3.5", d.bullet->At(10)->interactor2_time->Value(), 0x40600000u},
        {"bullet 4 life_time -1", d.bullet->At(4)->life_time->Value(), 0xBF800000u},
        {"npc 5 accuracy 0.8", d.npc->At(5)->accuracy->Value(), 0x3F4CCCCDu},
        {"clan_booster 1 power 0.03", d.clan_booster->At(1)->power->Value(), 0x3CF5C28Fu},
        {"level2killxp 6.2 0.05", d.level2killxp->At(6)->target_level_2->Value(), 0x3D4CCCCDu},
        {"weapon_upgrade 1902 power -0.04", d.weapon_upgrade->At(1902)->power->Value(), 0xBD23D70Au},
    };
    // Comparing bit patterns is stricter than comparing floats, which would treat 0.0 and -0.0 as
    // equal.
    for (const auto& c : cases) EXPECT_EQ(std::bit_cast<uint32_t>(c.got), c.bits) << c.what;
}

TEST(BuiltinColumns, SpotRows) {
    const SD::Data& d = Builtin();
    const auto& w15 = *d.weapon->At(15);
    EXPECT_EQ(Text(w15.name), "MLRS");
    EXPECT_EQ(w15.bullet_id->Value(), 15);
    // The -1 is an ordinary present value, not a way of writing an absent column.
    EXPECT_EQ(w15.bullets_storage->Value(), -1);
    EXPECT_EQ(w15.shoot_delay->Value(), 1.0f);
    EXPECT_EQ(w15.weapon_slot_type_id->Value(), 8);
    EXPECT_EQ(w15.weapon_upgrade_type_id->Value(), 1);
    EXPECT_EQ(d.weapon->At(18)->bullets_count->Value(), -1);
    EXPECT_EQ(d.weapon->At(3)->is_hard_price->Value(), 1);

    const auto& b15 = *d.bullet->At(15);
    EXPECT_EQ(b15.trajectory_id->Value(), 4);
    EXPECT_EQ(b15.explosion_radius->Value(), 30.0f);
    EXPECT_EQ(b15.life_time_random->Value(), 0.0f);

    const auto& r3 = *d.vehicle->At(3);
    EXPECT_EQ(Text(r3.name), "SHR-53");
    EXPECT_EQ(r3.speed->Value(), 90);
    EXPECT_EQ(r3.hardness->Value(), 16000);
    EXPECT_EQ(r3.view_id->Value(), 1);
    EXPECT_EQ(d.vehicle_upgrade->At(303)->time->Value(), 133500);
    EXPECT_EQ(d.vehicle_slots->At(203)->weapon_slot_type_id->Value(), 8);

    // Hats: price and hard flag follow the grade, with the helmets apart.
    struct Hat {
        // Among the graded rows, grade 0 costs 20, grade 1 costs 100 and grade 2 costs 150. The
        // parts do not follow the grade: rows 32, 33 and 53 all have grade 0 but need 2, 5 and 15.
        int64_t id;
        int32_t grade, price, hard, parts;
    };
    const Hat hats[] = {{30, 1, 100, 1, 20},  {32, 0, 20, 1, 2},    {33, 0, 20, 1, 5},   {37, 2, 150, 1, 10},
                        {45, 1, 100, 1, 15},  {53, 0, 20, 1, 15},   {70, 1, 100, 1, 20}, {79, 1, 100, 1, 15},
                        {80, -1, 100, 0, 10}, {83, -1, 100, 1, 10}, {84, -1, 100, 0, 10}};
    for (const auto& h : hats) {
        const auto& row = *d.custom_item->At(h.id);
        EXPECT_EQ(row.grade->Value(), h.grade) << h.id;
        EXPECT_EQ(row.price->Value(), h.price) << h.id;
        EXPECT_EQ(row.is_hard_price->Value(), h.hard) << h.id;
        EXPECT_EQ(row.parts_to_craft->Value(), h.parts) << h.id;
        // Type and can_buy are the same for every row listed, so they are constants here and not
        // fields of Hat.
        EXPECT_EQ(row.type->Value(), 1) << h.id;
        EXPECT_EQ(row.can_buy->Value(), 0) << h.id;
    }

    EXPECT_EQ(Text(d.reward_info->At(100)->name), "kill player");
    EXPECT_EQ(d.reward_info->At(1)->rating->Value(), 20);
    EXPECT_EQ(d.levelup->At(7)->xp->Value(), 100000);
    EXPECT_EQ(Text(d.levelup->At(7)->name), "7");
    EXPECT_EQ(d.clan_level->At(7)->cost->Value(), 10000);
    EXPECT_EQ(d.box->At(404)->is_hard_price->Value(), 1);
    EXPECT_EQ(d.box->At(6)->gold_max->Value(), 2720);
    EXPECT_EQ(d.exp_info->At(7)->gold_looser->Value(), 80);
    EXPECT_EQ(d.interactor->At(8)->is_damage->Value(), 1);
    EXPECT_EQ(d.weapon_loot->At(1)->low->Value(), 1);
}

TEST(BuiltinColumns, StorePacksNameRealContent) {
    const SD::Data& d = Builtin();
    for (const auto& [id, row] : *d.gem_packs) {
        EXPECT_FALSE(Text(row->store_id).empty()) << id;
        EXPECT_GT(row->count->Value(), 0) << id;
    }
    // Every item a pack names exists among the built-in rows (-1: no item).
    for (const auto& [id, row] : *d.bundles) {
        EXPECT_FALSE(Text(row->store_id).empty()) << id;
        // The array holds the addresses of the columns, so nothing is copied: *col is the column
        // and (*col)->Value() the id in it.
        for (const auto* col : {&row->customitem_id1, &row->customitem_id2, &row->customitem_id3}) {
            // An unused place in a bundle is a present -1, so an absent column is a failure, and
            // it has to stop the test before the column is dereferenced.
            ASSERT_TRUE(*col) << id;
            if ((*col)->Value() != -1) {
                EXPECT_TRUE(d.custom_item->ContainsKey((*col)->Value())) << id;
            }
        }
        for (const auto* col : {&row->weapon_id1, &row->weapon_id2, &row->weapon_id3, &row->weapon_id4}) {
            ASSERT_TRUE(*col) << id;
            if ((*col)->Value() != -1) {
                // The id is looked up in the table that its column refers to, so removing a weapon
                // row that a bundle still names fails here.
                EXPECT_TRUE(d.weapon->ContainsKey((*col)->Value())) << id;
            }
        }
        for (const auto* col : {&row->vehicle_id1, &row->vehicle_id2, &row->vehicle_id3}) {
            ASSERT_TRUE(*col) << id;
            if ((*col)->Value() != -1) {
                EXPECT_TRUE(d.vehicle->ContainsKey((*col)->Value())) << id;
            }
        }
    }
}

}  // namespace
