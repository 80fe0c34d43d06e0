// Row counts of every table and the build through StaticDb.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/OrderedMap.h"
#include "database/StaticDb.h"
#include "tests/database/builtin/BuiltinFixture.h"

namespace {

using namespace BuiltinTest;

// Every table of the container with its number of built-in rows.
const std::map<std::string, size_t>& ExpectedCounts() {
    // Built on the first call and shared afterwards. The keys must be spelled exactly like the
    // names in RC_STATIC_DATA_TABLES, because CountsOf takes its keys from there.
    static const std::map<std::string, size_t> counts = {
        {"account_daily_reward", 1},
        {"box", 26},
        {"box_drop", 240},
        {"box_item", 1},
        {"bullet", 19},
        {"bullet_trajectory", 6},
        {"bullet_type", 3},
        {"bundles", 8},
        {"clan_booster", 17},
        {"clan_booster_type", 3},
        {"clan_level", 7},
        {"clan_request_type", 1},
        {"custom_item", 52},
        {"custom_item_type", 2},
        {"daily_reward", 8},
        {"damage_type", 5},
        {"exp_info", 7},
        {"gem_packs", 6},
        {"interactor", 17},
        {"level2killxp", 11},
        {"levelup", 7},
        {"npc", 6},
        {"region", 7},
        {"reward_info", 31},
        {"text", 160},
        {"vehicle", 3},
        {"vehicle_shop_item", 3},
        {"vehicle_slots", 14},
        {"vehicle_upgrade", 9},
        {"weapon", 19},
        {"weapon_loot", 1},
        {"weapon_slot_type", 8},
        {"weapon_type", 4},
        {"weapon_upgrade", 158},
        {"weapon_upgrade_type", 2},
        // The tables that stay empty until a server fills them.
        {"box_item_drop", 0},
        {"account", 0},
        {"account_settings", 0},
        {"account_event_types", 0},
        {"events_log", 0},
        {"week_xp_event", 0},
        {"bans", 0},
        {"storage", 0},
        {"item", 0},
        {"friends", 0},
        {"clan", 0},
        {"clan_booster_item", 0},
        {"clan_requests", 0},
        {"special_offers", 0},
        {"bundles_purchased", 0},
        {"inapp", 0},
        {"sales", 0},
    };
    return counts;
}

std::map<std::string, size_t> CountsOf(const SD::Data& d) {
    std::map<std::string, size_t> counts;
// The map key is the member's own name turned into text, so the two cannot drift apart.
#define RC_COUNT(name) counts[#name] = d.name->Count();
    RC_STATIC_DATA_TABLES(RC_COUNT)
#undef RC_COUNT
    return counts;
}

TEST(BuiltinCounts, EveryTable) {
    const auto counts = CountsOf(Builtin());
    // Equal sizes, together with the lookup of each expected name below, mean that the two sets of
    // names are the same. A new table fails here until it gets an entry, even if it is empty.
    ASSERT_EQ(counts.size(), 52u);
    ASSERT_EQ(ExpectedCounts().size(), 52u);
    size_t total = 0, filled = 0;
    for (const auto& [name, want] : ExpectedCounts()) {
        // This has to stop the test first, since at() throws for a missing name.
        ASSERT_TRUE(counts.count(name)) << name;
        EXPECT_EQ(counts.at(name), want) << name;
        total += counts.at(name);
        // The comparison adds 1 for a table with rows and 0 for an empty one, which gives 35
        // filled tables out of 52.
        filled += counts.at(name) > 0;
    }
    EXPECT_EQ(total, 872u);
    EXPECT_EQ(filled, 35u);
}

TEST(BuiltinCounts, FillingTwiceRefusesTheFirstRepeatedKey) {
    // The container is local because the second fill throws partway, which must not touch the one
    // that Builtin() shares with other tests.
    SD::Data d;
    SD::FillBuiltinRows(d);
    EXPECT_THROW(SD::FillBuiltinRows(d), Oradun::Vorb::DuplicateKeyError);
    // The first table in fill order met its first key again and stopped there.
    EXPECT_EQ(d.account_daily_reward->Count(), 1u);
    // The box table still has the rows of the first fill only, 26 and not 52.
    EXPECT_EQ(d.box->Count(), 26u);
}

TEST(BuiltinCounts, StaticDbBuildsRowsAndIndexesOnce) {
    // This must stay a reference: the next check compares addresses, and a copy would have its
    // own.
    SD::Data& live = MMO::DbProxy::StaticDb::Instance();
    EXPECT_EQ(&live, &MMO::DbProxy::StaticDb::Instance());
    // Init ran the post-process on the live container: one list per upgraded
    // weapon (16) and robot (3), not doubled.
    EXPECT_EQ(live.weapon_upgrade_4IDweapon_id.Count(), 16u);
    EXPECT_EQ(live.vehicle_upgrade_4IDvehicle_id.Count(), 3u);
    // The list length shows a repeated post-process that the key counts could miss: weapon 1 has
    // 18 levels, and appending them again would give 36.
    EXPECT_EQ(live.weapon_upgrade_4IDweapon_id.At(1).size(), 18u);
    // Tables the server-side tests do not replace keep their built-in rows.
    EXPECT_EQ(live.text->Count(), 160u);
    EXPECT_EQ(live.box_drop->Count(), 240u);
    EXPECT_EQ(live.custom_item->Count(), 52u);
}

TEST(BuiltinCounts, Indexes) {
    const SD::Data& d = Builtin();
    const auto& w = d.weapon_upgrade_4IDweapon_id;
    EXPECT_EQ(Keys(w), (std::vector<int64_t>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}));
    // A weapon without upgrades has no key at all, not an empty list, so callers need ContainsKey
    // before At.
    for (int64_t none : {3, 12, 17}) EXPECT_FALSE(w.ContainsKey(none)) << none;
    // Lists hold the table's own row objects, in ascending level.
    const std::map<int64_t, size_t> levels = {{1, 18},  {2, 4},  {4, 7},   {5, 6},  {6, 16}, {7, 10},
                                              {8, 6},   {9, 14}, {10, 14}, {11, 6}, {13, 6}, {14, 12},
                                              {15, 18}, {16, 8}, {18, 8},  {19, 5}};
    size_t listed = 0;
    for (const auto& [weaponId, n] : levels) {
        const auto& list = w.At(weaponId);
        ASSERT_EQ(list.size(), n) << weaponId;
        for (size_t i = 0; i < n; ++i) {
            // Position i holds level i + 1, so the row for level n is found at index n - 1.
            EXPECT_EQ(list[i]->upgrade_level->Value(), static_cast<int32_t>(i + 1)) << weaponId;
            // Comparing addresses proves that the list shares the table's object and does not hold
            // an equal copy. For weapon 16 and i = 7 the key is 16 * 100 + 7 + 1 = 1608.
            EXPECT_EQ(list[i].get(),
                      d.weapon_upgrade->At(weaponId * 100 + static_cast<int64_t>(i) + 1).get());
        }
        listed += n;
    }
    // The lengths add up to the row count of weapon_upgrade, so no row is left out of the index.
    EXPECT_EQ(listed, 158u);

    const auto& v = d.vehicle_upgrade_4IDvehicle_id;
    EXPECT_EQ(Keys(v), (std::vector<int64_t>{1, 2, 3}));
    for (int64_t robot : {1, 2, 3}) {
        const auto& list = v.At(robot);
        // The fixed length keeps list[level - 1] in range for levels 1 to 3.
        ASSERT_EQ(list.size(), 3u);
        for (int32_t level = 1; level <= 3; ++level) {
            EXPECT_EQ(list[level - 1]->level->Value(), level);
            // Robot upgrades use the same key scheme as weapons: robot 3 at level 2 is row 302.
            EXPECT_EQ(list[level - 1].get(), d.vehicle_upgrade->At(robot * 100 + level).get());
        }
    }
}

}  // namespace
