/*
 * Declares one plain record per table, with no logic of its own; the column types come from
 * ContentRows.h. Data.h lists each struct name in RC_STATIC_DATA_TABLES, which gives Data a map
 * member of the same name that starts empty, so a table that nothing fills reads as empty, not
 * null. VORB_RECORD lists the columns in the order they are written, and a new column has to be
 * added both as a field and there. Of these tables only bundles is also in RC_REPLICATED_TABLES,
 * so it is the one an override file replaces.
 */
#pragma once
// Rows of the servers' tables (accounts, social, offers and store). The client
// declares them so the schema is whole; only item, bundles and gem_packs are
// used on this side.
#include "database/ContentRows.h"

namespace MMO::DbProxy::StaticData {

struct account {
    VInt id;
    VString access_guid;
    VString game_center_id;
    VString google_play_id;
    VString fb_id;
    VString name;
    VInt money;
    VInt gold;
    VInt storage_id;
    VDateTime last_connected_time;
    VInt expirience;
    // Holds a date, not a 0 or 1, so it can't be tested like a flag.
    VDateTime ban_chat;
    VDateTime upgrade_start_time;
    VDateTime box_open_start_time;
    VInt box_open_slot_index;
    VDateTime create_time;
    VInt vehicle_id;
    VDateTime vip_end_time;
    VInt clan_id;
    VInt reward_step;
    VInt remove_ads;
    VInt daily_step;
    VFloat happy;
    VInt clan_respect;
    VORB_RECORD(account, id, access_guid, game_center_id, google_play_id, fb_id, name, money, gold,
                storage_id, last_connected_time, expirience, ban_chat, upgrade_start_time,
                box_open_start_time, box_open_slot_index, create_time, vehicle_id, vip_end_time, clan_id,
                reward_step, remove_ads, daily_step, happy, clan_respect)
};

struct account_settings {
    VInt id;
    VInt account_id;
    VInt current_starter_bundle;
    VDateTime starter_bundle_endtime;
    VInt current_rotate_bundle;
    VDateTime rotate_bundle_endtime;
    VORB_RECORD(account_settings, id, account_id, current_starter_bundle, starter_bundle_endtime,
                current_rotate_bundle, rotate_bundle_endtime)
};

struct account_event_types {
    VInt id;
    VString name;
    VORB_RECORD(account_event_types, id, name)
};

struct events_log {
    VInt id;
    VInt event_id;
    VDateTime time;
    VInt account_id;
    VORB_RECORD(events_log, id, event_id, time, account_id)
};

struct week_xp_event {
    VInt id;
    VInt account_id;
    VInt xp;
    VString name;
    VORB_RECORD(week_xp_event, id, account_id, xp, name)
};

struct bans {
    VInt id;
    VString type;
    VString message;
    VInt account_id;
    VInt moderator_account_id;
    VDateTime date_begin;
    VDateTime date_end;
    VORB_RECORD(bans, id, type, message, account_id, moderator_account_id, date_begin, date_end)
};

// Slots are fixed columns, seven for vehicles and four for boxes, so another slot means another
// field and VORB_RECORD entry. The vehicle names have an underscore before the number and the box
// names do not.
struct storage {
    VInt id;
    VInt vehicle_slot_1;
    VInt vehicle_slot_2;
    VInt vehicle_slot_3;
    VInt vehicle_slot_4;
    VInt vehicle_slot_5;
    VInt vehicle_slot_6;
    VInt vehicle_slot_7;
    VInt box_slot1;
    VInt box_slot2;
    VInt box_slot3;
    VInt box_slot4;
    VORB_RECORD(storage, id, vehicle_slot_1, vehicle_slot_2, vehicle_slot_3, vehicle_slot_4, vehicle_slot_5,
                vehicle_slot_6, vehicle_slot_7, box_slot1, box_slot2, box_slot3, box_slot4)
};

// Not replicated, so these rows stay when an override replaces vehicle and weapon. A vehicle_id or
// weapon_id here may then have no row in the new map, where At throws and Find leaves the case to
// the caller.
struct item {
    VInt id;
    VInt storage_id;
    VInt vehicle_id;
    VInt upgrade_level;
    VInt weapon_id;
    VInt custom_item_id;
    VInt count;
    VInt skin_id;
    VInt link_item_id;
    VInt link_item_slot_id;
    VORB_RECORD(item, id, storage_id, vehicle_id, upgrade_level, weapon_id, custom_item_id, count, skin_id,
                link_item_id, link_item_slot_id)
};

struct friends {
    VInt id;
    VInt first;
    VInt second;
    VORB_RECORD(friends, id, first, second)
};

struct clan {
    VInt id;
    VString name;
    VString min_name;
    VInt score;
    VInt level;
    VInt leader_id;
    VInt officer1_id;
    VInt officer2_id;
    VInt officer3_id;
    VInt money;
    VInt is_public;
    VInt region_id;
    VORB_RECORD(clan, id, name, min_name, score, level, leader_id, officer1_id, officer2_id, officer3_id,
                money, is_public, region_id)
};

struct clan_booster_item {
    VInt id;
    VInt clan_id;
    VInt booster_id;
    VDateTime end_time;
    VORB_RECORD(clan_booster_item, id, clan_id, booster_id, end_time)
};

struct clan_requests {
    VInt id;
    VInt clan_id;
    VInt type;
    VInt from_id;
    VString message;
    VInt deleted;
    VORB_RECORD(clan_requests, id, clan_id, type, from_id, message, deleted)
};

struct special_offers {
    VInt id;
    VString name;
    VString ui_lable;
    VInt type;
    VString place;
    VInt priority;
    VInt level_start;
    VInt level_end;
    VDateTime begin_time;
    VDateTime end_time;
    VString value;
    VORB_RECORD(special_offers, id, name, ui_lable, type, place, priority, level_start, level_end, begin_time,
                end_time, value)
};

// Ninth of the fourteen replicated tables. Rows carry no column names, so moving, adding or
// removing a column shifts how the later ones are read, and override files written before such a
// change no longer decode as meant. With 21 columns an entry takes at least 23 bytes (key,
// presence byte, one per column), so with 2300 bytes left ReadMember reserves at most 2300 / 23 +
// 1 = 101 rows.
struct bundles {
    VInt id;
    VString name;
    VString store_id;
    VInt hard_money;
    VInt soft_money;
    VInt customitem_id1;
    VInt customitem_id2;
    VInt customitem_id3;
    VInt weapon_id1;
    VInt weapon_id2;
    VInt weapon_id3;
    VInt weapon_id4;
    // Only the fourth weapon has a count column, and it sits before the vehicle ids in the wire
    // order.
    VInt weapon_id4_count;
    VInt vehicle_id1;
    VInt vehicle_id2;
    VInt vehicle_id3;
    VInt starter;
    VInt time;
    VInt repeatability;
    VInt priority;
    VInt repeatability_views;
    VORB_RECORD(bundles, id, name, store_id, hard_money, soft_money, customitem_id1, customitem_id2,
                customitem_id3, weapon_id1, weapon_id2, weapon_id3, weapon_id4, weapon_id4_count, vehicle_id1,
                vehicle_id2, vehicle_id3, starter, time, repeatability, priority, repeatability_views)
};

struct bundles_purchased {
    VInt id;
    VInt user_id;
    VInt bundle_id;
    VInt count;
    VInt viewed;
    VORB_RECORD(bundles_purchased, id, user_id, bundle_id, count, viewed)
};

// Not replicated, unlike bundles, so an override that changes bundles leaves these rows alone.
struct gem_packs {
    VInt id;
    VString store_id;
    VInt count;
    VORB_RECORD(gem_packs, id, store_id, count)
};

struct inapp {
    VInt id;
    VInt account_id;
    VString name;
    VString order;
    VString token;
    VString product_name;
    VInt cost;
    VORB_RECORD(inapp, id, account_id, name, order, token, product_name, cost)
};

// All columns are VInt, so two of them swapped in VORB_RECORD still decode without an error, each
// under the other's name.
struct sales {
    VInt id;
    VInt user_id;
    VInt small_x15;
    VInt small_x20;
    VInt medium_x15;
    VInt medium_x20;
    VInt big_x15;
    VInt big_x20;
    VInt big2_x15;
    VInt big2_x20;
    VInt ultra_x15;
    VInt ultra_x20;
    VORB_RECORD(sales, id, user_id, small_x15, small_x20, medium_x15, medium_x20, big_x15, big_x20, big2_x15,
                big2_x20, ultra_x15, ultra_x20)
};
}  // namespace MMO::DbProxy::StaticData
