/*
 * Defines the column types and one record per content table, which the serializer reads and writes
 * through the member list that VORB_RECORD makes. Data.h builds a map from row key to shared row
 * for each struct, so struct, table and Data member share one name. Some tables are also
 * replicated: an override swaps their maps whole while the others keep their rows, so an id
 * pointing from one group to the other may find no row. Test a column for presence before calling
 * Value(), as AppendIndex in Data.cpp does; a stored 0 is not an absent column.
 */
#pragma once
// Rows of the game-content tables. Each row is a record named after its table
// whose fields are its columns in wire order; a fresh row has every column
// absent. Rows are stored shared and read-only (see Data.h).
#include <cstdint>

#include "database/Variant.h"
#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbValues.h"

namespace MMO::DbProxy::StaticData {

// Column types: a shared read-only value, null when the column is absent.
using VInt = Zoz2Od::VariantRef<int32_t>;
using VUInt = Zoz2Od::VariantRef<uint32_t>;
using VFloat = Zoz2Od::VariantRef<float>;
using VString = Zoz2Od::VariantRef<Oradun::Vorb::NString>;
using VDateTime = Zoz2Od::VariantRef<Oradun::Vorb::DateTime>;

struct vehicle {
    VInt id;
    // The type allows two nulls: the column can be absent, and the NString inside a present one
    // can itself be null.
    VString name;
    VInt price;
    VInt is_hard_price;
    VInt show_in_game;
    VInt speed;
    VInt hardness;
    VInt attackspeed;
    VInt damage;
    VInt level;
    VInt type;
    VInt grade;
    VInt parts_to_craft;
    VInt can_buy;
    VInt enable;
    VInt view_id;
    VInt armored_weapon_id;
    VInt armored_weapon_sec_id;
    VORB_RECORD(vehicle, id, name, price, is_hard_price, show_in_game, speed, hardness, attackspeed, damage,
                level, type, grade, parts_to_craft, can_buy, enable, view_id, armored_weapon_id,
                armored_weapon_sec_id)
};

struct vehicle_slots {
    VInt id;
    VString name;
    VInt vehicle_id;
    VInt weapon_slot_type_id;
    VInt shop_weapon_id;
    VORB_RECORD(vehicle_slots, id, name, vehicle_id, weapon_slot_type_id, shop_weapon_id)
};

struct vehicle_shop_item {
    VInt id;
    VInt vehicle_id;
    VInt vehicle_slots_id;
    VInt price;
    VInt is_hard_price;
    VORB_RECORD(vehicle_shop_item, id, vehicle_id, vehicle_slots_id, price, is_hard_price)
};

// IndexUpgradeTables groups these rows by vehicle_id: rows with vehicle_id 3, 5, 3 give list 3 the
// first and third row and list 5 the second. A list keeps table order and is not sorted by level.
// A row without vehicle_id stays in the table but is in no list.
struct vehicle_upgrade {
    VInt id;
    VInt vehicle_id;
    VInt level;
    VInt add_hardness;
    VInt price;
    VInt time;
    VInt min_player_level;
    VORB_RECORD(vehicle_upgrade, id, vehicle_id, level, add_hardness, price, time, min_player_level)
};

struct npc {
    VInt id;
    VInt level;
    VInt vehicle_id;
    VFloat accuracy;
    VInt min_player_hp;
    VORB_RECORD(npc, id, level, vehicle_id, accuracy, min_player_hp)
};

// The 29 columns mix VInt and VFloat, so one moved in VORB_RECORD can be read as the wrong type as
// well as under the wrong name. An entry takes at least 31 bytes: key, presence byte and one per
// column.
struct weapon {
    VInt id;
    VString name;
    VFloat cooldown;
    VFloat reload_time;
    VInt rays_per_attack;
    VInt bullets_per_attack;
    VInt bullets_count;
    VInt bullets_storage;
    VInt bullet_id;
    VInt weapon_type_id;
    VFloat scatter;
    VFloat scatter_in_move;
    VInt weapon_slot_type_id;
    VInt damage_type_id;
    VInt show_in_game;
    VFloat shoot_delay;
    VFloat reticle_zoom;
    VInt can_move;
    VInt can_rotate;
    VFloat move_speed_mult;
    VInt price;
    VInt is_hard_price;
    VInt buy_count;
    VString description;
    VInt level;
    VInt is_consumable;
    VInt is_upgradable;
    VInt is_reload_per_bullet;
    VInt weapon_upgrade_type_id;
    VORB_RECORD(weapon, id, name, cooldown, reload_time, rays_per_attack, bullets_per_attack, bullets_count,
                bullets_storage, bullet_id, weapon_type_id, scatter, scatter_in_move, weapon_slot_type_id,
                damage_type_id, show_in_game, shoot_delay, reticle_zoom, can_move, can_rotate,
                move_speed_mult, price, is_hard_price, buy_count, description, level, is_consumable,
                is_upgradable, is_reload_per_bullet, weapon_upgrade_type_id)
};

// Grouped by weapon_id. An override clears the lists before building them from the new map;
// without the clearing, AppendIndex would add the new rows behind the old ones.
struct weapon_upgrade {
    VInt id;
    VInt weapon_id;
    VInt upgrade_level;
    VFloat power;
    VFloat power2;
    VInt price;
    VInt time;
    VInt min_player_level;
    VORB_RECORD(weapon_upgrade, id, weapon_id, upgrade_level, power, power2, price, time, min_player_level)
};

struct weapon_loot {
    VInt id;
    VInt weapon_id;
    VInt low;
    VInt medium;
    VInt hight;
    VInt epic;
    VInt consumables_low;
    VInt consumables_medium;
    VInt consumables_hight;
    VORB_RECORD(weapon_loot, id, weapon_id, low, medium, hight, epic, consumables_low, consumables_medium,
                consumables_hight)
};

struct bullet {
    VInt id;
    VString name;
    VInt bullet_type_id;
    VFloat speed;
    VFloat explosion_radius;
    VFloat life_time;
    VFloat life_time_random;
    VFloat armor_penetration;
    VInt interactor_id;
    VFloat interactor_time;
    VFloat power;
    VInt interactor2_id;
    // Comes before interactor2_time, whereas power follows interactor_time. Both are VFloat, so
    // reordering them to match the first group would swap the two values without a decoding error,
    // and the re-encoding check in ReadOverride would not notice either.
    VFloat power2;
    VFloat interactor2_time;
    VInt trajectory_id;
    VORB_RECORD(bullet, id, name, bullet_type_id, speed, explosion_radius, life_time, life_time_random,
                armor_penetration, interactor_id, interactor_time, power, interactor2_id, power2,
                interactor2_time, trajectory_id)
};

struct interactor {
    VInt id;
    VString name;
    VInt max_stack;
    VInt is_damage;
    VORB_RECORD(interactor, id, name, max_stack, is_damage)
};

// The small id and name tables share one shape but need a struct each, because the table macros
// turn a struct name into both a map member and its row type.
struct bullet_type {
    VInt id;
    VString name;
    VORB_RECORD(bullet_type, id, name)
};

struct bullet_trajectory {
    VInt id;
    VString name;
    VORB_RECORD(bullet_trajectory, id, name)
};

struct damage_type {
    VInt id;
    VString name;
    VORB_RECORD(damage_type, id, name)
};

struct weapon_type {
    VInt id;
    VString name;
    VORB_RECORD(weapon_type, id, name)
};

struct weapon_slot_type {
    VInt id;
    VString name;
    VORB_RECORD(weapon_slot_type, id, name)
};

struct weapon_upgrade_type {
    VInt id;
    VString name;
    VORB_RECORD(weapon_upgrade_type, id, name)
};

struct custom_item_type {
    VInt id;
    VString name;
    VORB_RECORD(custom_item_type, id, name)
};

struct clan_booster_type {
    VInt id;
    VString name;
    VORB_RECORD(clan_booster_type, id, name)
};

struct clan_request_type {
    VInt id;
    VString name;
    VORB_RECORD(clan_request_type, id, name)
};

struct region {
    VInt id;
    VString name;
    VORB_RECORD(region, id, name)
};

struct box {
    VInt id;
    VString name;
    VInt open_time;
    VInt open_cost;
    VInt is_hard_price;
    VInt level;
    VInt gold_min;
    VInt gold_max;
    VInt type;
    VORB_RECORD(box, id, name, open_time, open_cost, is_hard_price, level, gold_min, gold_max, type)
};

struct box_item {
    VInt id;
    VInt box_id;
    VInt weapon_id;
    VInt custom_item_id;
    VInt vehicle_id;
    VInt add_gold;
    VInt add_money;
    VInt add_vip_minutes;
    VInt count;
    VFloat happy_add;
    VFloat chance_min;
    VFloat chance;
    VFloat chance_max;
    VORB_RECORD(box_item, id, box_id, weapon_id, custom_item_id, vehicle_id, add_gold, add_money,
                add_vip_minutes, count, happy_add, chance_min, chance, chance_max)
};

// Has no columns, so an entry is just its key and presence byte, 2 bytes, and the body reads
// nothing. The table is still replicated: ReadOverride refuses content in which its map is absent,
// though an empty map passes.
struct box_item_drop {
    VORB_RECORD(box_item_drop)
};

struct box_drop {
    VInt id;
    VInt box_id;
    VORB_RECORD(box_drop, id, box_id)
};

struct daily_reward {
    VInt id;
    VInt weapon_id;
    VInt custom_item_id;
    VInt vehicle_id;
    VInt add_gold;
    VInt add_money;
    VInt count;
    VORB_RECORD(daily_reward, id, weapon_id, custom_item_id, vehicle_id, add_gold, add_money, count)
};

struct account_daily_reward {
    VInt id;
    // The only VUInt column; account_id in AccountRows.h is VInt. Comparing the two values
    // converts the signed side, so -1 would equal 4294967295.
    VUInt account_id;
    VInt day0;
    VInt day1;
    VInt day2;
    VInt day3;
    VInt day4;
    VInt day5;
    VInt day6;
    VInt day7;
    VORB_RECORD(account_daily_reward, id, account_id, day0, day1, day2, day3, day4, day5, day6, day7)
};

struct reward_info {
    VInt id;
    VString name;
    VInt exp;
    VInt gold;
    VInt money;
    VInt rating;
    VORB_RECORD(reward_info, id, name, exp, gold, money, rating)
};

struct exp_info {
    VInt id;
    VInt exp;
    VInt gold;
    VInt exp_winner;
    VInt exp_looser;
    VInt gold_winner;
    VInt gold_looser;
    VORB_RECORD(exp_info, id, exp, gold, exp_winner, exp_looser, gold_winner, gold_looser)
};

struct levelup {
    VInt id;
    VString name;
    VInt xp;
    VFloat box_gold_mult;
    VInt reward_gold;
    VInt reward_money;
    VInt reward_weapon_1;
    VInt reward_weapon_2;
    VInt reward_weapon_3;
    VInt reward_weapon_4;
    // Only the first two weapons have a count column; reward_weapon_3 and reward_weapon_4 have
    // none.
    VInt reward_weapon_1_count;
    VInt reward_weapon_2_count;
    VInt reward_vip_add;
    VORB_RECORD(levelup, id, name, xp, box_gold_mult, reward_gold, reward_money, reward_weapon_1,
                reward_weapon_2, reward_weapon_3, reward_weapon_4, reward_weapon_1_count,
                reward_weapon_2_count, reward_vip_add)
};

// Has no id column. The target levels are columns, not rows, so a twelfth would need a new field
// and VORB_RECORD entry.
struct level2killxp {
    VInt caster_level;
    VFloat target_level_1;
    VFloat target_level_2;
    VFloat target_level_3;
    VFloat target_level_4;
    VFloat target_level_5;
    VFloat target_level_6;
    VFloat target_level_7;
    VFloat target_level_8;
    VFloat target_level_9;
    VFloat target_level_10;
    VFloat target_level_11;
    VORB_RECORD(level2killxp, caster_level, target_level_1, target_level_2, target_level_3, target_level_4,
                target_level_5, target_level_6, target_level_7, target_level_8, target_level_9,
                target_level_10, target_level_11)
};

struct custom_item {
    VInt id;
    VString name;
    VInt type;
    VInt price;
    VInt is_hard_price;
    VInt grade;
    // Comes before parts_to_craft here but after it in vehicle. Both are VInt, so copying that
    // order would swap them unnoticed.
    VInt can_buy;
    VInt parts_to_craft;
    VInt weapon_id;
    VORB_RECORD(custom_item, id, name, type, price, is_hard_price, grade, can_buy, parts_to_craft, weapon_id)
};

struct clan_booster {
    VInt id;
    VString name;
    VInt type;
    VInt level;
    VInt cost;
    VFloat power;
    VORB_RECORD(clan_booster, id, name, type, level, cost, power)
};

struct clan_level {
    VInt id;
    VString name;
    VInt max_members;
    VInt cost;
    VORB_RECORD(clan_level, id, name, max_members, cost)
};

// The map is keyed by the numeric id, so finding a row by its key text takes a scan or a separate
// index; Find and At take only the id.
struct text {
    VInt id;
    VString key;
    VString en;
    VString ru;
    VORB_RECORD(text, id, key, en, ru)
};
}  // namespace MMO::DbProxy::StaticData
