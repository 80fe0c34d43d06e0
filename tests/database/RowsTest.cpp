// Row records: columns in order with their types, fresh rows all absent,
// deep copies, and a few rows' bytes by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "database/AccountRows.h"
#include "database/ContentRows.h"
#include "database/DeepCopy.h"
#include "database/StaticDataEnums.h"
#include "model/serializer/VorbSerializer.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using Oradun::Vorb::VorbSerializer;
using Bytes = std::vector<uint8_t>;

// Maps a column's value type to the word used in the expected strings. The comparison is an exact
// type match, so M has to arrive without const or reference, which Schema strips before calling. A
// type outside the five listed gives "?" instead of a compile error, so it shows up as a readable
// mismatch in the failing row's schema.
template <class M>
std::string ColumnType() {
    using V = typename Oradun::Vorb::MemberValueType<M>::Type;
    if constexpr (std::is_same_v<V, SD::VInt>)
        return "int";
    else if constexpr (std::is_same_v<V, SD::VUInt>)
        return "uint";
    else if constexpr (std::is_same_v<V, SD::VFloat>)
        return "float";
    else if constexpr (std::is_same_v<V, SD::VString>)
        return "string";
    else if constexpr (std::is_same_v<V, SD::VDateTime>)
        return "DateTime";
    else
        return "?";
}

// "id int, name string, ..." from the record's member list.
template <class Row>
std::string Schema() {
    // Stays empty for a record with no columns, since the fold below then expands to nothing. That
    // is why box_item_drop is expected to give "".
    std::string out;
    // The comma fold runs left to right, so the text follows the order of VorbMembers(). Each step
    // looks at out before appending to it, so only the first column goes without a separator: "id
    // int" first, then ", name string".
    std::apply(
        [&](const auto&... m) {
            ((out += (out.empty() ? "" : ", ") + std::string(m.name) + " " +
                     ColumnType<std::remove_cvref_t<decltype(m)>>()),
             ...);
        },
        Row::VorbMembers());
    return out;
}

// Asks whether no column of the row is set. A column that is present but NULL is a different
// state, with its own flag on the wire, as WireBytes shows.
template <class Row>
bool AllAbsent(const Row& row) {
    // Starting from true makes a record without columns count as all absent, which box_item_drop
    // relies on.
    bool all = true;
    // Each member's value is tested as a boolean, and one that is set turns the result false for
    // good. The && skips the remaining reads after that.
    std::apply([&](const auto&... m) { ((all = all && !m.Get(row)), ...); }, Row::VorbMembers());
    return all;
}

// Holds results that are already computed, as plain strings and a bool. That lets records of many
// unrelated types sit in one vector and be checked by one ordinary loop.
struct SchemaCase {
    std::string table;
    std::string actual;
    bool freshAbsent;
    std::string expected;
};

// One table name serves three uses: #T becomes the label in failure messages, and SD::T picks the
// record for both the schema and the fresh instance. The commas inside cols do no harm because
// they are within string literals, and adjacent literals join into a single argument.
#define RC_CASE(T, cols)                                \
    SchemaCase {                                        \
#T, Schema < SD::T>(), AllAbsent(SD::T{}), cols \
    }

