// Insertion orders, which are the tables' iteration orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/database/builtin/BuiltinFixture.h"

namespace {

using namespace BuiltinTest;

// Pairs each key with its row's name in iteration order, so one comparison checks the ids, the
// spelling and the order together. Text dereferences the name column, so the name must be present
// in the rows of a table passed here.
template <class Map>
std::vector<std::pair<int64_t, std::string>> Names(const Map& table) {
    std::vector<std::pair<int64_t, std::string>> v;
    for (const auto& [key, row] : table) v.emplace_back(key, Text(row->name));
    return v;
}
using NameList = std::vector<std::pair<int64_t, std::string>>;

TEST(BuiltinOrder, NameTables) {
    const SD::Data& d = Builtin();
    struct Case {
        const char* table;
        NameList got;
        NameList want;
    };
    // The got lists are read from the tables while this array is built, before the first
    // comparison. A sorted container would hide what is tested here: bullet_type has to come out
    // as 2, 3, 1, because mine, ray and simple are in that order by name.
    const Case cases[] = {
        // Alphabetical by name, not by id.
        {"bullet_type", Names(*d.bullet_type), {{2, "mine"}, {3, "ray"}, {1, "simple"}}},
        {"weapon_type", Names(*d.weapon_type), {{3, "guided"}, {4, "passive"}, {1, "simple"}, {2, "vulcan"}}},
        {"weapon_slot_type",
         Names(*d.weapon_slot_type),
         {{5, "armor_body"},
          {4, "armor_head"},
          {0, "auto"},
          {3, "grenade"},
          {2, "melee"},
          {6, "module"},
          {1, "pistol"},
          {8, "up_midle"}}},
        {"weapon_upgrade_type",
         Names(*d.weapon_upgrade_type),
         {{2, "ADD_INTERACTOR_LIFE_TIME"}, {1, "ADD_INTERACTOR_POWER"}}},
        // By id.
        {"bullet_trajectory",
         Names(*d.bullet_trajectory),
         {{0, "Line"},
          {1, "Homing missiles"},
          {2, "Nuke missle"},
          {3, "Morta"},
          {4, "Grenate"},
          {5, "MLRS"}}},
        {"damage_type",
         Names(*d.damage_type),
         {{1, "KINETIC"}, {2, "THERMAL"}, {3, "EXPLOSION"}, {4, "ENERGY"}, {5, "DIRECT"}}},
        {"custom_item_type", Names(*d.custom_item_type), {{1, "HAT"}, {2, "WEAPON_SKIN"}}},
        {"clan_booster_type",
         Names(*d.clan_booster_type),
         {{1, "MULT_MAX_HP"}, {2, "MULT_SPEED"}, {3, "MULT_DAMAGE"}}},
        {"clan_request_type", Names(*d.clan_request_type), {{1, "Join to clan"}}},
        {"region",
         Names(*d.region),
         {{0, "North America"},
          {1, "Europe"},
          {2, "Soviet Union"},
          {3, "Asia"},
          {4, "Oceania"},
          {5, "South America"},
          {6, "Africa"}}},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // table that differs. The table name is printed because the lists alone don't tell which table
    // they came from.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.table;
    // The name rows' ids are their own keys.
    for (const auto& [key, row] : *d.weapon_slot_type) EXPECT_EQ(row->id->Value(), key);
}

// The rows come grouped by box, 1 to 4, with ids ascending inside a group. Only the ids of boxes
// 2, 3 and 4 are written out; box 1 gets whatever is left of 0 to 239.
TEST(BuiltinOrder, BoxDropGroupedByBox) {
    const auto& t = *Builtin().box_drop;
    const std::vector<int64_t> box2 = {3,   6,   14,  18,  23,  25,  30,  35,  38,  43,  46,  54,  58,
                                       63,  65,  70,  75,  78,  86,  91,  94,  98,  103, 105, 110, 115,
                                       118, 123, 126, 134, 138, 143, 145, 150, 155, 163, 166, 171, 174,
                                       178, 183, 185, 195, 198, 206, 211, 214, 218, 223, 225, 235, 238};
    const std::vector<int64_t> box3 = {11, 83, 131, 203};
    const std::vector<int64_t> box4 = {51, 158, 190, 230};
    std::vector<int64_t> want;
    for (int64_t id = 0; id < 240; ++id)
        if (std::find(box2.begin(), box2.end(), id) == box2.end() &&
            std::find(box3.begin(), box3.end(), id) == box3.end() &&
            std::find(box4.begin(), box4.end(), id) == box4.end())
            want.push_back(id);
    // This checks the lists above rather than the table. 240 ids less 52, 4 and 4 leave 180, so an
    // id typed twice, put in two lists or outside 0 to 239 would leave more than 180 and stop the
    // test here.
    ASSERT_EQ(want.size(), 180u);
    // The groups are appended in box order, which is the order the table has to iterate in.
    // Swapping these lines changes the expected order.
    want.insert(want.end(), box2.begin(), box2.end());
    want.insert(want.end(), box3.begin(), box3.end());
    want.insert(want.end(), box4.begin(), box4.end());
    EXPECT_EQ(Keys(t), want);

    // Each id's box follows from its group.
    for (const auto& [id, row] : t) {
        // Box 1 is the default for an id found in none of the lists: id 3 becomes box 2, id 11 box
        // 3, and id 0 stays in box 1. The lists share no id, so the order of the three checks
        // doesn't matter.
        int32_t box = 1;
        if (std::find(box2.begin(), box2.end(), id) != box2.end()) box = 2;
        if (std::find(box3.begin(), box3.end(), id) != box3.end()) box = 3;
        if (std::find(box4.begin(), box4.end(), id) != box4.end()) box = 4;
        EXPECT_EQ(row->box_id->Value(), box) << id;
        EXPECT_EQ(row->id->Value(), id);
    }
    EXPECT_EQ(t.At(0)->box_id->Value(), 1);
    EXPECT_EQ(t.At(11)->box_id->Value(), 3);
    EXPECT_EQ(Keys(t).front(), 0);
    // The last key is the last id of box 4, not the highest id in the table; 239 belongs to box 1
    // and comes much earlier.
    EXPECT_EQ(Keys(t).back(), 230);
}

TEST(BuiltinOrder, WeaponUpgradeByWeaponThenLevel) {
    // Each pair is a weapon id and its number of upgrade levels. Weapons 3, 12 and 17 have no
    // ladder, although the weapon table runs from 1 to 19 without a gap.
    const std::pair<int64_t, int64_t> ladders[] = {{1, 18},  {2, 4},  {4, 7},   {5, 6},  {6, 16}, {7, 10},
                                                   {8, 6},   {9, 14}, {10, 14}, {11, 6}, {13, 6}, {14, 12},
                                                   {15, 18}, {16, 8}, {18, 8},  {19, 5}};
    std::vector<int64_t> want;
    // An upgrade id is the weapon id times 100 plus the level, with levels starting at 1: weapon
    // 10 at level 14 is 1014. The ids stay unique as long as a ladder has fewer than 100 levels.
    for (const auto& [weapon, levels] : ladders)
        for (int64_t level = 1; level <= levels; ++level) want.push_back(weapon * 100 + level);
    const auto& t = *Builtin().weapon_upgrade;
    EXPECT_EQ(Keys(t), want);
    for (const auto& [id, row] : t) {
        // Division and remainder undo the id formula: 1014 gives weapon 10 and level 14. This ties
        // the columns of a row to its key, which the key comparison above doesn't look at.
        EXPECT_EQ(row->weapon_id->Value(), id / 100) << id;
        EXPECT_EQ(row->upgrade_level->Value(), id % 100) << id;
    }
}

TEST(BuiltinOrder, TablesByAscendingId) {
    const SD::Data& d = Builtin();
    // Hats run from 30 to 62 and from 66 to 84, so 63, 64 and 65 are absent.
    std::vector<int64_t> hats = Range(30, 62);
    const auto tail = Range(66, 84);
    hats.insert(hats.end(), tail.begin(), tail.end());
    std::vector<int64_t> texts;
    for (int64_t id = 139; id <= 317; ++id) {
        // The gaps take 19 ids out of the 179 from 139 to 317, which leaves 160 texts. The text
        // tests expect the same number, so adding or removing a row means changing both places.
        bool gap = (id >= 176 && id <= 180) || id == 186 || id == 206 || id == 207 || id == 255 ||
                   (id >= 257 && id <= 262) || (id >= 278 && id <= 281);
        if (!gap) texts.push_back(id);
    }
    std::vector<int64_t> places = Range(1, 30);
    places.push_back(100);
    struct Case {
        const char* table;
        std::vector<int64_t> got;
        std::vector<int64_t> want;
    };
    const Case cases[] = {
        {"custom_item", Keys(*d.custom_item), hats},
        {"text", Keys(*d.text), texts},
        {"reward_info", Keys(*d.reward_info), places},
        {"box", Keys(*d.box), {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,
                               101, 102, 103, 201, 202, 203, 301, 302, 303, 401, 402, 403, 404}},
        {"clan_booster",
         Keys(*d.clan_booster),
         {1, 2, 3, 4, 5, 6, 7, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37}},
        {"vehicle_slots",
         Keys(*d.vehicle_slots),
         {101, 102, 103, 104, 201, 202, 203, 204, 205, 301, 302, 303, 304, 305}},
        {"vehicle_upgrade", Keys(*d.vehicle_upgrade), {101, 102, 103, 201, 202, 203, 301, 302, 303}},
        {"level2killxp", Keys(*d.level2killxp), Range(1, 11)},
        {"levelup", Keys(*d.levelup), Range(1, 7)},
        {"daily_reward", Keys(*d.daily_reward), Range(0, 7)},
        {"npc", Keys(*d.npc), Range(0, 5)},
        {"bullet", Keys(*d.bullet), Range(1, 19)},
        {"weapon", Keys(*d.weapon), Range(1, 19)},
        {"interactor", Keys(*d.interactor), Range(1, 17)},
        {"bundles", Keys(*d.bundles), Range(1, 8)},
        {"gem_packs", Keys(*d.gem_packs), Range(0, 5)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.table;
    // Both ends of the gap are also asked for by key, since the comparison above goes through
    // iteration and doesn't use lookup.
    EXPECT_FALSE(d.custom_item->ContainsKey(63));
    EXPECT_FALSE(d.custom_item->ContainsKey(65));
}

TEST(BuiltinOrder, KillRewardsKeyedByCasterLevel) {
    const auto& t = *Builtin().level2killxp;
    for (const auto& [key, row] : t) EXPECT_EQ(row->caster_level->Value(), key);
    // The f suffix matters for values such as 0.7 and 0.05, which have no exact binary form: a
    // float holding 0.7f is not equal to the double 0.7, and EXPECT_EQ allows no tolerance.
    EXPECT_EQ(t.At(4)->target_level_5->Value(), 1.5f);
    EXPECT_EQ(t.At(11)->target_level_10->Value(), 0.7f);
    EXPECT_EQ(t.At(6)->target_level_3->Value(), 0.05f);
}

}  // namespace