TEST(Rows, ColumnsInOrderAndFreshRowsAbsent) {
    // The expected text is compared character by character, so spellings such as "hight",
    // "exp_looser", "expirience" and "ui_lable" must match the records exactly. Order matters as
    // much as names: the encoding carries no column names, so swapping two int columns would still
    // decode but put the values in the wrong fields.
    const std::vector<SchemaCase> cases = {
        RC_CASE(
            vehicle,
            "id int, name string, price int, is_hard_price int, show_in_game int, speed int, hardness int, "
            "attackspeed int, damage int, level int, type int, grade int, parts_to_craft int, can_buy int, "
            "enable int, view_id int, armored_weapon_id int, armored_weapon_sec_id int"),
        RC_CASE(vehicle_slots,
                "id int, name string, vehicle_id int, weapon_slot_type_id int, shop_weapon_id int"),
        RC_CASE(vehicle_shop_item,
                "id int, vehicle_id int, vehicle_slots_id int, price int, is_hard_price int"),
        RC_CASE(
            vehicle_upgrade,
            "id int, vehicle_id int, level int, add_hardness int, price int, time int, min_player_level int"),
        RC_CASE(npc, "id int, level int, vehicle_id int, accuracy float, min_player_hp int"),
        RC_CASE(weapon,
                "id int, name string, cooldown float, reload_time float, rays_per_attack int, "
                "bullets_per_attack int, "
                "bullets_count int, bullets_storage int, bullet_id int, weapon_type_id int, scatter float, "
                "scatter_in_move float, weapon_slot_type_id int, damage_type_id int, show_in_game int, "
                "shoot_delay "
                "float, reticle_zoom float, can_move int, can_rotate int, move_speed_mult float, price int, "
                "is_hard_price int, buy_count int, description string, level int, is_consumable int, "
                "is_upgradable "
                "int, is_reload_per_bullet int, weapon_upgrade_type_id int"),
        RC_CASE(weapon_upgrade,
                "id int, weapon_id int, upgrade_level int, power float, power2 float, price int, time "
                "int, min_player_level int"),
        RC_CASE(weapon_loot,
                "id int, weapon_id int, low int, medium int, hight int, epic int, consumables_low int, "
                "consumables_medium int, consumables_hight int"),
        RC_CASE(bullet,
                "id int, name string, bullet_type_id int, speed float, explosion_radius float, life_time "
                "float, life_time_random float, armor_penetration float, interactor_id int, interactor_time "
                "float, power float, interactor2_id int, power2 float, interactor2_time float, trajectory_id "
                "int"),
        RC_CASE(interactor, "id int, name string, max_stack int, is_damage int"),
        RC_CASE(bullet_type, "id int, name string"),
        RC_CASE(bullet_trajectory, "id int, name string"),
        RC_CASE(damage_type, "id int, name string"),
        RC_CASE(weapon_type, "id int, name string"),
        RC_CASE(weapon_slot_type, "id int, name string"),
        RC_CASE(weapon_upgrade_type, "id int, name string"),
        RC_CASE(custom_item_type, "id int, name string"),
        RC_CASE(clan_booster_type, "id int, name string"),
        RC_CASE(clan_request_type, "id int, name string"),
        RC_CASE(region, "id int, name string"),
        RC_CASE(
            box,
            "id int, name string, open_time int, open_cost int, is_hard_price int, level int, gold_min int, "
            "gold_max int, type int"),
        RC_CASE(box_item,
                "id int, box_id int, weapon_id int, custom_item_id int, vehicle_id int, add_gold int, "
                "add_money int, add_vip_minutes int, count int, happy_add float, chance_min float, chance "
                "float, chance_max float"),
        RC_CASE(box_item_drop, ""),
        RC_CASE(box_drop, "id int, box_id int"),
        RC_CASE(daily_reward,
                "id int, weapon_id int, custom_item_id int, vehicle_id int, add_gold int, add_money int, "
                "count int"),
        RC_CASE(account_daily_reward,
                "id int, account_id uint, day0 int, day1 int, day2 int, day3 int, day4 int, "
                "day5 int, day6 int, day7 int"),
        RC_CASE(reward_info, "id int, name string, exp int, gold int, money int, rating int"),
        RC_CASE(
            exp_info,
            "id int, exp int, gold int, exp_winner int, exp_looser int, gold_winner int, gold_looser int"),
        RC_CASE(levelup,
                "id int, name string, xp int, box_gold_mult float, reward_gold int, reward_money int, "
                "reward_weapon_1 int, reward_weapon_2 int, reward_weapon_3 int, reward_weapon_4 int, "
                "reward_weapon_1_count int, reward_weapon_2_count int, reward_vip_add int"),
        RC_CASE(level2killxp,
                "caster_level int, target_level_1 float, target_level_2 float, target_level_3 float, "
                "target_level_4 float, target_level_5 float, target_level_6 float, target_level_7 float, "
                "target_level_8 float, target_level_9 float, target_level_10 float, target_level_11 float"),
        RC_CASE(custom_item,
                "id int, name string, type int, price int, is_hard_price int, grade int, can_buy int, "
                "parts_to_craft int, weapon_id int"),
        RC_CASE(clan_booster, "id int, name string, type int, level int, cost int, power float"),
        RC_CASE(clan_level, "id int, name string, max_members int, cost int"),
        RC_CASE(text, "id int, key string, en string, ru string"),
        RC_CASE(
            account,
            "id int, access_guid string, game_center_id string, google_play_id string, fb_id string, name "
            "string, "
            "money int, gold int, storage_id int, last_connected_time DateTime, expirience int, ban_chat "
            "DateTime, "
            "upgrade_start_time DateTime, box_open_start_time DateTime, box_open_slot_index int, create_time "
            "DateTime, vehicle_id int, vip_end_time DateTime, clan_id int, reward_step int, remove_ads int, "
            "daily_step int, happy float, clan_respect int"),
        RC_CASE(account_settings,
                "id int, account_id int, current_starter_bundle int, starter_bundle_endtime "
                "DateTime, current_rotate_bundle int, rotate_bundle_endtime DateTime"),
        RC_CASE(account_event_types, "id int, name string"),
        RC_CASE(events_log, "id int, event_id int, time DateTime, account_id int"),
        RC_CASE(week_xp_event, "id int, account_id int, xp int, name string"),
        RC_CASE(bans,
                "id int, type string, message string, account_id int, moderator_account_id int, date_begin "
                "DateTime, date_end DateTime"),
        RC_CASE(storage,
                "id int, vehicle_slot_1 int, vehicle_slot_2 int, vehicle_slot_3 int, vehicle_slot_4 int, "
                "vehicle_slot_5 int, vehicle_slot_6 int, vehicle_slot_7 int, box_slot1 int, box_slot2 int, "
                "box_slot3 int, box_slot4 int"),
        RC_CASE(
            item,
            "id int, storage_id int, vehicle_id int, upgrade_level int, weapon_id int, custom_item_id int, "
            "count int, skin_id int, link_item_id int, link_item_slot_id int"),
        RC_CASE(friends, "id int, first int, second int"),
        RC_CASE(clan,
                "id int, name string, min_name string, score int, level int, leader_id int, officer1_id int, "
                "officer2_id int, officer3_id int, money int, is_public int, region_id int"),
        RC_CASE(clan_booster_item, "id int, clan_id int, booster_id int, end_time DateTime"),
        RC_CASE(clan_requests, "id int, clan_id int, type int, from_id int, message string, deleted int"),
        RC_CASE(special_offers,
                "id int, name string, ui_lable string, type int, place string, priority int, "
                "level_start int, level_end int, begin_time DateTime, end_time DateTime, value string"),
        RC_CASE(bundles,
                "id int, name string, store_id string, hard_money int, soft_money int, customitem_id1 int, "
                "customitem_id2 int, customitem_id3 int, weapon_id1 int, weapon_id2 int, weapon_id3 int, "
                "weapon_id4 int, weapon_id4_count int, vehicle_id1 int, vehicle_id2 int, vehicle_id3 int, "
                "starter int, time int, repeatability int, priority int, repeatability_views int"),
        RC_CASE(bundles_purchased, "id int, user_id int, bundle_id int, count int, viewed int"),
        RC_CASE(gem_packs, "id int, store_id string, count int"),
        RC_CASE(
            inapp,
            "id int, account_id int, name string, order string, token string, product_name string, cost int"),
        RC_CASE(sales,
                "id int, user_id int, small_x15 int, small_x20 int, medium_x15 int, medium_x20 int, big_x15 "
                "int, big_x20 int, big2_x15 int, big2_x20 int, ultra_x15 int, ultra_x20 int"),
    };
    // Guards against a case being dropped from the list unnoticed. Adding or removing a record
    // here means changing this number too.
    EXPECT_EQ(cases.size(), 52u);
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets the loop carry on after a mismatch, so one run reports
        // each table that differs, by name.
        EXPECT_EQ(c.actual, c.expected) << c.table;
        EXPECT_TRUE(c.freshAbsent) << c.table;
    }
}

// Bytes written by hand: presence byte, then per column presence, Value, IsNull.
TEST(Rows, WireBytes) {
    // The same serializer encodes all the records below, so the expected bytes also require that
    // nothing from an earlier call is left in a later result.
    VorbSerializer s;
    // With no columns, the record is only its own presence byte, where 00 means present. The next
    // line adds one 01 for each of box_drop's two absent columns.
    EXPECT_EQ(s.Serialize(SD::box_item_drop{}), Bytes({0x00}));
    EXPECT_EQ(s.Serialize(SD::box_drop{}), Bytes({0x00, 0x01, 0x01}));

    SD::vehicle_slots slot;
    slot.id = Zoz2Od::MakeInt(7);
    slot.name = Zoz2Od::MakeString("L");
    // A NULL column that still carries a value. It must be written as 00 00 01, that is present,
    // value 0, IsNull set, and not as the single 01 of an absent column.
    slot.weapon_slot_type_id = Zoz2Od::MakeVariant<int32_t>(0, true);
    // Signed ints are zigzag encoded, so 7 becomes 14, or 0x0E. The one-character name is led by
    // 0x41, and its closing 00 is the IsNull flag, not a string terminator.
    EXPECT_EQ(s.Serialize(slot), Bytes({0x00,                   //
                                        0x00, 0x0E, 0x00,       // id 7
                                        0x00, 0x41, 'L', 0x00,  // name "L"
                                        0x01,                   // vehicle_id absent
                                        0x00, 0x00, 0x01,       // weapon_slot_type_id 0, NULL
                                        0x01}));                // shop_weapon_id absent

    SD::account_daily_reward adr;
    adr.account_id = Zoz2Od::MakeUInt(200);  // stepped form, no zigzag
    adr.day7 = Zoz2Od::MakeInt(-2);
    // After the record byte, 01 is the absent id and 00 C8 01 00 is account_id: present, 200 in
    // two bytes, not NULL. Seven 01 bytes cover day0 to day6, then 00 03 00 is day7, with -2
    // zigzagged to 3.
    EXPECT_EQ(s.Serialize(adr), Bytes({0x00, 0x01, 0x00, 0xC8, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                                       0x01, 0x00, 0x03, 0x00}));

    SD::level2killxp l;
    l.caster_level = Zoz2Od::MakeInt(1);
    // The three low zero bytes are dropped and the remaining 3F gets its high bit set, giving BF,
    // so the value takes one byte instead of four.
    l.target_level_11 = Zoz2Od::MakeFloat(0.5f);  // 00 00 00 3F trims to BF
    // The record byte, then caster_level as present, 1 zigzagged to 2, and not NULL.
    Bytes want = {0x00, 0x00, 0x02, 0x00};
    // One absent marker each for target_level_1 to target_level_10, which puts the last column's
    // three bytes at the very end.
    for (int i = 0; i < 10; ++i) want.push_back(0x01);
    for (uint8_t b : {0x00, 0xBF, 0x00}) want.push_back(b);
    EXPECT_EQ(s.Serialize(l), want);

    SD::events_log e;
    // A default date is still a set column. It has to come back present with that same value,
    // while id, which was never set, has to come back absent.
    e.time = Zoz2Od::MakeDateTime({});
    auto back = s.Deserialize<SD::events_log>(s.Serialize(e));
    // Must stop the test on failure, because the next line dereferences the column.
    ASSERT_TRUE(back.time);
    EXPECT_EQ(back.time->Value(), Oradun::Vorb::DateTime{});
    EXPECT_FALSE(back.id);
}

TEST(Rows, DeepCopySharesNothing) {
    SD::weapon w;
    w.id = Zoz2Od::MakeInt(3);
    w.name = Zoz2Od::MakeString("gun");
    // Sets a value and the NULL flag together, so the copy is checked for keeping both: 1.5 must
    // survive even though the column reads as NULL.
    w.cooldown = Zoz2Od::MakeVariant<float>(1.5f, true);
    auto copy = SD::DeepCopy(w);
    ASSERT_TRUE(copy->id && copy->name && copy->cooldown);
    // Compares addresses, not values. Equal pointers would mean that the copy and the original
    // share one column object.
    EXPECT_NE(copy->id.get(), w.id.get());
    EXPECT_NE(copy->name.get(), w.name.get());
    EXPECT_NE(copy->cooldown.get(), w.cooldown.get());
    EXPECT_EQ(copy->id->Value(), 3);
    EXPECT_EQ(copy->name->Value(), "gun");
    EXPECT_EQ(copy->cooldown->Value(), 1.5f);
    EXPECT_TRUE(copy->cooldown->IsNull());
    // Columns that were never set must stay absent in the copy and not turn into default values.
    EXPECT_FALSE(copy->reload_time);
    EXPECT_FALSE(copy->weapon_upgrade_type_id);
    // Changing the copy leaves the original alone.
    copy->id = Zoz2Od::MakeInt(4);
    // The line above swaps in a new column object for the copy instead of writing through the old
    // one. The three address checks are what rule out shared storage.
    EXPECT_EQ(w.id->Value(), 3);
    // Comparing encodings covers the whole row at once, including presence and NULL flags of
    // columns not checked one by one above.
    EXPECT_EQ(VorbSerializer().Serialize(*SD::DeepCopy(w)), VorbSerializer().Serialize(w));
    // A record without columns still yields an object, not a null result.
    EXPECT_NE(SD::DeepCopy(SD::box_item_drop{}), nullptr);
}

TEST(Rows, Enumerations) {
    // The casts compare the underlying numbers, so renumbering an enumerator fails here even if
    // its name is unchanged. COUNT on the next line is one past this value.
    EXPECT_EQ(int(SD::EWeaponSlotType::UP_MIDLE), 8);
    EXPECT_EQ(int(SD::EWeaponSlotType::COUNT), 9);
    EXPECT_EQ(int(SD::EConst::DEFAULT_WEAPON_ID), 1);
    EXPECT_EQ(int(SD::EConst::DEFAULT_VEHICLE_ID), 1);
    EXPECT_EQ(int(SD::EBulletTrajectory::MLRS), 5);
    EXPECT_EQ(int(SD::EInteractorTypes::PLACE_TURRET), 17);
    // Matches the seven columns vehicle_slot_1 to vehicle_slot_7 that the storage record is
    // expected to have, so the two should change together.
    EXPECT_EQ(int(SD::EAccountSlotType::VEHICLE_SLOTS_COUNT), 7);
    EXPECT_EQ(int(SD::EChunks::SHIELD), 8);
    EXPECT_EQ(int(SD::EItemGrade::EPIC), 2);
    EXPECT_EQ(int(SD::EAccountEvents::DAILY_BOX_OPEN), 4);
}

}  // namespace
